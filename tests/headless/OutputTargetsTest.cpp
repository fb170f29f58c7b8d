// `collect --out` and `script --csv` against every kind of target, as processes: a path
// that cannot be written is status 2 before the board is touched (no USB trace is even
// begun), a write that fails during the run is status 2 with the system's reason, and
// a failure leaves the old file byte for byte.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

#include "support/OtherUser.h"
#include "support/ChildProcess.h"
#include "support/FailingCalls/FailingCalls.h"

// Runs `collect --out` and `script --csv` as child processes against a table of targets and
// compares each target before and after. Every table entry makes its own path in a fresh folder,
// and the run then gets its conditions: another user, a file size limit or calls made to fail. The
// content, mode and owner must be taken after the target is made and before the program starts,
// since every later check measures against them. The USB trace file shows whether a run got as far
// as the board.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace corvane::test {
namespace {

// Ends with the same END line that a finished output has, so a check of the ending alone cannot
// tell new content from old.
QByteArray Old() { return QByteArrayLiteral("old content\r\nEND\r\n"); }

// ASSERT_TRUE returns from this function only, so the caller goes on after a failed open. The
// bytes are on disk at return because the QFile closes as it goes out of scope.
void Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray Bytes(const QString& path) {
  if (!QFileInfo(path).isFile()) return QByteArray("<not a file>");  // a FIFO is never opened here
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Root changes nothing in the child, which stays the user running the tests, root or not. TinyDisk
// keeps that user too but caps the size of a file the child may write.
enum class As { Root, Unprivileged, TinyDisk };

// A status of -1 means the program crashed, did not start or ran out of time. No target expects
// it, so such a run fails its check.
struct Outcome {
  int status = -1;
  QString err;
  int failedCalls = 0;
};

// The program as a user who is not root can start it.
QString ProgramFor(As as) {
  if (as != As::Unprivileged) return QStringLiteral(CORVANE_APP_PATH);
  // Static, so the copy is made at the first unprivileged run and shared by the later ones.
  static const QString copy = CopyAnyoneMayRun(QStringLiteral(CORVANE_APP_PATH));
  return copy;
}

Outcome RunProgram(const QStringList& args, As as, const QString& home, const FailingCalls& faults) {
  QProcess program;
  QProcessEnvironment env = EnvironmentWithoutDisplay();
  // Both folders point at the test's own work folder, which the test opens to everyone so that the
  // unprivileged child can use it as well.
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
  if (!faults.path.isEmpty()) AddFailingCalls(env, faults);
  program.setProcessEnvironment(env);
  program.setStandardInputFile(QProcess::nullDevice());
  // Runs in the child between fork and exec, so the dropped rights and the size limit never touch
  // the test process, which still has to prepare and inspect the targets.
  program.setChildProcessModifier([as] {
    if (as == As::Unprivileged) DropRootInChild();
    if (as == As::TinyDisk) LimitFileSize(1024);
  });
  program.start(ProgramFor(as), args);
  Outcome run;
  // On a timeout the child is killed and waited for, and the default outcome goes back with status
  // -1 and no error text.
  if (!program.waitForFinished(30000)) {
    program.kill();
    program.waitForFinished();
    return run;
  }
  run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  // The failing calls say which call they made fail; the program's own lines are the rest.
  for (const QString& line : QString::fromLocal8Bit(program.readAllStandardError()).split('\n')) {
    // The marker lines are counted and kept out of err, because the test looks for the target's
    // path in err and wants it there exactly once.
    if (line.startsWith(QLatin1String("failing-calls: ")))
      ++run.failedCalls;
    else
      run.err += line + '\n';
  }
  return run;
}

struct Target {
  const char* name;
  // Gets an empty folder that everyone may write to, prepares the target in it and returns its
  // path. An empty string skips the target, as when a step needs root.
  std::function<QString(const QString& dir)> make;
  As as;
  int status;
  const char* reason;       // after "PATH: " on standard error; nullptr for success
  // Decides two checks: the run has 1 s instead of 20 s to end, and the trace file must not exist.
  bool beforeTheRun;        // refused before the board is touched
  bool append = false;
  FailingCalls faults{};    // calls that fail on the target's folder ("*" for it)
};

TEST(HeadlessOutputs, CollectAndScriptAgainstEveryTarget) {
  QTemporaryDir work;  // the script, the trace and the home folder, apart from the targets
  ::chmod(QFile::encodeName(work.path()).constData(), 0777);
  const QString script = work.filePath("s.txt");
  // The 20 pairs give 40 script rows, each pair writing 12 and comparing it. Fewer rows could keep
  // the CSV under the 1024 bytes of TinyDisk, and that target would then not fail.
  Put(script, "`A88\r\n" + QByteArray("04,12\r\n04,,12\r\n").repeated(20));  // a CSV over 1 KiB
  ::chmod(QFile::encodeName(script).constData(), 0644);

  // Mode 0666 whatever the umask, so that the unprivileged child may write the existing file.
  const auto plain = [](const QString& dir) {
    Put(dir + "/data.txt", Old());
    ::chmod(QFile::encodeName(dir + "/data.txt").constData(), 0666);
    return dir + "/data.txt";
  };
  const Target targets[] = {
      {"regular", plain, As::Root, 0, nullptr, false},
      {"missing folder", [](const QString& dir) { return dir + "/missing/data.txt"; }, As::Root, 2,
       "No such file or directory", true},
      {"folder", [](const QString& dir) { return dir; }, As::Root, 2, "Is a directory", true},
      {"FIFO without a reader",
       [](const QString& dir) {
         ::mkfifo(QFile::encodeName(dir + "/fifo").constData(), 0666);
         return dir + "/fifo";
       },
       As::Root, 2, "nothing is reading this FIFO (No such device or address)", true},
      {"/dev/full", [](const QString&) { return QStringLiteral("/dev/full"); }, As::Root, 2, "No space left on device",
       false},
      {"file in an unwritable folder",
       [&](const QString& dir) {
         // With the folder at 0555 no file can be created beside the target or renamed over it, so
         // success here means that the file was written in place.
         const QString path = plain(dir);
         ::chmod(QFile::encodeName(dir).constData(), 0555);
         return path;
       },
       As::Unprivileged, 0, nullptr, false},
      {"new file in an unwritable folder",
       [](const QString& dir) {
         ::chmod(QFile::encodeName(dir).constData(), 0555);
         return dir + "/new.txt";
       },
       As::Unprivileged, 2, "Permission denied", true},
      {"tiny full file system", plain, As::TinyDisk, 2, "File too large", false},
      {"another user's link in a shared sticky folder",
       [](const QString& dir) {
         if (!RunningAsRoot()) return QString();  // only root can give a link to another user
         ::chmod(QFile::encodeName(dir).constData(), 01777);
         // The victim lies beside the shared folder, not in it, where the loop reads it before and
         // after the run.
         Put(dir + "/../victim", Old());
         const QByteArray link = QFile::encodeName(dir + "/data.txt");
         ::symlink(QFile::encodeName(dir + "/../victim").constData(), link.constData());
         ::lchown(link.constData(), kOtherUid, kOtherUid);
         return dir + "/data.txt";
       },
       As::Root, 2, "Permission denied (a link in a shared folder, owned by another user, is not followed)", true},
      {"file of its user and a shared group, mode 640",
       [&](const QString& dir) {
         // The owner, group and mode set here all differ from what a new file made by root would
         // get, so a replace has to restore each of them to pass.
         const QString path = plain(dir);
         if (!RunningAsRoot()) return QString();  // only root can give a file away
         ::chown(QFile::encodeName(path).constData(), kOtherUid, kOtherUid);
         ::chmod(QFile::encodeName(path).constData(), 0640);
         return path;
       },
       As::Root, 0, nullptr, false},
      {"disk that fails to sync", plain, As::Root, 2, "Input/output error", false, false, {"*", "EIO", {}, {}, 0}},
      {"disk that fails to sync, appended to", plain, As::Root, 2, "Input/output error", false, true, {"*", "EIO", {}, {}, 0}},
      {"disk that keeps only part of what it was given", plain, As::Root, 2, "Input/output error", false, false,
       {"*", {}, {}, "short", 200}},
      {"disk that fails part way", plain, As::Root, 2, "Input/output error", false, false, {"*", {}, {}, "EIO", 200}},
      {"disk that fails part way, appended to", plain, As::Root, 2, "Input/output error", false, true,
       {"*", {}, {}, "EIO", 200}},
      {"disk that keeps only part of what it was given, appended to", plain, As::Root, 2, "Input/output error", false,
       true, {"*", {}, {}, "short", 200}},
      {"disk that fails at close, appended to", plain, As::Root, 2, "Input/output error", false, true,
       {"*", {}, "EIO", {}, 0}},
  };
  // Both commands also take a trace path, so the same check of whether the board was reached
  // serves them both.
  struct Command {
    const char* name;
    std::function<QStringList(const QString& path, const QString& trace)> args;
  };
  const Command commands[] = {
      {"collect --out",
       [](const QString& path, const QString& trace) {
         return QStringList{"collect", "--simulate", "--samples", "100", "--operation", "als", "--out", path,
                            "--usb-trace", trace};
       }},
      {"script --csv",
       [&](const QString& path, const QString& trace) {
         return QStringList{"script", script, "--simulate", "--csv", path, "--usb-trace", trace};
       }},
  };
  for (const Command& c : commands) {
    for (const Target& t : targets) {
      SCOPED_TRACE(std::string(c.name) + " to " + t.name);
      // A new parent for each pair of command and target keeps modes, links and leftovers from
      // reaching the next one. The folder's mode is set back after the run, before the results are
      // read.
      QTemporaryDir parent;
      ::chmod(QFile::encodeName(parent.path()).constData(), 0755);
      const QString dir = parent.filePath("out");
      ASSERT_TRUE(QDir().mkdir(dir));
      ::chmod(QFile::encodeName(dir).constData(), 0777);
      const QString path = t.make(dir);
      if (path.isEmpty()) continue;
      const QByteArray before = Bytes(path);
      struct stat owned {};
      const bool existed = ::stat(QFile::encodeName(path).constData(), &owned) == 0;
      const QByteArray victim = Bytes(parent.filePath("victim"));
      const QString trace = work.filePath("trace.txt");
      // All runs share one trace path. A trace left by the run before would make a refused run
      // look as if it had begun transfers.
      QFile::remove(trace);
      // RunProgram itself waits up to 30 s, so this shorter limit is what catches a refusal that
      // hangs, such as one waiting for a reader on the FIFO.
      const QDeadlineTimer deadline(t.beforeTheRun ? 1000 : 20000);
      QStringList args = c.args(path, trace);
      if (t.append) args << QStringLiteral("--append");
      FailingCalls faults = t.faults;
      // The "*" becomes the folder of this target, which keeps the script and the trace in the
      // work folder outside the pattern.
      if (!faults.path.isEmpty()) faults.path = dir + "/*";
      const Outcome run = RunProgram(args, t.as, work.path(), faults);
      EXPECT_FALSE(deadline.hasExpired());
      EXPECT_EQ(run.status, t.status) << run.err.toStdString();
      ::chmod(QFile::encodeName(dir).constData(), 0755);
      if (t.reason) {
        EXPECT_TRUE(run.err.contains(path + ": " + t.reason)) << run.err.toStdString();
        EXPECT_EQ(run.err.count(path), 1) << "the failure is said once: " << run.err.toStdString();
        if (t.append) {
          // A run without windows takes a failed append back, and says so.
          EXPECT_EQ(Bytes(path), before);
          EXPECT_TRUE(run.err.contains("(the append was taken back: the file is as it was before it)")) << run.err.toStdString();
        } else if (path != QLatin1String("/dev/full")) {
          EXPECT_EQ(Bytes(path), before);
        }
        // A target with faults must have met at least one and any other target none, so a run
        // cannot pass by failing for a different reason.
        EXPECT_EQ(run.failedCalls > 0, !t.faults.path.isEmpty());
        EXPECT_EQ(Bytes(parent.filePath("victim")), victim);
        EXPECT_EQ(QFileInfo::exists(trace), !t.beforeTheRun);  // refused before any transfer
      } else {
        // Needed beside the check of the ending, which the old content would pass as well.
        EXPECT_NE(Bytes(path), before);
        EXPECT_TRUE(Bytes(path).endsWith("END\r\n"));
        struct stat now {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
        if (existed) {  // a replace keeps the file's mode, owner and group
          // The mask keeps the permission, set-id and sticky bits and drops the file type.
          EXPECT_EQ(now.st_mode & 07777, owned.st_mode & 07777);
          EXPECT_EQ(now.st_uid, owned.st_uid);
          EXPECT_EQ(now.st_gid, owned.st_gid);
        }
      }
    }
  }
}

}  // namespace
}  // namespace corvane::test
