// The reader's limits, for every kind of input: a regular file, standard input, an
// unnamed pipe and a FIFO, each empty, exactly at the limit, one byte over it, and (for
// what can be written while it is read) with a writer that starts late.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/WholeFileReader.h"

namespace corvane::test {
namespace {

// More than a pipe holds, so the writer of a full input waits for the reader; not a
// whole number of MB, so the refusal names it in bytes.
constexpr qint64 kLimit = 100 * 1024 + 3;

enum class Source { File, StandardInput, UnnamedPipe, Fifo };
enum class Content { Empty, AtTheLimit, OverTheLimit, LateWriter };

QByteArray BytesOf(Content c) {
  switch (c) {
    case Content::Empty: return {};
    case Content::AtTheLimit: return QByteArray(kLimit, 'a');
    case Content::OverTheLimit: return QByteArray(kLimit + 1, 'b');
    case Content::LateWriter: return QByteArray(kLimit / 2, 'c');
  }
  return {};
}

// Writes `bytes` to `fd` (after a wait, for a late writer) and closes it; `done` once it has.
std::thread WriterOf(int fd, QByteArray bytes, bool late, std::atomic<bool>* done = nullptr) {
  return std::thread([fd, bytes = std::move(bytes), late, done] {
    if (late) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    qsizetype written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
      if (n <= 0) break;
      written += n;
    }
    ::close(fd);
    if (done) *done = true;
  });
}

// Reads standard input with `fd` in its place, and puts the old one back.
WholeFileRead ReadAsStandardInput(int fd) {
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(fd, STDIN_FILENO);
  ::close(fd);
  WholeFileRead read = ReadWholeFile(QStringLiteral("-"), kLimit);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  return read;
}

WholeFileRead Read(Source source, Content content, const QTemporaryDir& dir) {
  const QByteArray bytes = BytesOf(content);
  const bool late = content == Content::LateWriter;
  if (source == Source::File || (source == Source::StandardInput && !late)) {
    const QString path = dir.filePath(QStringLiteral("input.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return {};
    f.close();
    if (source == Source::File) return ReadWholeFile(path, kLimit);
    return ReadAsStandardInput(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
  }
  if (source == Source::Fifo) {
    const QString path = dir.filePath(QStringLiteral("input.fifo"));
    ::unlink(QFile::encodeName(path).constData());
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) return {};
    // The writer is there before the reader, as a FIFO's writer must be; it leaves once
    // everything is written, or only after a while when there is nothing to write.
    const int writerFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    std::atomic<bool> written{false};
    std::thread writer = WriterOf(writerFd, bytes, late || bytes.isEmpty(), &written);
    WholeFileRead read = ReadWholeFile(path, kLimit);
    // A reader that stopped early leaves the writer waiting: what is left is taken here.
    const int rest = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char sink[4096];
    while (!written)
      if (::read(rest, sink, sizeof sink) <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(rest);
    writer.join();
    return read;
  }
  // An unnamed pipe, by its name or on standard input: a writer that is not late has
  // written everything and gone before the reader starts, when everything fits.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  std::optional<std::thread> writer;
  if (late || bytes.size() > 60000) {
    writer = WriterOf(fds[1], bytes, late);
  } else {
    if (!bytes.isEmpty() && ::write(fds[1], bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
      return {};
    ::close(fds[1]);
  }
  WholeFileRead read;
  if (source == Source::StandardInput) {
    read = ReadAsStandardInput(fds[0]);
  } else {
    read = ReadWholeFile(QStringLiteral("/proc/self/fd/%1").arg(fds[0]), kLimit);
    ::close(fds[0]);
  }
  if (writer) writer->join();
  return read;
}

TEST(ReaderLimits, EveryInputIsReadWholeUpToTheLimitAndRefusedPastIt) {
  const struct {
    Source source;
    const char* name;
  } sources[] = {{Source::File, "file"},
                 {Source::StandardInput, "standard input"},
                 {Source::UnnamedPipe, "unnamed pipe"},
                 {Source::Fifo, "FIFO"}};
  const struct {
    Content content;
    const char* name;
  } contents[] = {{Content::Empty, "empty"},
                  {Content::AtTheLimit, "exactly the limit"},
                  {Content::OverTheLimit, "the limit and a byte"},
                  {Content::LateWriter, "a late writer"}};
  QTemporaryDir dir;
  // A reader that stops early leaves a pipe's writer with nobody to write to.
  const auto brokenPipe = ::signal(SIGPIPE, SIG_IGN);
  for (const auto& s : sources) {
    for (const auto& c : contents) {
      if (s.source == Source::File && c.content == Content::LateWriter) continue;  // nothing writes a file late
      SCOPED_TRACE(std::string(s.name) + ", " + c.name);
      const WholeFileRead read = Read(s.source, c.content, dir);
      if (c.content == Content::OverTheLimit) {
        EXPECT_FALSE(read.ok);
        EXPECT_TRUE(read.refused);
        EXPECT_TRUE(read.error.contains(QStringLiteral("larger than 102403 bytes"))) << read.error.toStdString();
      } else {
        EXPECT_TRUE(read.ok) << read.error.toStdString();
        EXPECT_FALSE(read.refused);
        EXPECT_TRUE(read.bytes == BytesOf(c.content)) << read.bytes.size() << " bytes read";
      }
    }
  }
  ::signal(SIGPIPE, brokenPipe);
}

}  // namespace
}  // namespace corvane::test
