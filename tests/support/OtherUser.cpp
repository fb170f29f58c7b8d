/*
 * Runs a test's piece in a forked child and carries its text back to the parent through a pipe.
 * Both public runners share Child and differ only in whether root's rights are dropped before the
 * piece runs.
 */
#include "support/OtherUser.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include <csignal>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::test {

bool RunningAsRoot() { return ::geteuid() == 0; }

void DropRootInChild() {
  if (::geteuid() != 0) return;
  // Groups go before the user id: once setuid has given up root, the other two calls would be
  // refused.
  if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0) ::_exit(127);
}

QString CopyAnyoneMayRun(const QString& file) {
  // Static, because each QTemporaryDir deletes its folder when destroyed; a folder per call also
  // keeps files of the same name apart.
  static std::vector<std::unique_ptr<QTemporaryDir>> folders;
  folders.push_back(std::make_unique<QTemporaryDir>());
  const QTemporaryDir& dir = *folders.back();
  const QString path = dir.filePath(QFileInfo(file).fileName());
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  QFile::copy(file, path);
  ::chmod(QFile::encodeName(path).constData(), 0755);
  return path;
}

namespace {

QString Child(const std::function<QString()>& piece, bool dropRoot) {
  int fds[2];
  if (::pipe(fds) != 0) return QStringLiteral("<child failed>");
  const pid_t pid = ::fork();
  if (pid < 0) return QStringLiteral("<child failed>");
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(20);  // a piece that hangs ends as a failed child
    if (dropRoot) DropRootInChild();
    // The piece works on the child's copy of memory, so variables it changes stay unchanged in the
    // parent.
    const QByteArray text = piece().toUtf8();
    qsizetype done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fds[1], text.constData() + done, static_cast<size_t>(text.size() - done));
      if (n <= 0) break;
      done += n;
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  QByteArray text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  ::close(fds[0]);
  // Waiting before the pipe is drained could deadlock, with the child blocked writing a long text.
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by the alarm's signal, or exit 127 from DropRootInChild, discards any text already read.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return QStringLiteral("<child failed>");
  return QString::fromUtf8(text);
}

}  // namespace

QString RunAsUnprivileged(const std::function<QString()>& piece) { return Child(piece, true); }

QString RunInChild(const std::function<QString()>& piece) { return Child(piece, false); }

void LimitFileSize(long bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace corvane::test
