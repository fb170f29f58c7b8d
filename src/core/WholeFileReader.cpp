#include "core/WholeFileReader.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/FileNames.h"

namespace corvane {

namespace {

QString Reason(int code) { return QString::fromStdString(std::generic_category().message(code)); }

// An unnamed pipe ("cat s.txt | ...", "<(...)"): its writer may already have written
// everything and gone, so an end at once is an empty input, not a missing writer.
bool IsUnnamedPipe(int fd) {
  char target[64] = {};
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
  const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
  return n > 0 && QByteArray(target, static_cast<qsizetype>(n)).startsWith("pipe:");
}

}  // namespace

bool WaitUntilReadable(int fd) {
  pollfd wait{fd, POLLIN, 0};
  return ::poll(&wait, 1, -1) >= 0 || errno == EINTR;
}

QString SizeText(qint64 bytes) {
  constexpr qint64 kMb = 1024 * 1024;
  if (bytes % kMb == 0) return QStringLiteral("%1 MB").arg(bytes / kMb);
  return QStringLiteral("%1 bytes").arg(bytes);
}

WholeFileRead ReadWholeFile(const QString& path, qint64 limit) {
  WholeFileRead result;
  const auto fail = [&result](const QString& error, bool refused = false) {
    result.error = error;
    result.refused = refused;
    return result;
  };
  if (path.isEmpty()) return fail(Reason(ENOENT));

  const bool standardInput = path == QLatin1String("-");
  int fd = STDIN_FILENO;
  if (!standardInput) {
    // Non-blocking, so that a FIFO without a writer does not hold the open.
    fd = ::open(EncodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(Reason(errno));
  }
  struct Closer {
    int fd;
    bool own;
    ~Closer() {
      if (own) ::close(fd);
    }
  } closer{fd, !standardInput};

  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(Reason(errno));
  if (S_ISDIR(info.st_mode)) return fail(Reason(EISDIR));
  if (S_ISREG(info.st_mode) && info.st_size > limit)
    return fail(QStringLiteral("the file is larger than %1, the most the program reads").arg(SizeText(limit)), true);
  const bool fifo = S_ISFIFO(info.st_mode);

  char first[1];
  qsizetype firstCount = 0;
  if (!standardInput) {
    if (fifo) {
      // Nobody writing gives an end at once; a writer with nothing written yet, EAGAIN.
      ssize_t n;
      do n = ::read(fd, first, 1);
      while (n < 0 && errno == EINTR);
      if (n == 0 && !IsUnnamedPipe(fd))
        return fail(QStringLiteral("a FIFO that nobody writes to (start its writer first)"), true);
      if (n < 0 && errno != EAGAIN) return fail(Reason(errno));
      firstCount = n > 0 ? 1 : 0;
      if (n == 0) {
        result.ok = true;
        return result;
      }
    }
    // From here on reads wait for a slow writer as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  }

  if (S_ISREG(info.st_mode)) result.bytes.reserve(static_cast<qsizetype>(info.st_size) + 1);
  result.bytes.append(first, firstCount);
  constexpr qsizetype kChunk = 64 * 1024;
  for (;;) {
    const qsizetype at = result.bytes.size();
    if (at > limit) {
      result.bytes.clear();
      return fail(QStringLiteral("the input is larger than %1, the most the program reads").arg(SizeText(limit)), true);
    }
    // A regular file was given room for all of itself and one byte more; a pipe grows
    // by half of what it holds.
    if (result.bytes.capacity() - at < 1) result.bytes.reserve(std::max<qsizetype>(at + kChunk, at + at / 2));
    const qsizetype want = std::min<qsizetype>(result.bytes.capacity() - at, static_cast<qsizetype>(limit + 1 - at));
    result.bytes.resize(at + want);
    const ssize_t n = ::read(fd, result.bytes.data() + at, static_cast<std::size_t>(want));
    if (n < 0 && (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilReadable(fd)))) {
      result.bytes.resize(at);
      continue;
    }
    if (n < 0) {
      const int code = errno;
      result.bytes.resize(at);
      return fail(Reason(code));
    }
    result.bytes.resize(at + n);
    if (n == 0) break;
  }
  result.ok = true;
  return result;
}

}  // namespace corvane
