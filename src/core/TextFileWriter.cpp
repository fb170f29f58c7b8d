#include "core/TextFileWriter.h"

#include <QFile>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileNames.h"

namespace corvane {

namespace {

QString SystemReason(int code) { return QString::fromStdString(std::generic_category().message(code)); }

QString PathError(const QString& path, int code) { return path + QStringLiteral(": ") + SystemReason(code); }

// What an open of `path` that failed with `code` tells the user; `fifo` when the
// target is a FIFO, whose "no such device" means nobody reads it.
QString OpenError(const QString& path, int code, bool fifo) {
  if (fifo && code == ENXIO)
    return path + QStringLiteral(": nothing is reading this FIFO (%1)").arg(SystemReason(code));
  return PathError(path, code);
}

QByteArray FolderOf(const QByteArray& name) {
  const qsizetype slash = name.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  if (slash == 0) return QByteArrayLiteral("/");
  return name.left(slash);
}

// Follows a chain of symbolic links (as an open would) and calls `visit` with each
// link and its folder; returns the name the chain ends at, which need not exist.
template <typename Visit>
QByteArray FollowLinks(QByteArray name, Visit&& visit) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat link {};
    if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) return name;
    const QByteArray folder = FolderOf(name);
    if (!visit(link, folder)) return {};
    char target[PATH_MAX];
    const ssize_t n = ::readlink(name.constData(), target, sizeof target);
    if (n <= 0) return name;
    const QByteArray next(target, n);
    name = next.startsWith('/') ? next : folder + '/' + next;
  }
  return name;
}

// The kernel's rule for links in a shared folder (world-writable and sticky, such as
// /tmp): a link there is followed only by its owner, or when the folder's owner owns
// it. A replace renames into the link's target folder and never meets the kernel's
// check, so the writer applies the rule itself, to every open.
std::optional<QString> SharedFolderLinkRefusal(const QString& path) {
  std::optional<QString> refusal;
  FollowLinks(EncodeFileName(path), [&](const struct stat& link, const QByteArray& folder) {
    struct stat dir {};
    if (::stat(folder.constData(), &dir) != 0) return true;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    if (shared && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid) {
      refusal = path + QStringLiteral(": %1 (a link in a shared folder, owned by another user, is not followed)")
                           .arg(SystemReason(EACCES));
      return false;
    }
    return true;
  });
  return refusal;
}

// A FIFO whose check found a reader keeps that writer open until the write takes it
// over: closed in between, the reader would see the end of its input and leave.
struct HeldWriter {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
};
std::mutex heldMutex;
std::map<QByteArray, HeldWriter>& HeldWriters() {
  static std::map<QByteArray, HeldWriter> held;
  return held;
}

void HoldWriter(const QByteArray& name, int fd, const struct stat& st) {
  std::lock_guard lock(heldMutex);
  auto& held = HeldWriters();
  if (auto it = held.find(name); it != held.end()) ::close(it->second.fd);
  held[name] = HeldWriter{fd, st.st_dev, st.st_ino};
}

// The writer held for `name` when it still is the FIFO `st` describes, else -1.
int TakeHeldWriter(const QByteArray& name, const struct stat& st) {
  std::lock_guard lock(heldMutex);
  auto& held = HeldWriters();
  const auto it = held.find(name);
  if (it == held.end()) return -1;
  const HeldWriter writer = it->second;
  held.erase(it);
  if (writer.device == st.st_dev && writer.inode == st.st_ino) return writer.fd;
  ::close(writer.fd);
  return -1;
}

// The device the producers write into: it buffers like a file and writes the open
// descriptor itself, so that every failure keeps the system's reason (Qt's save file
// reports a failed flush as "Unknown error").
class DescriptorSink : public QIODevice {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

  bool isSequential() const override { return true; }

  // Writes out what is buffered; false (with the reason kept) when the system refused.
  bool drain() {
    qsizetype done = 0;
    while (failure_ == 0 && done < pending_.size()) {
      const ssize_t n = ::write(fd_, pending_.constData() + done, static_cast<size_t>(pending_.size() - done));
      if (n > 0) {
        done += n;
        written_ += n;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        failure_ = n < 0 ? errno : EIO;
      }
    }
    pending_.clear();
    return failure_ == 0;
  }

  int failure() const { return failure_; }  // errno of the first failure, 0 for none
  qint64 written() const { return written_; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    if (failure_ != 0) return -1;
    pending_.append(data, static_cast<qsizetype>(size));
    if (pending_.size() >= kBuffer && !drain()) return -1;
    return size;
  }

 private:
  static constexpr qsizetype kBuffer = 64 * 1024;
  int fd_;
  QByteArray pending_;
  int failure_ = 0;
  qint64 written_ = 0;
};

QString FallbackText(const QString& path) { return QStringLiteral("Write to %1 failed").arg(path); }

// Runs the producer into `fd` and writes out everything; the reason for a failure,
// empty on success. A regular file's bytes must reach the disk before the write
// counts as done: a file system that allocates late reports a full disk only there.
QString Produce(const QString& path, int fd, const std::function<bool(QIODevice&)>& produce, qint64* written) {
  DescriptorSink sink(fd);
  const bool produced = produce(sink);
  const bool drained = sink.drain();
  *written = sink.written();
  if (sink.failure() != 0) return PathError(path, sink.failure());
  if (!produced || !drained) return FallbackText(path);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fdatasync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
    return PathError(path, errno);
  return {};
}

// Opens `path` for writing the way every output is opened: never waiting (a FIFO
// nobody reads is refused at once), a FIFO checked before keeps its writer.
int OpenWithoutWaiting(const QString& path, int flags, QString* error) {
  const QByteArray name = EncodeFileName(path);
  struct stat st {};
  const bool fifo = ::stat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
  int fd = fifo ? TakeHeldWriter(name, st) : -1;
  if (fd < 0) fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags, 0666);
  if (fd < 0) {
    *error = OpenError(path, errno, fifo);
    return -1;
  }
  // Once open, writes wait for a slow reader as usual.
  const int now = ::fcntl(fd, F_GETFL);
  if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  return fd;
}

// Append mode, or a device or FIFO written in place: what was written before a
// failure stays.
TextWriteResult WriteInPlace(const QString& path, int flags, const std::function<bool(QIODevice&)>& produce,
                             AppendFailure onFailure = AppendFailure::KeepWritten) {
  QString error;
  const int fd = OpenWithoutWaiting(path, flags, &error);
  if (fd < 0) return {false, error};
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const bool takeBack = onFailure == AppendFailure::TakeBack && regular;
  const off_t before = regular ? st.st_size : 0;
  qint64 written = 0;
  error = Produce(path, fd, produce, &written);
  // A file that grew by less than was written lost bytes the system took (another
  // program may append too, so more is no failure).
  if (error.isEmpty() && regular && (::fstat(fd, &st) != 0 || st.st_size < before + written)) error = PathError(path, EIO);
  bool takenBack = false;
  if (!error.isEmpty() && takeBack) takenBack = ::ftruncate(fd, before) == 0;
  if (::close(fd) != 0 && error.isEmpty() && errno != EINTR) {
    error = PathError(path, errno);
    // The bytes may not all have reached the disk: the file goes back to what it was.
    if (takeBack) takenBack = ::truncate(EncodeFileName(path).constData(), before) == 0;
  }
  if (takenBack) error += QStringLiteral(" (the append was taken back: the file is as it was before it)");
  return {error.isEmpty(), error};
}

// The new copy of a file takes the old one's owner and group where this process may
// give them (root may; a user may keep a group it belongs to), and its mode always:
// a file root replaces stays its owner's.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither may be given: the copy stays this process's, as any new file would.
  }
  ::fchmod(fd, old.st_mode & 07777);  // after the owner: a change of owner clears set-id bits
}

// One replace on its way: a regular file (or a new one) written through a temporary
// file that is renamed over it only once every byte has been written and synced and
// the temporary file holds exactly what was written, so that a failure leaves the old
// file whole. A writable file in a folder that takes no new file is written in place
// instead; then a failure leaves the lines written, and the old content is lost.
// Devices and FIFOs are written in place at once (`file` stays empty).
struct PendingReplace {
  QString path;
  QByteArray target;  // the file a link at `path` leads to
  bool inPlace = false;
  qint64 written = 0;
  int fd = -1;
  QByteArray temporary;  // the new copy's name beside the target; empty when in place

  TextWriteResult failed(QString reason) const {
    if (inPlace)
      reason += QStringLiteral(" (the folder takes no new file, so the file was written in place: its old content is lost)");
    return {false, reason};
  }

  void discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!temporary.isEmpty()) ::unlink(temporary.constData());
    temporary.clear();
  }

  // Everything up to the rename.
  TextWriteResult write(const std::function<bool(QIODevice&)>& produce) {
    if (path.isEmpty()) return {false, QStringLiteral("No file name given")};
    if (TextWriteResult check = CheckWritableTarget(path, false); !check.ok) return check;
    struct stat st {};
    if (::stat(EncodeFileName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
      return WriteInPlace(path, 0, produce);  // nothing to truncate or replace
    target = FollowLinks(EncodeFileName(path), [](const struct stat&, const QByteArray&) { return true; });
    const bool existing = ::stat(target.constData(), &st) == 0;
    inPlace = existing && ::faccessat(AT_FDCWD, FolderOf(target).constData(), W_OK | X_OK, AT_EACCESS) != 0;
    if (inPlace) {
      fd = ::open(target.constData(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return failed(PathError(path, errno));
    } else {
      // The new copy is made by name bytes beside the target, so a name that is not
      // UTF-8 is replaced as it is.
      const qsizetype slash = target.lastIndexOf('/');
      temporary = FolderOf(target) + "/." + target.mid(slash + 1) + ".XXXXXX";
      fd = ::mkostemp(temporary.data(), O_CLOEXEC);
      if (fd < 0) {
        const int code = errno;
        temporary.clear();
        // An existing file opened for writing in the check: what failed is the new copy.
        return {false, existing ? path + QStringLiteral(": its new copy cannot be made in its folder (%1)").arg(SystemReason(code))
                                : PathError(path, code)};
      }
      if (existing) {
        KeepOwnerAndMode(fd, st);
      } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);  // as a new file opened the usual way
      }
    }
    QString error = Produce(path, fd, produce, &written);
    if (error.isEmpty() && (::fstat(fd, &st) != 0 || st.st_size != written)) error = PathError(path, EIO);
    if (!error.isEmpty()) {
      discard();
      return failed(error);
    }
    return {true, {}};
  }

  // The close and the rename, judged by what arrived rather than by their word alone.
  TextWriteResult commit() {
    if (fd < 0) return {true, {}};
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 && errno != EINTR) {
      const int code = errno;
      discard();
      return failed(PathError(path, code));
    }
    if (!temporary.isEmpty() && ::rename(temporary.constData(), target.constData()) != 0) {
      const int code = errno;
      discard();
      return failed(PathError(path, code));
    }
    temporary.clear();
    struct stat st {};
    if (::stat(target.constData(), &st) != 0 || st.st_size != written) return failed(PathError(path, EIO));
    return {true, {}};
  }
};

}  // namespace

TextWriteResult WriteTextFile(const QString& path, bool append,
                              const std::function<bool(QIODevice&)>& produce, AppendFailure onFailure) {
  if (path.isEmpty()) return {false, QStringLiteral("No file name given")};
  if (auto refusal = SharedFolderLinkRefusal(path)) return {false, *refusal};
  if (append) {
    struct stat st {};
    if (::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) return {false, PathError(path, EISDIR)};
    return WriteInPlace(path, O_APPEND | O_CREAT, produce, onFailure);
  }
  return ReplaceFiles({{path, produce}});
}

TextWriteResult ReplaceFiles(const std::vector<FileOutput>& outputs) {
  std::vector<PendingReplace> pending(outputs.size());
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    pending[i].path = outputs[i].path;
    if (TextWriteResult result = pending[i].write(outputs[i].produce); !result.ok) {
      for (std::size_t k = 0; k < i; ++k) pending[k].discard();
      return result;
    }
  }
  TextWriteResult result{true, {}};
  for (PendingReplace& p : pending) {
    if (!result.ok) {
      p.discard();
      continue;
    }
    result = p.commit();
  }
  return result;
}

TextWriteResult CheckWritableTarget(const QString& path, bool /*append*/) {
  // Both modes need the same: an existing target that opens for writing, or a folder
  // that takes a new file.
  if (path.isEmpty()) return {false, QStringLiteral("No file name given")};
  if (auto refusal = SharedFolderLinkRefusal(path)) return {false, *refusal};
  const QByteArray name = EncodeFileName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {false, PathError(path, EISDIR)};
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {false, OpenError(path, errno, S_ISFIFO(st.st_mode))};
    if (S_ISFIFO(st.st_mode))
      HoldWriter(name, fd, st);
    else
      ::close(fd);
    return {true, {}};
  }
  if (errno != ENOENT) return {false, PathError(path, errno)};
  // A new file (or a link to one): its folder must take a new entry.
  const QByteArray folder = FolderOf(FollowLinks(name, [](const struct stat&, const QByteArray&) { return true; }));
  struct stat dir {};
  if (::stat(folder.constData(), &dir) != 0) return {false, PathError(path, errno)};
  if (!S_ISDIR(dir.st_mode)) return {false, PathError(path, ENOTDIR)};
  if (::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0) return {false, PathError(path, errno)};
  return {true, {}};
}

int OpenForAppending(const QString& path, QString* error) { return OpenKeptOutput(path, true, error); }

int OpenKeptOutput(const QString& path, bool append, QString* error) {
  if (path.isEmpty()) {
    *error = QStringLiteral("No file name given");
    return -1;
  }
  if (auto refusal = SharedFolderLinkRefusal(path)) {
    *error = *refusal;
    return -1;
  }
  struct stat st {};
  if (::stat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = PathError(path, EISDIR);
    return -1;
  }
  return OpenWithoutWaiting(path, O_CREAT | (append ? O_APPEND : O_TRUNC), error);
}

QString FileFailure(const QString& path, int code) { return PathError(path, code); }

bool WriteLine(QIODevice& out, const QString& line) {
  QByteArray bytes = line.toUtf8();
  bytes.append("\r\n", 2);
  return out.write(bytes) == bytes.size();
}

}  // namespace corvane
