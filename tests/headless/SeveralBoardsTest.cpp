// The subcommands with several simulated boards: --board picks one by path or serial
// number, a board that is not there is no board (status 3), and one board with no
// option given runs as it always has.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include "support/ChildProcess.h"

namespace corvane::test {
namespace {

// Runs the program with one or more simulated boards and checks which board it took, by exit
// status, output and the rows of a sample log. The `registers` cases show whether a board was
// found at all, and the `collect` case shows that the chosen board is the one named in each row. A
// status of -1 marks a run that crashed or did not finish.
struct BoardRun {
  int status = -1;
  QString out, err;
};

BoardRun RunProgram(const QStringList& args) {
  QProcess program;
  QProcessEnvironment env = EnvironmentWithoutDisplay();
  program.setProcessEnvironment(env);
  program.setStandardInputFile(QProcess::nullDevice());
  program.start(QStringLiteral(CORVANE_APP_PATH), args);
  BoardRun run;
  // A program still running after 30 s is killed as the QProcess is destroyed, and the run goes
  // back with status -1 and empty texts.
  if (!program.waitForFinished(30000)) return run;
  run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
  run.out = QString::fromLocal8Bit(program.readAllStandardOutput());
  run.err = QString::fromLocal8Bit(program.readAllStandardError());
  return run;
}

TEST(SeveralBoards, BoardOptionPicksTheSimulatedBoardOrFindsNone) {
  // A simulated board has a path such as sim-2 and a serial number such as SIM-2, so the cases
  // reach a board by either. Three boards without --board are no error either. A board that is not
  // there gives status 3 and a list of those that are.
  const struct {
    QStringList extra;
    int status;
    const char* err;  // part of standard error; empty: nothing on it
  } cases[] = {
      {{}, 0, ""},
      {{"--sim-boards", "3"}, 0, ""},
      {{"--sim-boards", "3", "--board", "sim-3"}, 0, ""},
      {{"--sim-boards", "3", "--board", "SIM-2"}, 0, ""},
      {{"--board", "sim-1"}, 0, ""},
      {{"--sim-boards", "3", "--board", "sim-4"}, 3, "Board sim-4 is not attached (attached: sim-1, sim-2, sim-3).\n"},
      {{"--board", "1-4.2"}, 3, "Board 1-4.2 is not attached (attached: sim-1).\n"},
      {{"--sim-unplugged", "--board", "sim-1"}, 3, "Board sim-1 is not attached (no board is attached).\n"},
      {{"--sim-unplugged"}, 3, "No board attached within the attach wait."},
  };
  for (const auto& c : cases) {
    const QStringList args = QStringList{QStringLiteral("registers"), QStringLiteral("--simulate")} + c.extra;
    SCOPED_TRACE(args.join(' ').toStdString());
    const BoardRun run = RunProgram(args);
    EXPECT_EQ(run.status, c.status) << run.err.toStdString();
    // An empty text cannot be searched for, so those cases check instead that no "No board"
    // message appeared.
    if (*c.err) EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.err))) << run.err.toStdString();
    else EXPECT_FALSE(run.err.contains(QStringLiteral("No board"))) << run.err.toStdString();
    // The line of register 0 must be there exactly when the status is 0, so a run that fails may
    // not print registers first.
    EXPECT_EQ(run.out.contains(QStringLiteral("R0 Opr")), c.status == 0);
  }
}

TEST(SeveralBoards, CollectLogsEverySampleWithItsBoardsPath) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("log.csv"));
  const BoardRun run = RunProgram({QStringLiteral("collect"), QStringLiteral("--simulate"), QStringLiteral("--sim-boards"),
                                   QStringLiteral("3"), QStringLiteral("--board"), QStringLiteral("sim-2"),
                                   QStringLiteral("--samples"), QStringLiteral("9"), QStringLiteral("--log"), log});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Trimming drops the last line end, so the split leaves no empty row behind it. Each row still
  // ends with a CR, trimmed off below before the fields are compared.
  const QList<QByteArray> rows = f.readAll().trimmed().split('\n');
  ASSERT_GE(rows.size(), 1 + 9);  // every sample of the collection, the first 11 too
  EXPECT_EQ(rows[0].trimmed(), "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board,utc,chip,serial");
  for (int r = 1; r < rows.size(); ++r) {
    const QList<QByteArray> fields = rows[r].trimmed().split(',');
    ASSERT_EQ(fields.size(), 14) << rows[r].toStdString();
    // Fields count from 0, so 10 is the board's path, 12 the chip and 13 the serial number. The
    // path and the serial number differ only in case, which shows that the two columns are not
    // swapped.
    EXPECT_EQ(fields[10], "sim-2");
    EXPECT_EQ(fields[12], "LXQ6540");
    EXPECT_EQ(fields[13], "SIM-2");
  }

  // The folder "no" does not exist, so the log cannot be created. That gives status 2, apart from
  // the 3 of a board that is not attached.
  const BoardRun refused = RunProgram({QStringLiteral("collect"), QStringLiteral("--simulate"), QStringLiteral("--samples"),
                                       QStringLiteral("9"), QStringLiteral("--log"), dir.filePath(QStringLiteral("no/log.csv"))});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.err.contains(QStringLiteral("Cannot log every sample"))) << refused.err.toStdString();
}

}  // namespace
}  // namespace corvane::test
