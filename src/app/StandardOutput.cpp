#include "app/StandardOutput.h"

#include <QByteArray>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <system_error>

#include <unistd.h>

#include "app/HeadlessBoard.h"
#include "core/FileNames.h"

namespace corvane::stdoutput {

namespace {

// The errno of the first failed write, 0 while all went well.
std::atomic<int> failure{0};
// The failure's line has gone to standard error: a run says it once.
std::atomic<bool> reported{false};

bool WriteAll(const QByteArray& bytes) {
  if (failure.load() != 0) return false;
  const char* at = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, at, static_cast<std::size_t>(left));
    if (n < 0 && errno == EINTR) continue;  // Ctrl-C woke the write: it still goes out
    if (n <= 0) {
      failure.store(n < 0 ? errno : EIO);
      return false;
    }
    at += n;
    left -= n;
  }
  return true;
}

}  // namespace

// A file's name goes out as its own bytes.
bool Line(const QString& text) { return WriteAll(EncodeFileName(text) + '\n'); }

bool Text(const QString& text) { return WriteAll(EncodeFileName(text)); }

bool Failed() { return failure.load() != 0; }

bool Broken() { return failure.load() == EPIPE; }

void NoteFailure(int code) {
  int none = 0;
  failure.compare_exchange_strong(none, code != 0 ? code : EIO);
}

int Finish(int status) {
  // Every line went out with its own write: nothing is left in a buffer here.
  const int code = failure.load();
  if (code == 0) return status;
  // A run that already ends with 2 (a file or log not written whole) keeps it over 141.
  const int ends = code == EPIPE && status != exitcode::Usage ? exitcode::OutputBroken : exitcode::Usage;
  if (reported.exchange(true)) return ends;
  QString text = QStringLiteral("Cannot write to standard output: %1")
                     .arg(QString::fromStdString(std::generic_category().message(code)));
  if (code == EPIPE) text += QStringLiteral(" (the output pipe closed: its reader went away)");
  const QByteArray line = EncodeFileName(text + QLatin1Char('\n'));
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
  std::fflush(stderr);
  return ends;
}

void IgnoreBrokenPipeSignal() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace corvane::stdoutput
