// The subcommands run as a user runs them from a terminal without a display: the real
// program as a process against its simulated board, exit statuses, printed lines and
// the files written.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <string>
#include <vector>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../script/ScriptRig.h"
#include "support/ChildProcess.h"
#include "support/FailingCalls/FailingCalls.h"

namespace corvane::test {
namespace {

struct Outcome {
  int status = -1;
  QString out, err;
};

Outcome Program(const QStringList& args, const QProcessEnvironment& env = EnvironmentWithoutDisplay()) {
  QProcess program;
  program.setProcessEnvironment(env);
  program.setStandardInputFile(QProcess::nullDevice());
  program.start(QStringLiteral(CORVANE_APP_PATH), args);
  Outcome run;
  if (!program.waitForFinished(30000)) return run;
  run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(program.readAllStandardError());
  return run;
}

// A run started now and finished later, so several runs can go at once.
class Started {
 public:
  explicit Started(const QStringList& args) {
    program_.setProcessEnvironment(EnvironmentWithoutDisplay());
    program_.setStandardInputFile(QProcess::nullDevice());
    program_.start(QStringLiteral(CORVANE_APP_PATH), args);
  }
  Outcome finish() {
    Outcome run;
    if (!program_.waitForFinished(30000)) return run;
    run.status = program_.exitStatus() == QProcess::NormalExit ? program_.exitCode() : -1;
    run.out = QString::fromLocal8Bit(program_.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(program_.readAllStandardError());
    return run;
  }

 private:
  QProcess program_;
};

// A run on a terminal of its own (a pseudo-terminal holding standard input, output and
// error): once `prompt` shows, `answer` is typed. What the terminal showed, and the status.
struct TerminalOutcome {
  int status = -1;
  QByteArray seen;
};

TerminalOutcome OnTerminal(const QStringList& args, const QByteArray& prompt, const QByteArray& answer) {
  // Everything the child needs is made before the fork.
  ExecVectors exec(CORVANE_APP_PATH, args);

  TerminalOutcome run;
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return run;
  if (child == 0) {
    ::execve(exec.argv[0], exec.argv.data(), exec.envp.data());
    ::_exit(127);
  }
  bool answered = false;
  const QDeadlineTimer deadline(20000);
  while (!deadline.hasExpired()) {
    pollfd wait{terminal, POLLIN, 0};
    if (::poll(&wait, 1, 100) <= 0) continue;
    char chunk[512];
    const ssize_t n = ::read(terminal, chunk, sizeof chunk);
    if (n <= 0) break;  // the program has ended and the terminal is gone
    run.seen.append(chunk, static_cast<qsizetype>(n));
    if (!answered && run.seen.contains(prompt)) {
      answered = ::write(terminal, answer.constData(), static_cast<std::size_t>(answer.size())) == answer.size();
    }
  }
  if (deadline.hasExpired()) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(terminal);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes registers 4 to 7 of the chip at 0x88 and reads them back; one read is a wildcard.
const QStringList kReadBack = {"`A88",   "04,12 #low threshold", "05,34", "06,56", "07,78",
                               "04,,12", "05,,34",               "06,,XXXX", "07,,78"};

class Headless : public ::testing::Test {
 protected:
  // Each script its own file.
  QString script(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& l : lines) bytes += l.toUtf8() + "\r\n";
    const QString path = dir.filePath(QStringLiteral("script%1.txt").arg(++scripts));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QTemporaryDir dir;
  int scripts = 0;
};

TEST_F(Headless, ScriptPassesAndItsCsvIsTheFormsExport) {
  const QString csv = dir.filePath("out.csv");
  const Outcome run = Program({"script", script(kReadBack), "--simulate", "--csv", csv});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains("006  1 Reg: R:1  read 12  pass\n")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("008  1 Reg: R:2  read 5678  value 30806\n"));
  EXPECT_TRUE(run.out.endsWith("reads: 3 passed, 0 failed, 1 decoded\n"));

  // The same script run by the engine in the form's place, and its "Write to Disk".
  ScriptRig form;
  form.load(kReadBack);
  form.engine.cmdExecAll();
  const QString formCsv = dir.filePath("form.csv");
  ASSERT_TRUE(form.engine.cmdStartRec(formCsv, false).ok);
  EXPECT_EQ(ReadAll(csv), ReadAll(formCsv));
  EXPECT_TRUE(ReadAll(csv).contains("008,88,06,,XXXX,5678,1 Reg: R:2,,  30806\r\n"));
}

TEST_F(Headless, ScriptStatusesAndErrors) {
  QStringList wrong = kReadBack;
  wrong[6] = "05,,35";
  const QString csv = dir.filePath("twice.csv");
  const struct {
    QStringList args;
    int status;
    const char* out;
    const char* err;
  } runs[] = {
      {{"script", script(wrong), "--simulate"}, 1, "007  1 Reg: R:1  read 34  FAIL  register 05: expected 35, got 34\n", ""},
      {{"script", script(wrong), "--simulate", "--abort-on-fail"}, 1, "reads: 1 passed, 1 failed, 0 decoded", ""},
      {{"script", dir.filePath("missing.txt"), "--simulate"}, 2, "", "Cannot read the script"},
      {{"script", script(kReadBack), "--simulate", "--loops", "0"}, 2, "", "--loops"},
      {{"script", script(kReadBack), "--simulate", "--append"}, 2, "", "--append needs --csv"},
      {{"script", script(kReadBack), "--simulate", "--csv", ""}, 2, "", "--csv needs a file name."},
      {{"script", script(kReadBack), "--simulate", "--address", "FF"}, 2, "", "--address"},
      {{"script", script(kReadBack), "--simulate", "--csv", "/dev/full"}, 2, "", "Cannot write /dev/full: No space left on device"},
      {{"script", script(kReadBack), "--simulate", "--loops", "2", "--csv", csv, "--append"}, 0, "pass 2  009", ""},
      {{"script", script({"04,,12", "`w", "04,,12"}), "--simulate"}, 1, "003  1 Reg: R:1  read 00  FAIL",
       "standard input is not a terminal: continuing"},
      // A one-row script still counts its passes.
      {{"script", script({"04,,00"}), "--simulate", "--loops", "3"}, 0,
       "pass 3  001  1 Reg: R:1  read 00  pass\nreads: 3 passed, 0 failed, 0 decoded; passes: 3\n", ""},
  };
  for (const auto& r : runs) {
    const Outcome run = Program(r.args);
    EXPECT_EQ(run.status, r.status) << r.args.join(' ').toStdString() << "\n" << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QString::fromUtf8(r.out))) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.err))) << run.err.toStdString();
  }
  // Two passes appended to one file: the table once, as the last pass left it.
  EXPECT_EQ(ReadAll(csv).count("END\r\n"), 1);
  EXPECT_EQ(ReadAll(csv).count("Line,I2C Adr"), 1);
}

TEST_F(Headless, RegistersWrittenThenReadWithTheirFields) {
  const Outcome run = Program({"registers", "--simulate", "--write", "4=12", "--write", "R1=a5"});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 9) << run.out.toStdString();
  EXPECT_EQ(lines[1], "R1 Con    A5  IrScheme=1 Modulation=0 DriveCurrent=2 Resolution=1 Range=1");
  EXPECT_EQ(lines[4], "R4 ILLSB  12  LowThresholdLow=18");
  EXPECT_TRUE(lines[8].startsWith("R8 RSVD"));

  EXPECT_EQ(Program({"registers", "--simulate", "--write", "2=00"}).status, 2);
  EXPECT_EQ(Program({"registers", "--simulate", "--write", "9=00"}).status, 2);
  EXPECT_EQ(Program({"registers", "--simulate", "--address", "8A"}).status, 1);  // nobody answers there
}

TEST_F(Headless, HelpListsTheSubcommands) {
  const Outcome run = Program({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.out.contains("Example: corvane-als script examples/register-check.txt --simulate --csv results.csv"));
  EXPECT_TRUE(run.out.contains("SCRIPT FORMAT"));
  EXPECT_TRUE(run.out.contains("Example: corvane-als registers --simulate --write 4=12"));
}

// A key-press pause asked on a terminal: Enter goes on, "q" or "Q" ends the pass there.
TEST_F(Headless, PauseOnATerminalGoesOnWithEnterAndEndsWithQ) {
  const QString pausing = script({"04,,00", "`w", "05,,00"});
  const struct {
    const char* answer;
    int status;
    bool rowAfterThePause;
  } cases[] = {{"\n", 0, true}, {"q\n", 4, false}, {"Q\n", 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const TerminalOutcome run = OnTerminal({"script", pausing, "--simulate"}, "q aborts]", c.answer);
    EXPECT_EQ(run.status, c.status) << run.seen.toStdString();
    EXPECT_TRUE(run.seen.contains("Script Pause Line :2")) << run.seen.toStdString();
    EXPECT_TRUE(run.seen.contains("001  1 Reg: R:1  read 00  pass"));
    EXPECT_EQ(run.seen.contains("003  1 Reg: R:1  read 00  pass"), c.rowAfterThePause) << run.seen.toStdString();
  }
}

// --usb-trace works for a subcommand too: every call of the run is on the file.
TEST_F(Headless, SubcommandTracesItsUsbCalls) {
  const QString trace = dir.filePath("trace.txt");
  const Outcome run = Program({"registers", "--simulate", "--usb-trace", trace});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  const QByteArray lines = ReadAll(trace);
  EXPECT_TRUE(lines.contains(" Init status=0 vendor=0xC0A1 product=0x2005 driver=")) << lines.toStdString();
  EXPECT_TRUE(lines.contains(" Attach device="));
  EXPECT_TRUE(lines.contains(" GetDeviceInfo status=0 device="));
  for (int reg = 0; reg <= 8; ++reg)
    EXPECT_TRUE(lines.contains(QByteArray(" OUT pipe=2 len=3 status=0 moved=3 data=01 89 0") + QByteArray::number(reg) + '\n'))
        << reg;
  EXPECT_EQ(lines.count(" IN pipe=130 len=6 status=0 moved=6 data=01 "), 9);
  EXPECT_TRUE(lines.contains(" Uninit status=0 driver="));
}

TEST_F(Headless, CtrlCEndsTheLoopAfterTheRowAndTheCsvHoldsWhatRan) {
  const QString csv = dir.filePath("stopped.csv");
  QProcess program;
  program.setProcessEnvironment(EnvironmentWithoutDisplay());
  program.setStandardInputFile(QProcess::nullDevice());
  program.start(QStringLiteral(CORVANE_APP_PATH),
                {"script", script({"04,,00", "`w20", "05,,00"}), "--simulate", "--loops", "100000", "--csv", csv});
  ASSERT_TRUE(program.waitForStarted(10000));
  QByteArray out;
  const QDeadlineTimer deadline(20000);
  while (!out.contains("pass 2  001") && !deadline.hasExpired() && program.state() == QProcess::Running) {
    program.waitForReadyRead(200);
    out += program.readAllStandardOutput();
  }
  ASSERT_TRUE(out.contains("pass 2  001")) << out.toStdString();
  ::kill(static_cast<pid_t>(program.processId()), SIGINT);
  ASSERT_TRUE(program.waitForFinished(20000));
  out += program.readAllStandardOutput();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 130);
  EXPECT_TRUE(out.contains("reads: ")) << out.toStdString();
  EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardError()).contains("Interrupted"));
  const QByteArray written = ReadAll(csv);
  EXPECT_TRUE(written.startsWith("Line,I2C Adr")) << written.toStdString();
  EXPECT_TRUE(written.endsWith("END\r\n"));
  EXPECT_TRUE(written.contains("001,88,04,,00,")) << written.toStdString();
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

TEST_F(Headless, CollectWritesOneBlockOfTheSamplesAsked) {
  const QString data = dir.filePath("data.txt");
  const Outcome run = Program({"collect", "--simulate", "--samples", "100", "--operation", "ALS Cont.", "--out", data});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  const QList<QByteArray> lines = ReadAll(data).split('\n');
  ASSERT_EQ(lines.size(), 1 + 100 + 1 + 1) << ReadAll(data).toStdString();
  EXPECT_TRUE(lines[0].startsWith("Collect Reg0:&hA0 :Reg1 &h")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith(", Qty 100\r"));
  EXPECT_TRUE(lines[1].startsWith(" 0,"));
  EXPECT_TRUE(lines[100].startsWith(" 99,"));
  EXPECT_EQ(lines[101], "END\r");

  // Appended, and to standard output: the same block format.
  ASSERT_EQ(Program({"collect", "--simulate", "--samples", "9", "--operation", "als", "--out", data, "--append"}).status, 0);
  EXPECT_EQ(ReadAll(data).count("END\r\n"), 2);
  const Outcome toStdout = Program({"collect", "--simulate", "--samples", "9", "--operation", "ir", "--bits", "16",
                                    "--range", "64000", "--scheme", "1", "--interval", "20"});
  EXPECT_EQ(toStdout.status, 0) << toStdout.err.toStdString();
  EXPECT_TRUE(toStdout.out.startsWith("Collect Reg0:&hC0 :Reg1 &hC3,Interval 20, ")) << toStdout.out.toStdString();
  EXPECT_TRUE(toStdout.out.contains(", Qty 9\r\n"));
  EXPECT_TRUE(toStdout.out.endsWith("END\r\n"));
}

TEST_F(Headless, CollectRefusesWhatThePanelCannotDo) {
  const QString same = dir.filePath("s.txt");
  const QString existing = dir.filePath("k.txt");
  const QString link = dir.filePath("k-link.txt");
  QFile(existing).open(QIODevice::WriteOnly);
  QFile::link(existing, link);
  const struct {
    QStringList args;
    const char* err;
  } runs[] = {
      {{"collect", "--simulate", "--samples", "8"}, "--samples"},
      {{"collect", "--simulate", "--samples", "1000"}, "--samples"},
      {{"collect", "--simulate"}, "--samples"},
      {{"collect", "--simulate", "--samples", "20", "--range", "2000"}, "--range"},
      {{"collect", "--simulate", "--samples", "20", "--operation", "dim"}, "--operation"},
      {{"collect", "--simulate", "--chip", "LXQ6549", "--samples", "20", "--scheme", "1"}, "offers no \"Scheme1\""},
      {{"collect", "--simulate", "--samples", "20", "--out", "/dev/full"}, "/dev/full"},
      {{"collect", "--simulate", "--samples", "20", "--interval", "0"}, "--interval"},
      {{"collect", "--simulate", "--samples", "20", "--append"}, "--append needs --out"},
      {{"collect", "--simulate", "--samples", "20", "--interval", "60000"}, "(milliseconds, 1 to 32767)"},
      {{"collect", "--simulate", "--samples", "20", "--interval", "32768"}, "(milliseconds, 1 to 32767)"},
      {{"collect", "--simulate", "--samples", "20", "--interval", "-1"}, "(milliseconds, 1 to 32767)"},
      {{"collect", "--simulate", "--duration", "10s"}, "--duration needs --log or --format"},
      {{"collect", "--simulate", "--samples", "20", "--out", ""}, "--out needs a file name."},
      {{"collect", "--simulate", "--samples", "20", "--out", "--append"}, "--out needs a file name, not the option \"--append\"."},
      {{"collect", "--simulate", "--samples", "20", "--out", same, "--log", same}, "--log names the same file as --out"},
      {{"collect", "--simulate", "--samples", "20", "--out", existing, "--log", link}, "--log names the same file as --out"},
      {{"collect", "--simulate", "--samples", "20", "--out", "/dev/null", "--log", "/dev/null", "--interval", "x"},
       "--interval"},  // a device takes any number of writers
  };
  for (const auto& r : runs) {
    const Outcome run = Program(r.args);
    EXPECT_EQ(run.status, 2) << r.args.join(' ').toStdString() << "\n" << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.err))) << run.err.toStdString();
  }
}

// Without a board every subcommand waits out the attach wait, then gives status 3. How
// long the wait is is not the point here: the simulated board's virtual clock passes it.
TEST_F(Headless, NoBoardIsStatus3ForEverySubcommand) {
  Started scriptRun({"script", script(kReadBack), "--simulate", "--sim-unplugged", "--sim-virtual-time"});
  Started collectRun({"collect", "--simulate", "--sim-unplugged", "--sim-virtual-time", "--samples", "20"});
  Started registersRun({"registers", "--simulate", "--sim-unplugged", "--sim-virtual-time"});
  for (Started* started : {&scriptRun, &collectRun, &registersRun}) {
    const Outcome run = started->finish();
    EXPECT_EQ(run.status, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("No board attached within the attach wait.")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  }
}

// A USB library that cannot start (the system refuses it the kernel's device notices) is
// said as such at once, never as a missing board nor as an empty list, and is a failure.
TEST_F(Headless, UsbLibraryThatCannotStartIsAFailureSaidAsSuch) {
  QProcessEnvironment noNotices = EnvironmentWithoutDisplay();
  AddRefusedDeviceNotices(noNotices, QStringLiteral("EACCES"));
  const struct {
    QStringList args;
    int status;
    const char* err;
  } runs[] = {
      {{"--list-boards"}, 1, "The USB library could not be started, so no board can be listed."},
      {{"registers"}, 3, "The USB library could not be started (USB status 0x"},
      {{"collect", "--samples", "9"}, 3, "The USB library could not be started (USB status 0x"},
      {{"script", script(kReadBack)}, 3, "The USB library could not be started (USB status 0x"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.args.join(' ').toStdString());
    const QDeadlineTimer deadline(1500);  // no wait for a board that cannot come (2 s)
    const Outcome run = Program(r.args, noNotices);
    EXPECT_FALSE(deadline.hasExpired());
    EXPECT_EQ(run.status, r.status) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromLatin1(r.err))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("failing-calls: socket")) << "the fault was met";
    EXPECT_FALSE(run.err.contains("No board attached")) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("No board attached")) << run.out.toStdString();
  }
}

// Short operation names are taken in any case, like the captions.
TEST_F(Headless, CollectTakesShortOperationNamesInCapitals) {
  const Outcome run = Program({"collect", "--simulate", "--samples", "9", "--operation", "ALS"});
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.startsWith("Collect Reg0:&hA0 ")) << run.out.toStdString();
  EXPECT_TRUE(run.out.endsWith("END\r\n"));
}

// Ctrl-C during a collection ends it with status 130. The trace shows when the
// collection's reads have begun (the program reads the sensor pipe for nothing else).
TEST_F(Headless, CtrlCDuringACollectionEndsItWithStatus130) {
  const QString trace = dir.filePath("collect-trace.txt");
  QProcess program;
  program.setProcessEnvironment(EnvironmentWithoutDisplay());
  program.setStandardInputFile(QProcess::nullDevice());
  program.start(QStringLiteral(CORVANE_APP_PATH),
                {"collect", "--simulate", "--samples", "999", "--interval", "20", "--usb-trace", trace});
  ASSERT_TRUE(program.waitForStarted(10000));
  const QDeadlineTimer deadline(20000);
  while (ReadAll(trace).count(" IN pipe=130 ") < 20 && !deadline.hasExpired() && program.state() == QProcess::Running)
    program.waitForFinished(20);
  ASSERT_GE(ReadAll(trace).count(" IN pipe=130 "), 20) << ReadAll(trace).toStdString();
  ::kill(static_cast<pid_t>(program.processId()), SIGINT);
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 130) << program.readAllStandardError().toStdString();
}

// Failing transfers of the simulated board, each run on its virtual clock so a time-out
// costs no real second: the measurement block keeps its lines (the zeros a failed read
// gives), standard error counts the failed reads of the block, and the status says 1.
TEST_F(Headless, CollectCountsFailedReadsAndExitsOne) {
  const struct {
    const char* name;
    QStringList faults;
    int samples;
    int status;
    const char* err;         // on standard error ("" where nothing is said)
    bool zeros;              // every sample line of the block is " j, 0"
  } runs[] = {
      {"slower than the time-out", {"--sim-latency", "1001"}, 9, 1, "9 of 9 reads failed", true},
      {"no latency", {"--sim-latency", "0"}, 9, 0, "", false},
      {"the chip does not answer", {"--sim-fault", "no-answer"}, 20, 1, "20 of 20 reads failed", true},
      {"replies withheld", {"--sim-fault", "time-out"}, 20, 1, "20 of 20 reads failed", true},
      {"replies cut to 2 bytes", {"--sim-fault", "short=2"}, 20, 1, "20 of 20 reads failed", false},
      {"replies cut to nothing", {"--sim-fault", "short=0"}, 20, 1, "20 of 20 reads failed", true},
      // The data word's reply is 3 bytes: only the interrupt pin's longer reply is cut.
      {"replies cut to 3 bytes", {"--sim-fault", "short=3"}, 20, 0, "", false},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    const QString data = dir.filePath(QStringLiteral("fault%1.txt").arg(++scripts));
    const QByteArray old = "an older block\r\nEND\r\n";
    {
      QFile f(data);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(old);
    }
    const Outcome run = Program(QStringList{"collect", "--simulate", "--sim-virtual-time", "--samples",
                                            QString::number(r.samples), "--out", data} + r.faults);
    EXPECT_EQ(run.status, r.status) << run.err.toStdString();
    if (*r.err) {
      EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.err))) << run.err.toStdString();
      // A file is kept for its readings: a block with a failed read leaves it as it was.
      EXPECT_TRUE(run.err.contains("the block was not written, and " + data + " stays as it was.")) << run.err.toStdString();
      EXPECT_EQ(ReadAll(data), old);
    } else {
      EXPECT_FALSE(run.err.contains("failed")) << run.err.toStdString();
    }
    // The block as "Write to Disk" writes it, failed or not, on standard output.
    const Outcome shown = Program(QStringList{"collect", "--simulate", "--sim-virtual-time", "--samples",
                                              QString::number(r.samples)} + r.faults);
    EXPECT_EQ(shown.status, r.status) << shown.err.toStdString();
    if (r.status == 0) {
      EXPECT_TRUE(ReadAll(data).contains(", Qty " + QByteArray::number(r.samples) + "\r\n")) << ReadAll(data).toStdString();
    }
    // A long run (every sample to the log, or as rows on standard output): the same
    // status and count.
    const QStringList longRuns[] = {{"--log", dir.filePath(QStringLiteral("fault%1.csv").arg(scripts))},
                                    {"--format", "jsonl"}};
    for (const QStringList& longRun : longRuns) {
      const Outcome logged = Program(QStringList{"collect", "--simulate", "--sim-virtual-time", "--samples",
                                                 QString::number(r.samples)} + longRun + r.faults);
      EXPECT_EQ(logged.status, r.status) << longRun.join(' ').toStdString() << logged.err.toStdString();
      EXPECT_EQ(logged.err.contains(QString::fromUtf8(*r.err ? r.err : "reads failed")), *r.err != 0)
          << logged.err.toStdString();
    }
    const QList<QByteArray> lines = shown.out.toUtf8().split('\n');
    ASSERT_EQ(lines.size(), r.samples + 3) << shown.out.toStdString();
    EXPECT_TRUE(lines[0].endsWith(", Qty " + QByteArray::number(r.samples) + "\r"));
    EXPECT_EQ(lines[static_cast<qsizetype>(r.samples) + 1], "END\r");
    int zeros = 0;
    for (int j = 0; j < r.samples; ++j) zeros += lines[j + 1] == " " + QByteArray::number(j) + ", 0\r";
    EXPECT_EQ(zeros, r.zeros ? r.samples : 0);
  }

  // To standard output: the same block, the count on standard error.
  const Outcome toStdout = Program({"collect", "--simulate", "--sim-virtual-time", "--sim-fault", "no-answer", "--samples", "9"});
  EXPECT_EQ(toStdout.status, 1);
  EXPECT_TRUE(toStdout.out.contains(", Qty 9\r\n 0, 0\r\n")) << toStdout.out.toStdString();
  EXPECT_TRUE(toStdout.out.endsWith("END\r\n"));
  EXPECT_TRUE(toStdout.err.contains("9 of 9 reads failed")) << toStdout.err.toStdString();
  EXPECT_FALSE(toStdout.out.contains("failed"));
}

// The board pulled out during the run: the samples before it make the block, the run
// says where it ended and exits 1; pulled out before a block's worth, nothing is written.
TEST_F(Headless, CollectEndedByADetachWritesWhatCameBefore) {
  const QString data = dir.filePath("detach.txt");
  const Outcome run = Program({"collect", "--simulate", "--sim-virtual-time", "--sim-fault", "unplug=200", "--samples",
                               "100", "--out", data});
  EXPECT_EQ(run.status, 1) << run.err.toStdString();
  const QRegularExpressionMatch ended =
      QRegularExpression(QStringLiteral("The collection ended after (\\d+) of 100 samples")).match(run.err);
  ASSERT_TRUE(ended.hasMatch()) << run.err.toStdString();
  const int kept = ended.captured(1).toInt();
  EXPECT_GE(kept, 9);
  EXPECT_LT(kept, 100);
  EXPECT_FALSE(run.err.contains("reads failed")) << run.err.toStdString();  // the failed pass is not kept
  EXPECT_TRUE(run.out.contains(QStringLiteral("%1 samples written").arg(kept)));
  const QByteArray written = ReadAll(data);
  EXPECT_TRUE(written.contains(", Qty " + QByteArray::number(kept) + "\r\n")) << written.toStdString();
  EXPECT_TRUE(written.endsWith("END\r\n"));

  // Gone while the panel is set up: the run ends at once with the board's one message,
  // and a file that was there stays byte for byte.
  const QString kept2 = dir.filePath("k.txt");
  {
    QFile f(kept2);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kept\r\n");
  }
  const Outcome setUp = Program({"collect", "--simulate", "--sim-fault", "unplug=3", "--samples", "20", "--out", kept2});
  EXPECT_EQ(setUp.status, 1) << setUp.err.toStdString();
  EXPECT_EQ(setUp.err.count("Device has been disconnected") + setUp.err.count("USB is not Connected"), 1)
      << setUp.err.toStdString();
  EXPECT_TRUE(setUp.err.contains("The board went away while the collection was set up")) << setUp.err.toStdString();
  EXPECT_EQ(ReadAll(kept2), QByteArray("kept\r\n"));

  const QString early = dir.filePath("early.txt");
  const Outcome tooSoon = Program({"collect", "--simulate", "--sim-virtual-time", "--sim-fault", "unplug=50", "--samples",
                                   "100", "--out", early});
  EXPECT_EQ(tooSoon.status, 1);
  EXPECT_TRUE(tooSoon.err.contains("Nothing written")) << tooSoon.err.toStdString();
  EXPECT_FALSE(QFile::exists(early));
}

// Every option is applied after the operation's reset, the one a collection's start
// makes on a powered-down chip included, and is in the block's header as asked.
TEST_F(Headless, CollectKeepsTheIntervalAndChoicesAsAsked) {
  const struct {
    QStringList options;
    int status;
    const char* header;  // the start of the block, or of standard error
  } runs[] = {
      {{"--interval", "100"}, 0, "Collect Reg0:&hA0 :Reg1 &h44,Interval 100, "},
      {{"--interval", "32767"}, 0, "Collect Reg0:&hA0 :Reg1 &h44,Interval 32767, "},  // the longest
      {{"--interval", "1"}, 0, "Collect Reg0:&hA0 :Reg1 &h44,Interval 1, "},
      {{"--interval", "100", "--bits", "16"}, 0, "Collect Reg0:&hA0 :Reg1 &h40,Interval 100, "},
      {{"--bits", "16"}, 0, "Collect Reg0:&hA0 :Reg1 &h40,Interval 118, "},
      {{"--range", "16000"}, 0, "Collect Reg0:&hA0 :Reg1 &h46,Interval 8, "},
      {{"--operation", "off"}, 2, "A collection does not run powered down"},
  };
  for (const auto& r : runs) {
    const Outcome run = Program(QStringList{"collect", "--simulate", "--sim-virtual-time", "--samples", "9"} + r.options);
    EXPECT_EQ(run.status, r.status) << r.options.join(' ').toStdString() << "\n" << run.err.toStdString();
    const QString& shown = r.status == 0 ? run.out : run.err;
    EXPECT_TRUE(shown.startsWith(QString::fromUtf8(r.header)) || shown.contains(QString::fromUtf8(r.header)))
        << r.options.join(' ').toStdString() << "\n" << shown.toStdString();
  }
}

// Ctrl-C ends the run as "Stop" does: what was collected is written when it makes a
// block, else the run says why; the status is 130 either way. The interrupt is sent once
// the USB trace shows the run has got that far, so no timing is guessed.
TEST_F(Headless, CollectInterruptedWritesWhatWasCollected) {
  const auto interruptAfterReads = [&](const QStringList& options, int reads, Outcome& run) {
    const QString trace = dir.filePath(QStringLiteral("trace%1.txt").arg(++scripts));
    QProcess program;
    program.setProcessEnvironment(EnvironmentWithoutDisplay());
    program.setStandardInputFile(QProcess::nullDevice());
    program.start(QStringLiteral(CORVANE_APP_PATH),
                  QStringList{"collect", "--simulate", "--samples", "999", "--usb-trace", trace} + options);
    ASSERT_TRUE(program.waitForStarted());
    QDeadlineTimer limit(20000);
    while (ReadAll(trace).count("IN pipe=130 len=3 ") < reads && !limit.hasExpired()) program.waitForFinished(20);
    ASSERT_EQ(program.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(program.processId()), SIGINT);
    ASSERT_TRUE(program.waitForFinished(20000));
    run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(program.readAllStandardError());
  };

  const QString data = dir.filePath("interrupted.txt");
  Outcome run;
  interruptAfterReads({"--interval", "20", "--out", data}, 40, run);
  EXPECT_EQ(run.status, 130) << run.err.toStdString();
  const QRegularExpressionMatch ended =
      QRegularExpression(QStringLiteral("The collection was interrupted after (\\d+) of 999 samples")).match(run.err);
  ASSERT_TRUE(ended.hasMatch()) << run.err.toStdString();
  const int kept = ended.captured(1).toInt();
  EXPECT_GE(kept, 9);
  EXPECT_TRUE(run.out.contains(QStringLiteral("%1 samples written to").arg(kept))) << run.out.toStdString();
  const QByteArray written = ReadAll(data);
  EXPECT_TRUE(written.contains(", Qty " + QByteArray::number(kept) + "\r\n")) << written.toStdString();
  EXPECT_TRUE(written.endsWith("END\r\n"));
  EXPECT_EQ(written.count("\r\n"), kept + 2);

  // Half a second a sample: interrupted at the first, long before a block's worth.
  const QString early = dir.filePath("early.txt");
  Outcome tooSoon;
  interruptAfterReads({"--interval", "500", "--out", early}, 1, tooSoon);
  EXPECT_EQ(tooSoon.status, 130);
  EXPECT_TRUE(tooSoon.err.contains("Nothing written: a block needs at least 9 samples")) << tooSoon.err.toStdString();
  EXPECT_FALSE(QFile::exists(early));
}

}  // namespace
}  // namespace corvane::test
