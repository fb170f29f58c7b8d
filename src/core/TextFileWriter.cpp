#include "core/TextFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  FollowLinks(QFile::encodeName(path), [&](const struct stat& link, const QByteArray& folder) {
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

QString FailureText(const QIODevice& device, const QString& fallback) {
  const QString text = device.errorString();
  return text.isEmpty() || text == QLatin1String("Unknown error") ? fallback : text;
}

// Opens `path` for writing the way every output is opened: never waiting (a FIFO
// nobody reads is refused at once), a FIFO checked before keeps its writer.
int OpenWithoutWaiting(const QString& path, int flags, QString* error) {
  const QByteArray name = QFile::encodeName(path);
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

// A plain QFile (append mode, or a device written in place): flush before judging,
// because a buffered write into a full device only fails when the bytes leave.
TextWriteResult WriteInPlace(const QString& path, int flags, const std::function<bool(QIODevice&)>& produce) {
  QString error;
  const int fd = OpenWithoutWaiting(path, flags, &error);
  if (fd < 0) return {false, error};
  QFile file;
  if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return {false, FailureText(file, QStringLiteral("Write to %1 failed").arg(path))};
  }
  const bool produced = produce(file);
  const bool flushed = file.flush();
  const bool clean = file.error() == QFileDevice::NoError;
  TextWriteResult result{produced && flushed && clean, {}};
  if (!result.ok) result.error = FailureText(file, QStringLiteral("Write to %1 failed").arg(path));
  file.close();
  return result;
}

}  // namespace

TextWriteResult WriteTextFile(const QString& path, bool append,
                              const std::function<bool(QIODevice&)>& produce) {
  if (path.isEmpty()) return {false, QStringLiteral("No file name given")};
  if (auto refusal = SharedFolderLinkRefusal(path)) return {false, *refusal};
  if (append) return WriteInPlace(path, O_APPEND | O_CREAT, produce);

  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) {
    if (info.isDir()) return {false, QStringLiteral("%1 is a folder").arg(path)};
    return WriteInPlace(path, 0, produce);  // nothing to truncate or seek
  }

  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return {false, FailureText(file, QStringLiteral("Cannot open %1").arg(path))};
  }
  if (!produce(file) || file.error() != QFileDevice::NoError) {
    TextWriteResult result{false, FailureText(file, QStringLiteral("Write to %1 failed").arg(path))};
    file.cancelWriting();
    file.commit();  // with writing cancelled this only discards the temporary file
    return result;
  }
  if (!file.commit()) {
    return {false, FailureText(file, QStringLiteral("Write to %1 failed").arg(path))};
  }
  return {true, {}};
}

TextWriteResult CheckWritableTarget(const QString& path, bool /*append*/) {
  // Both modes need the same: an existing target that opens for writing, or a folder
  // that takes a new file.
  if (path.isEmpty()) return {false, QStringLiteral("No file name given")};
  if (auto refusal = SharedFolderLinkRefusal(path)) return {false, *refusal};
  const QByteArray name = QFile::encodeName(path);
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

bool WriteLine(QIODevice& out, const QString& line) {
  QByteArray bytes = line.toUtf8();
  bytes.append("\r\n", 2);
  return out.write(bytes) == bytes.size();
}

}  // namespace corvane
