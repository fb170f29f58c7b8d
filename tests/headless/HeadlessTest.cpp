// The subcommands run as a user runs them from a terminal without a display: the real
// program as a process against its simulated board, exit statuses, printed lines and
// the files written.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "../script/ScriptRig.h"

namespace corvane::test {
namespace {

struct Outcome {
  int status = -1;
  QString out, err;
};

QProcessEnvironment NoDisplay() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  return env;
}

Outcome Program(const QStringList& args) {
  QProcess program;
  program.setProcessEnvironment(NoDisplay());
  program.setStandardInputFile(QProcess::nullDevice());
  program.start(QStringLiteral(CORVANE_APP_PATH), args);
  Outcome run;
  if (!program.waitForFinished(30000)) return run;
  run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(program.readAllStandardError());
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
      {{"script", script(kReadBack), "--simulate", "--address", "FF"}, 2, "", "--address"},
      {{"script", script(kReadBack), "--simulate", "--csv", "/dev/full"}, 2, "", "Cannot write /dev/full: No space left on device"},
      {{"script", script(kReadBack), "--simulate", "--loops", "2", "--csv", csv, "--append"}, 0, "pass 2  009", ""},
      {{"script", script({"04,,12", "`w", "04,,12"}), "--simulate"}, 1, "003  1 Reg: R:1  read 00  FAIL",
       "standard input is not a terminal: continuing"},
      {{"script", script(kReadBack), "--simulate", "--sim-unplugged"}, 3, "", "No board attached"},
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
  EXPECT_TRUE(run.out.contains("Example: corvane-als script checks.txt --simulate --csv results.csv"));
  EXPECT_TRUE(run.out.contains("Example: corvane-als registers --simulate --write 4=12"));
}

TEST_F(Headless, CtrlCEndsTheLoopAfterTheRowAndTheCsvHoldsWhatRan) {
  const QString csv = dir.filePath("stopped.csv");
  QProcess program;
  program.setProcessEnvironment(NoDisplay());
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
  };
  for (const auto& r : runs) {
    const Outcome run = Program(r.args);
    EXPECT_EQ(run.status, 2) << r.args.join(' ').toStdString() << "\n" << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(r.err))) << run.err.toStdString();
  }
  EXPECT_EQ(Program({"collect", "--simulate", "--sim-unplugged", "--samples", "20"}).status, 3);
}

}  // namespace
}  // namespace corvane::test
