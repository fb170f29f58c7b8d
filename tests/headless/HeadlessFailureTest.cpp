// The subcommands where their output or input fails them, run as real processes with
// no display: standard output full or closed, a USB trace whose reader goes away,
// scripts from pipes and FIFOs, transfers that fail, a pass ended at a key-press pause.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "core/FileNames.h"
#include "support/ChildProcess.h"
#include "support/FailingCalls/FailingCalls.h"

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace corvane::test {
namespace {

// What a finished process left behind. A run that had to be killed keeps these defaults, so its
// texts are empty as well.
struct Ran {
  int status = -1;  // -1: killed by a signal, or still running after the wait
  QString out, err;
};

// Must be called before start, as QProcess reads these settings when it launches the child. The
// null device gives end of input at once, so a run cannot sit waiting for the keyboard. Tests that
// feed standard input set the environment themselves instead.
void Prepare(QProcess& program) {
  program.setProcessEnvironment(EnvironmentWithoutDisplay());
  program.setStandardInputFile(QProcess::nullDevice());
}

// Waits for the end and collects status and output. The texts hold just what has not been read
// yet: a test that already took some of the output must keep that part itself.
Ran Finish(QProcess& program, int waitMs = 30000) {
  Ran run;
  if (!program.waitForFinished(waitMs)) {
    // After the kill a second wait lets the child be reaped before its QProcess is destroyed.
    program.kill();
    program.waitForFinished();
    return run;
  }
  // exitCode means something just after a normal exit, so death by a signal is mapped to -1. A
  // status such as 130 therefore shows that the program caught the signal and exited by itself.
  run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(program.readAllStandardError());
  return run;
}

// A file that cannot be opened reads as empty, which then fails the caller's checks on the
// content.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program started with `in` and `out` as its standard input and output (each
// shared with this process's descriptor, flags and all; -1 for /dev/null) and standard
// error into `errFile`.
pid_t Spawn(const QStringList& args, int in, int out, const QString& errFile) {
  ExecVectors exec(CORVANE_APP_PATH, args);
  const QByteArray errName = QFile::encodeName(errFile);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    const int err = ::open(errName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in >= 0 ? in : null, STDIN_FILENO);
    ::dup2(out >= 0 ? out : null, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    ::_exit(127);
  }
  return child;
}

// The child's exit status once it ends within `ms`, else -1 (still running).
int ExitWithin(pid_t child, int ms) {
  const QDeadlineTimer deadline(ms);
  do {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 256;
    ::usleep(5000);
  } while (!deadline.hasExpired());
  return -1;
}

// Gives each test its own temporary folder for scripts, FIFOs and CSV files, removed with the
// fixture when the test ends.
class HeadlessFailure : public ::testing::Test {
 protected:
  // Writes the lines to a new file and returns its path. The counter in the name keeps several
  // scripts of one test apart, and the file is closed, and so flushed, on return, before a program
  // opens it.
  QString script(const QStringList& lines, const char* end = "\r\n") {
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toUtf8() + end;
    const QString path = dir.filePath(QStringLiteral("script%1.txt").arg(++scripts));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Makes a named pipe without opening either end; who opens it, and when, is up to the test.
  QString fifo(const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    return path;
  }
  QTemporaryDir dir;
  int scripts = 0;
};

// Selects device 88, writes 12 to register 04, reads it back expecting 12, then reads two bytes of
// register 06 that are decoded and not compared.
const QStringList kChecks = {"`A88", "04,12", "04,,12", "06,,XXXX"};

TEST_F(HeadlessFailure, StandardOutputThatCannotBeWrittenIsStatus2WithTheReason) {
  const QString s = script(kChecks);
  const QList<QStringList> runs = {
      {"script", s, "--simulate"},
      {"registers", "--simulate"},
      {"collect", "--simulate", "--samples", "9", "--operation", "als"},
      {"--help"},
      {"--version"},
      {"--udev-rule"},
      {"script", "--help"},
      {"--list-boards", "--simulate", "--sim-boards", "3"},
  };
  for (const QStringList& args : runs) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess program;
    Prepare(program);
    program.setStandardOutputFile(QStringLiteral("/dev/full"));
    program.start(QStringLiteral(CORVANE_APP_PATH), args);
    const Ran run = Finish(program);
    EXPECT_EQ(run.status, 2) << run.err.toStdString();
    EXPECT_EQ(run.err.count("No space left on device"), 1) << run.err.toStdString();
  }
}

// Ctrl-C while a line waits to go out on a full pipe wakes the write, which is no
// failure: once the reader reads, the lines go out and the run ends as Ctrl-C ends it.
// (Rows of collect --format go through a writer whose close after Ctrl-C gives up on a
// reader that took nothing for a while: status 2, its rows not all written.)
TEST_F(HeadlessFailure, CtrlCWhileStandardOutputWaitsOnAFullPipeIsStatus130) {
  const QList<QStringList> runs = {
      {"script", script(kChecks), "--simulate", "--sim-virtual-time", "--loops", "100000"},
      {"script", script(kChecks), "--simulate", "--loops", "100000", "--csv", dir.filePath(QStringLiteral("ran.csv"))},
  };
  for (const QStringList& args : runs) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const QString rows = dir.filePath(QStringLiteral("rows%1.fifo").arg(++scripts));
    ASSERT_EQ(::mkfifo(QFile::encodeName(rows).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(rows).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);  // filled by a few dozen lines
    QProcess program;
    Prepare(program);
    program.setStandardOutputFile(rows);
    program.start(QStringLiteral(CORVANE_APP_PATH), args);
    ASSERT_TRUE(program.waitForStarted());
    // Something in the pipe, and nothing more taken for a while from a run that writes
    // all the time: the program waits in its write (one that does not fit whole).
    int held = -1, last = -1;
    QElapsedTimer still;
    still.start();
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && (held <= 0 || still.elapsed() < 300)) {
      ::ioctl(reader, FIONREAD, &held);
      if (held != last) {
        last = held;
        still.restart();
      }
      QThread::msleep(5);
    }
    ASSERT_GT(held, 0);
    ASSERT_EQ(program.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(program.processId()), SIGINT);
    QThread::msleep(100);  // the write is woken while the pipe is still full
    QByteArray out;
    char chunk[4096];
    while (!program.waitForFinished(5) && !deadline.hasExpired()) {
      for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) out.append(chunk, n);
    }
    for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) > 0;) out.append(chunk, n);
    ::close(reader);
    ASSERT_EQ(program.state(), QProcess::NotRunning);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 130) << err.toStdString();
    EXPECT_FALSE(err.contains("Cannot write to standard output")) << err.toStdString();
    EXPECT_FALSE(err.contains("dropped")) << err.toStdString();
    EXPECT_TRUE(out.endsWith('\n')) << "every line whole";
  }
}

TEST_F(HeadlessFailure, BrokenPipeEndsTheRunAsCtrlCDoesAndTheCsvHoldsWhatRan) {
  // "head" takes four lines and goes; the loop would run for hours.
  const QString csv = dir.filePath("ran.csv");
  QProcess shell;
  Prepare(shell);
  // The words after the second "bash" become "$@", the program and its arguments. A pipeline's own
  // status is that of head, so the shell exits with PIPESTATUS[0], the program's status.
  shell.start(QStringLiteral("bash"),
              {"-c", "\"$@\" | head -n 4 >/dev/null; exit \"${PIPESTATUS[0]}\"", "bash", QStringLiteral(CORVANE_APP_PATH),
               "script", script({"04,,00", "`w20", "05,,00"}), "--simulate", "--loops", "100000", "--csv", csv});
  const Ran run = Finish(shell);
  // 141 is 128 + 13, the shell's number for SIGPIPE.
  EXPECT_EQ(run.status, 141) << run.err.toStdString();
  EXPECT_EQ(run.err.count("Cannot write to standard output: Broken pipe"), 1) << run.err.toStdString();
  const QByteArray written = ReadAll(csv);
  EXPECT_TRUE(written.startsWith("Line,I2C Adr")) << written.toStdString();
  // The closing END line shows that the CSV was finished properly although standard output had
  // gone.
  EXPECT_TRUE(written.endsWith("END\r\n"));
  EXPECT_TRUE(written.contains("001,88,04,,00,")) << written.toStdString();
}

// A reader gone before the first line, or after some: 141 and the one line, whatever
// the subcommand and whatever else it writes; a collection's block goes to --out when
// it holds enough samples, and only then.
TEST_F(HeadlessFailure, BrokenPipeIs141ForEverySubcommand) {
  const QString block = dir.filePath("f.txt");
  const struct {
    QStringList args;
    int readLines;    // lines the reader takes before it closes; 0: closed from the start
    bool blockWritten;
  } runs[] = {
      {{"--list-boards", "--simulate", "--sim-boards", "3"}, 0, false},
      {{"registers", "--simulate"}, 0, false},
      {{"collect", "--simulate", "--samples", "100", "--format", "csv", "--out", block}, 0, false},
      {{"collect", "--simulate", "--samples", "999", "--interval", "10", "--format", "csv", "--out", block}, 25, true},
      {{"collect", "--simulate", "--sim-virtual-time", "--samples", "5", "--format", "jsonl", "--log", dir.filePath("log.csv")},
       0, false},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.args.join(' ').toStdString());
    QFile::remove(block);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);  // the child keeps only what it is given
    if (r.readLines == 0) ::close(fds[0]);
    const pid_t child = Spawn(r.args, -1, fds[1], dir.filePath("err.txt"));
    ::close(fds[1]);
    if (r.readLines > 0) {
      int seen = 0;
      char c;
      while (seen < r.readLines && ::read(fds[0], &c, 1) == 1) seen += c == '\n';
      ::close(fds[0]);
    }
    const int status = ExitWithin(child, 30000);
    const QString err = QString::fromLocal8Bit(ReadAll(dir.filePath("err.txt")));
    EXPECT_EQ(status, 141) << err.toStdString();
    EXPECT_EQ(err.count("Cannot write to standard output: Broken pipe (the output pipe closed"), 1) << err.toStdString();
    EXPECT_EQ(QFile::exists(block), r.blockWritten) << err.toStdString();
    if (r.blockWritten) {
      EXPECT_TRUE(ReadAll(block).endsWith("END\r\n"));
    }
  }
}

TEST_F(HeadlessFailure, UsbTraceWhoseReaderGoesAwayIsReportedOnceAndTheRunGoesOn) {
  // The read end is opened before the program starts, so the program finds a reader when it opens
  // the trace for writing. O_NONBLOCK lets this open return without waiting for a writer.
  const QString trace = fifo("trace.fifo");
  // The test is the trace's reader until it has seen the first lines.
  const int reader = ::open(QFile::encodeName(trace).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  QProcess program;
  Prepare(program);
  program.start(QStringLiteral(CORVANE_APP_PATH),
                {"script", script({"04,,00", "`w20", "05,,00"}), "--simulate", "--loops", "100000", "--usb-trace", trace});
  ASSERT_TRUE(program.waitForStarted(10000));
  pollfd waiting{reader, POLLIN, 0};
  // Waits up to 20 seconds for trace data, so the reader closes after tracing has begun. With no
  // reader left, later writes to the FIFO fail with a broken pipe.
  ASSERT_EQ(::poll(&waiting, 1, 20000), 1);
  char some[64];
  ASSERT_GT(::read(reader, some, sizeof some), 0);
  ::close(reader);

  // The run goes on: further passes, then Ctrl-C ends it as usual.
  QByteArray out;
  const QDeadlineTimer deadline(20000);
  // Collects output until the third pass shows up, and gives up when the time is over or the
  // program has ended. The assertion after the loop tells success from the other two.
  while (!out.contains("pass 3  001") && !deadline.hasExpired() && program.state() == QProcess::Running) {
    program.waitForReadyRead(200);
    out += program.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("pass 3  001")) << out.toStdString();
  ::kill(static_cast<pid_t>(program.processId()), SIGINT);
  const Ran run = Finish(program);
  // 130 is 128 + 2, the customary status for SIGINT.
  EXPECT_EQ(run.status, 130) << run.err.toStdString();
  EXPECT_EQ(run.err.count(QStringLiteral("The USB trace \"%1\" stopped: Broken pipe").arg(trace)), 1) << run.err.toStdString();
}

// A disk that takes part of a line and then no more (full, or a file-size limit): the
// reason is the system's, said once, and the trace ends on its last whole line.
TEST_F(HeadlessFailure, UsbTraceCutShortByItsDiskEndsOnAWholeLineWithTheReason) {
  const QString trace = dir.filePath("trace.txt");
  QProcess program;
  Prepare(program);
  QProcessEnvironment env = program.processEnvironment();
  AddFailingCalls(env, FailingCalls{trace, {}, {}, "ENOSPC", 1000});
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(CORVANE_APP_PATH), {"registers", "--simulate", "--usb-trace", trace});
  const Ran run = Finish(program);
  EXPECT_EQ(run.status, 0) << run.err.toStdString();  // the run does not depend on its trace
  EXPECT_EQ(run.err.count(QStringLiteral("The USB trace \"%1\" stopped: No space left on device").arg(trace)), 1)
      << run.err.toStdString();
  const QByteArray written = ReadAll(trace);
  EXPECT_GT(written.size(), 500);
  EXPECT_LE(written.size(), 1000);
  EXPECT_TRUE(written.endsWith('\n')) << written.right(80).toStdString();
}

TEST_F(HeadlessFailure, ScriptsFromPipesRunEveryLine) {
  // More than a pipe holds, in the three line ends.
  QStringList lines;
  // The rows read registers 4 to 7 in turn. The number in the remark matches the script line, so
  // row 3000 can be looked for in the output.
  for (int i = 0; i < 3000; ++i) lines << QStringLiteral("%1,,XX   #row %2").arg(4 + i % 4).arg(i + 1);
  for (const char* end : {"\r\n", "\n", "\r"}) {
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toUtf8() + end;
    for (const char* path : {"-", "/dev/stdin"}) {
      // The second character tells the line ends that begin with CR apart: for a lone CR it is the
      // terminating zero.
      SCOPED_TRACE(std::string(path) + (end[0] == '\n' ? " LF" : end[1] ? " CR LF" : " CR"));
      QProcess program;
      // Prepare is not used here, as it would replace the pipe that the script is written to with
      // the null device.
      program.setProcessEnvironment(EnvironmentWithoutDisplay());
      program.start(QStringLiteral(CORVANE_APP_PATH), {"script", QString::fromLatin1(path), "--simulate"});
      ASSERT_TRUE(program.waitForStarted(10000));
      program.write(bytes);
      // Without closing the channel the program would not see the end of the script and would go
      // on waiting for more lines.
      program.closeWriteChannel();
      const Ran run = Finish(program);
      EXPECT_EQ(run.status, 0) << run.err.toStdString();
      EXPECT_TRUE(run.out.contains("\n3000  1 Reg: R:1  read ")) << run.out.right(300).toStdString();
      // Reads with an XX expectation have nothing to compare with, so all 3000 count as decoded
      // and none as passed or failed.
      EXPECT_TRUE(run.out.endsWith("reads: 0 passed, 0 failed, 3000 decoded\n")) << run.out.right(300).toStdString();
    }
  }
}

TEST_F(HeadlessFailure, ScriptOnANonBlockingStandardInputWaitsForItsLines) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);  // the child keeps only what it is given
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);  // as a parent may leave it
  const QString out = dir.filePath("out.txt");
  const int outFd = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t child = Spawn({"script", "-", "--simulate"}, fds[0], outFd, dir.filePath("err.txt"));
  ::close(fds[0]);
  ::close(outFd);
  // The script comes a second late: a program that took EAGAIN for an error has ended by then.
  const int early = ExitWithin(child, 1000);
  const QByteArray lines = "04,12\n04,,12\n";
  EXPECT_EQ(::write(fds[1], lines.constData(), static_cast<size_t>(lines.size())), lines.size());
  ::close(fds[1]);
  const int status = early >= 0 ? early : ExitWithin(child, 20000);
  EXPECT_EQ(status, 0) << ReadAll(dir.filePath("err.txt")).toStdString();
  EXPECT_TRUE(ReadAll(out).endsWith("reads: 1 passed, 0 failed, 0 decoded\n")) << ReadAll(out).toStdString();
}

// Names that are not UTF-8, as a shell passes them: the files opened and made are the
// ones typed, byte for byte.
TEST_F(HeadlessFailure, FileNamesThatAreNotUtf8AreTheFilesTyped) {
  const QByteArray folder = QFile::encodeName(dir.path()) + "/";
  const auto name = [&](const char* bytes) { return DecodeFileName(folder + bytes); };
  {
    const int fd = ::open((folder + "s\xff.txt").constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "04,,00\r\n", 8), 8);
    ::close(fd);
  }
  const struct {
    QStringList args;
    const char* made;  // the file the run makes
  } runs[] = {
      {{"collect", "--simulate", "--sim-virtual-time", "--samples", "9", "--out", name("x\xff.txt")}, "x\xff.txt"},
      {{"collect", "--simulate", "--sim-virtual-time", "--samples", "9", "--log", name("l\xfd.csv")}, "l\xfd.csv"},
      {{"script", name("s\xff.txt"), "--simulate", "--csv", name("c\xfe.csv")}, "c\xfe.csv"},
      {{"registers", "--simulate", "--usb-trace", name("t\xfc.txt")}, "t\xfc.txt"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.made);
    const pid_t child = Spawn(r.args, -1, -1, dir.filePath("err.txt"));
    EXPECT_EQ(ExitWithin(child, 30000), 0) << ReadAll(dir.filePath("err.txt")).toStdString();
    struct stat st {};
    EXPECT_EQ(::stat((folder + r.made).constData(), &st), 0) << "no file of exactly the name typed";
    EXPECT_GT(st.st_size, 0);
  }
  // Nothing was made under a name with the bytes replaced.
  QStringList others = QDir(dir.path()).entryList(QDir::Files);
  EXPECT_TRUE(others.filter(QChar(0xFFFD)).isEmpty()) << others.join(' ').toStdString();
  // The temporary folder's own clean-up goes by Qt's names: these go by their bytes.
  for (const char* made : {"s\xff.txt", "x\xff.txt", "l\xfd.csv", "c\xfe.csv", "t\xfc.txt"}) ::unlink((folder + made).constData());
}

TEST_F(HeadlessFailure, ScriptFromAFifoNobodyWritesIsRefusedAtOnce) {
  QProcess program;
  Prepare(program);
  // Opening a FIFO for reading normally blocks until a writer comes, and here none does.
  program.start(QStringLiteral(CORVANE_APP_PATH), {"script", fifo("script.fifo"), "--simulate"});
  const Ran run = Finish(program, 10000);  // a blocking open would still wait here
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.contains("nobody writes")) << run.err.toStdString();
  EXPECT_TRUE(run.out.isEmpty());
}

TEST_F(HeadlessFailure, BadCsvPathIsStatus2BeforeAnyRowRuns) {
  // The script would fail a read (status 1); the CSV path is found bad first.
  for (const QString& csv : {dir.filePath("missing/out.csv"), fifo("csv.fifo"), dir.path()}) {
    // The three paths fail in different ways: a folder that does not exist, a FIFO without a
    // reader, and a path that is itself a folder.
    SCOPED_TRACE(csv.toStdString());
    QProcess program;
    Prepare(program);
    program.start(QStringLiteral(CORVANE_APP_PATH), {"script", script({"04,,35"}), "--simulate", "--csv", csv});
    const Ran run = Finish(program, 10000);
    EXPECT_EQ(run.status, 2) << run.err.toStdString();
    // Empty standard output proves that no row was run or printed.
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(csv)) << run.err.toStdString();
  }
}

TEST_F(HeadlessFailure, RowsWhoseTransferFailedPrintFailAndExit1) {
  // Nobody answers at 8A: the writes and the read get status 0.
  QProcess program;
  Prepare(program);
  program.start(QStringLiteral(CORVANE_APP_PATH), {"script", script({"`A8A", "04,12", "04,,00", "`A88", "04,,00"}), "--simulate"});
  const Ran run = Finish(program);
  EXPECT_EQ(run.status, 1) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(
      "002  1 Reg: W:1  FAIL  write to register 04: expected reply status 03, got 00 (the device did not answer)\n"))
      << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("003  1 Reg: R:1  read 00  FAIL  read of register 04: expected reply status 01, got 00 "
                               "(the device did not answer)\n"))
      << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("005  1 Reg: R:1  read 00  pass\n"));
  EXPECT_TRUE(run.out.endsWith("reads: 1 passed, 1 failed, 0 decoded; rows whose transfer failed: 2\n")) << run.out.toStdString();
}

TEST_F(HeadlessFailure, EveryKindOfFailedTransferIsAFailLineAndStatus1) {
  const QString s = script({"04,12", "04,,12", "06,,XXXX"});
  const struct {
    const char* fault;
    const char* write;  // the write row's line ends so; empty: the write went through
    const char* read;
    const char* wildcard;
    const char* summary;  // a read that did not go through is failed, never passed or decoded
    const char* json;     // the same counts in the jsonl summary
  } faults[] = {
      {"no-answer", "FAIL  write to register 04: expected reply status 03, got 00 (the device did not answer)",
       "read 00  FAIL  read of register 04: expected reply status 01, got 00 (the device did not answer)",
       "read 0000  value 0  FAIL  read of register 06: expected reply status 02, got 00 (the device did not answer)",
       "reads: 0 passed, 2 failed, 0 decoded; rows whose transfer failed: 3", "\"decoded\":0,\"failed\":2,\"not_judged\":0,\"passed\":0,"},
      {"time-out", "FAIL  write to register 04: no reply (time-out)",
       "read nothing  FAIL  read of register 04: expected 1 byte of data, got 0 (time-out)",
       "read nothing  FAIL  read of register 06: expected 2 bytes of data, got 0 (time-out)",
       "reads: 0 passed, 2 failed, 0 decoded; rows whose transfer failed: 3", "\"decoded\":0,\"failed\":2,\"not_judged\":0,\"passed\":0,"},
      {"short=0", "FAIL  write to register 04: an empty reply", "read nothing  FAIL  read of register 04: expected 1 byte of data, got 0",
       "read nothing  FAIL  read of register 06: expected 2 bytes of data, got 0",
       "reads: 0 passed, 2 failed, 0 decoded; rows whose transfer failed: 3", "\"decoded\":0,\"failed\":2,\"not_judged\":0,\"passed\":0,"},
      {"short=2", "", "read 12  pass", "read FF  FAIL  read of register 06: expected 2 bytes of data, got 1",
       "reads: 1 passed, 1 failed, 0 decoded; rows whose transfer failed: 1", "\"decoded\":0,\"failed\":1,\"not_judged\":0,\"passed\":1,"},
      {"unplug=3", "", "read nothing  FAIL  read of register 04: expected 1 byte of data, got 0 (the board link is down)",
       "read nothing  FAIL  read of register 06: not sent, the board link is down",
       "reads: 0 passed, 2 failed, 0 decoded; rows whose transfer failed: 2", "\"decoded\":0,\"failed\":2,\"not_judged\":0,\"passed\":0,"},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.fault);
    QProcess program;
    Prepare(program);
    program.start(QStringLiteral(CORVANE_APP_PATH),
                  {"script", s, "--simulate", "--sim-virtual-time", "--sim-fault", QString::fromLatin1(f.fault)});
    const Ran run = Finish(program);
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    const QStringList lines = run.out.split('\n');
    ASSERT_GE(lines.size(), 4) << run.out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("001  1 Reg: W:1") + (*f.write ? QStringLiteral("  ") + QString::fromLatin1(f.write) : QString()));
    EXPECT_EQ(lines[1], QStringLiteral("002  1 Reg: R:1  ") + QString::fromLatin1(f.read));
    EXPECT_EQ(lines[2], QStringLiteral("003  1 Reg: R:2  ") + QString::fromLatin1(f.wildcard));
    EXPECT_EQ(lines[3], QString::fromLatin1(f.summary));

    QProcess json;
    Prepare(json);
    json.start(QStringLiteral(CORVANE_APP_PATH), {"script", s, "--simulate", "--sim-virtual-time", "--sim-fault",
                                                  QString::fromLatin1(f.fault), "--format", "jsonl"});
    const Ran jsonRun = Finish(json);
    EXPECT_EQ(jsonRun.status, 1) << jsonRun.err.toStdString();
    const QString summary = jsonRun.out.trimmed().section('\n', -1);
    EXPECT_TRUE(summary.startsWith("{\"summary\":") && summary.contains(QString::fromLatin1(f.json))) << summary.toStdString();
  }
}

TEST_F(HeadlessFailure, SummaryCountsSingleXRowsAndNamesWhatTheCsvHolds) {
  const QString csv = dir.filePath("loops.csv");
  QProcess program;
  Prepare(program);
  // Two rows over two passes make four reads: two with 1X, which are not judged, and two with XX,
  // which are decoded. Neither kind is a failure, so the status is 0.
  program.start(QStringLiteral(CORVANE_APP_PATH),
                {"script", script({"04,,1X", "04,,XX"}), "--simulate", "--loops", "2", "--csv", csv});
  const Ran run = Finish(program);
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("pass 1  001  1 Reg: R:1  read 00  not judged (single X)\n")) << run.out.toStdString();
  EXPECT_TRUE(run.out.endsWith("reads: 0 passed, 0 failed, 2 decoded, 2 not judged (single X); passes: 2; "
                               "the CSV holds the last pass\n"))
      << run.out.toStdString();
}

TEST_F(HeadlessFailure, CtrlCEndsALongDelayRow) {
  QProcess program;
  Prepare(program);
  program.start(QStringLiteral(CORVANE_APP_PATH), {"script", script({"04,,00", "`w30000", "05,,00"}), "--simulate"});
  ASSERT_TRUE(program.waitForStarted(10000));
  QByteArray out;
  const QDeadlineTimer deadline(20000);
  // The signal is sent after row 1 has been printed, so the program has started running rows and
  // the long delay is next.
  while (!out.contains("001  ") && !deadline.hasExpired() && program.state() == QProcess::Running) {
    program.waitForReadyRead(200);
    out += program.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("001  ")) << out.toStdString();
  ::kill(static_cast<pid_t>(program.processId()), SIGINT);
  // Far less than the 30 s of the delay: the delay waits in slices and hears Ctrl-C.
  const Ran run = Finish(program, 10000);
  EXPECT_EQ(run.status, 130) << run.err.toStdString();
  // Both parts of the output are searched, since Finish returns just what the loop above had not
  // read. Row 3 after the delay must not have run.
  EXPECT_FALSE((out + run.out.toLocal8Bit()).contains("003  "));
}

// A terminal for the program's standard input: what the test types into `master`.
struct Terminal {
  // The order matters: the slave side has to be granted and unlocked before it can be opened.
  // O_NOCTTY keeps the new terminal from becoming the test's own controlling terminal. If a step
  // fails, slave stays empty, which the test checks.
  Terminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) slave = QString::fromLocal8Bit(::ptsname(master));
  }
  // Closing the master hangs up the terminal, so the object has to outlive the program. The test
  // declares it before the QProcess, which is therefore destroyed first.
  ~Terminal() {
    if (master >= 0) ::close(master);
  }
  // ASSERT_EQ needs a function that returns void, and on failure it leaves this function, not the
  // test that called it.
  void type(const QByteArray& keys) const { ASSERT_EQ(::write(master, keys.constData(), keys.size()), keys.size()); }
  int master = -1;
  QString slave;
};

TEST_F(HeadlessFailure, PassEndedAtAKeyPressPauseIsStatus4) {
  // "`w" without a number waits for a key, while with a number, as in "`w20", it is a timed delay.
  const QString s = script({"04,,00", "`w", "05,,00"});
  const struct {
    const char* name;
    QByteArray keys;
    // The byte 04 is Ctrl-D. On an empty line the terminal turns it into end of input, which must
    // end the pass as "q" does.
    int status;
  } answers[] = {{"q", "q\n", 4}, {"end of input", "\x04", 4}, {"Enter", "\n", 0}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.name);
    Terminal terminal;
    ASSERT_FALSE(terminal.slave.isEmpty());
    terminal.type(a.keys);  // waits in the terminal until the pause reads it
    QProcess program;
    program.setProcessEnvironment(EnvironmentWithoutDisplay());
    program.setStandardInputFile(terminal.slave);
    program.start(QStringLiteral(CORVANE_APP_PATH), {"script", s, "--simulate"});
    const Ran run = Finish(program);
    EXPECT_EQ(run.status, a.status) << run.err.toStdString();
    // The pause message goes to standard error, so it does not mix with the rows on standard
    // output.
    EXPECT_TRUE(run.err.contains("Script Pause Line :2")) << run.err.toStdString();
    // Row 3 follows the pause, so it may appear only when Enter let the pass go on.
    EXPECT_EQ(run.out.contains("003  "), a.status == 0) << run.out.toStdString();
    // The summary is printed even when the pass ended early.
    EXPECT_TRUE(run.out.contains("reads: ")) << run.out.toStdString();
  }
}

}  // namespace
}  // namespace corvane::test
