// Long runs from the terminal: collect with the sample log, rows on standard output,
// a duration, the statistics at the end; a run killed outright leaves a log whose rows
// all parse up to the last half second; Ctrl-C closes it whole with status 130.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <memory>
#include <vector>

#include <signal.h>
#include "support/ChildProcess.h"
#include "support/FailingCalls/FailingCalls.h"

namespace corvane::test {
namespace {

using Outcome = ProgramOutcome;

Outcome RunProgram(const QStringList& args, const FailingCalls& faults = {}) {
  QProcessEnvironment env = EnvironmentWithoutDisplay();
  if (!faults.path.isEmpty()) AddFailingCalls(env, faults);
  return RunWithoutDisplay(QStringLiteral(CORVANE_APP_PATH), args, env);
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray kHeader = "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board,utc,chip,serial";

// The whole rows of a log (a row cut by a kill at the very end is left out and
// counted in `cut`), each split into its fields; every whole row must have them all.
QList<QList<QByteArray>> Rows(const QByteArray& bytes, int* cut = nullptr) {
  QList<QByteArray> lines = bytes.split('\n');
  const bool partial = !lines.last().isEmpty();
  if (cut) *cut = partial ? 1 : 0;
  lines.removeLast();
  QList<QList<QByteArray>> rows;
  for (QByteArray line : lines) {
    EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
    line.chop(1);
    rows << line.split(',');
  }
  return rows;
}

class LongRun : public ::testing::Test {
 protected:
  QTemporaryDir dir;
};

// 5000 samples with only --log: no block limit, 5000 rows in order, the statistics on
// standard error, nothing on standard output. The block keeps its limit.
TEST_F(LongRun, LogHasEverySampleWithoutTheBlockLimit) {
  const QString log = dir.filePath(QStringLiteral("run.csv"));
  const Outcome run = RunProgram({"collect", "--simulate", "--sim-virtual-time", "--sim-vary", "--samples", "5000", "--log", log});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
  EXPECT_TRUE(run.err.contains("Statistics of 5000 samples: 4989 readings (0 over-range, 11 warm-up, 0 settling, 0 resumed, "
                              "0 failed); value (lux): mean "))
      << run.err.toStdString();
  EXPECT_TRUE(run.err.contains("Raw count: mean ")) << run.err.toStdString();
  const auto rows = Rows(ReadAll(log));
  ASSERT_EQ(rows.size(), 1 + 5000);
  EXPECT_EQ(rows[0].join(','), kHeader);
  double previous = -1;
  for (int i = 1; i <= 5000; ++i) {
    ASSERT_EQ(rows[i].size(), 14);
    EXPECT_EQ(rows[i][0].toInt(), i - 1);
    ASSERT_GT(rows[i][1].toDouble(), previous);
    previous = rows[i][1].toDouble();
    EXPECT_EQ(rows[i][5], i <= 11 ? "warm-up" : "ok");
  }
  const Outcome refused = RunProgram({"collect", "--simulate", "--sim-virtual-time", "--samples", "5000", "--log", log, "--out",
                               dir.filePath(QStringLiteral("block.txt"))});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.err.contains("--samples needs a number from 9 to 999")) << refused.err.toStdString();
}

// A sample log whose disk fails, during the run or only as it is closed, is a failed
// run (status 2) that names the log and the reason, with a block or without.
TEST_F(LongRun, SampleLogWhoseDiskFailsIsAFailedRun) {
  const struct {
    const char* name;
    FailingCalls faults;
  } disks[] = {
      {"fails to sync", {"*", "EIO", {}, {}, 0}},
      {"fails at close", {"*", {}, "EIO", {}, 0}},
      {"fails part way", {"*", {}, {}, "EIO", 300}},
  };
  for (const auto& disk : disks) {
    for (const bool block : {false, true}) {
      SCOPED_TRACE(std::string(disk.name) + (block ? " with a block" : ""));
      QTemporaryDir logs;
      const QString log = logs.filePath(QStringLiteral("run.csv"));
      FailingCalls faults = disk.faults;
      faults.path = logs.path() + "/*";
      QStringList args{"collect", "--simulate", "--sim-virtual-time", "--samples", "20", "--log", log};
      if (block) args << "--out" << dir.filePath(QStringLiteral("block.txt"));
      const Outcome run = RunProgram(args, faults);
      EXPECT_EQ(run.status, 2) << run.err.toStdString();
      EXPECT_TRUE(run.err.contains("failing-calls: ")) << "the fault was met";
      EXPECT_TRUE(run.err.contains("Logging every sample stopped: " + QFile::encodeName(log) + ": Input/output error"))
          << run.err.toStdString();
    }
  }
}

// Programs that start together on a new log write one header between them, and every
// row of each.
TEST_F(LongRun, ProgramsStartingTogetherOnANewLogWriteOneHeader) {
  const QString log = dir.filePath(QStringLiteral("shared.csv"));
  std::vector<std::unique_ptr<QProcess>> programs;
  for (int i = 0; i < 6; ++i) {
    programs.push_back(std::make_unique<QProcess>());
    programs.back()->setProcessEnvironment(EnvironmentWithoutDisplay());
    programs.back()->setStandardInputFile(QProcess::nullDevice());
    programs.back()->start(QStringLiteral(CORVANE_APP_PATH),
                           {"collect", "--simulate", "--sim-virtual-time", "--samples", "20", "--log", log});
  }
  for (auto& program : programs) {
    ASSERT_TRUE(program->waitForFinished(30000));
    EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().toStdString();
  }
  const auto rows = Rows(ReadAll(log));
  ASSERT_EQ(rows.size(), 1 + 6 * 20);
  EXPECT_EQ(rows[0].join(','), kHeader);
  for (qsizetype i = 1; i < rows.size(); ++i) EXPECT_NE(rows[i].join(','), kHeader) << "row " << i;
}

// Options refused before the board is touched.
TEST_F(LongRun, RefusedOptions) {
  const QString log = dir.filePath(QStringLiteral("run.csv"));
  struct Case {
    QStringList args;
    const char* error;
  };
  const Case cases[] = {
      {{"--log", log}, "--log and --format need --samples N or --duration D"},
      {{"--log", log, "--duration", "10"}, "Invalid value for --duration: \"10\""},
      {{"--log", log, "--duration", "0s"}, "Invalid value for --duration"},
      {{"--log", log, "--duration", "3d"}, "Invalid value for --duration"},
      {{"--format", "xml", "--samples", "5"}, "Invalid value for --format: \"xml\" (csv or jsonl)"},
      {{"--log", log, "--samples", "0"}, "Invalid value for --samples: \"0\" (1 to 1000000000000"},
      // Range-checked before any sum is taken with it.
      {{"--format", "csv", "--samples", "9223372036854775807"}, "Invalid value for --samples: \"9223372036854775807\""},
      {{"--format", "csv", "--samples", "9223372036854775807", "--duration", "1s"}, "--samples or --duration, not both"},
      {{"--log", ""}, "--log needs a file name."},
      {{"--log", "--format", "csv", "--samples", "3"}, "--log needs a file name, not the option \"--format\"."},
      {{"--log", log, "--format", "csv", "--samples", "3", "--usb-trace", dir.filePath("./run.csv")},
       "--log names the same file as --usb-trace"},
      {{"--log", log, "--duration", "1s", "--reconnect-wait", "5s"}, "--reconnect-wait needs --reconnect."},
      {{"--log", log, "--duration", "1s", "--reconnect", "--reconnect-wait", "5"}, "Invalid value for --reconnect-wait: \"5\""},
      {{"--log", log, "--duration", "1s", "--reconnect", "--reconnect-wait", "0s"}, "Invalid value for --reconnect-wait"},
      {{"--log", log, "--duration", "1s", "--sim-fault", "replug=300"}, "replug=MS brings back the board unplug=TRANSFERS"},
      {{"--log", log, "--duration", "1s", "--sim-fault", "unplug=9,replug=x"}, "Invalid value for --sim-fault: \"replug=x\""},
  };
  for (const Case& c : cases) {
    const Outcome run = RunProgram(QStringList{"collect", "--simulate", "--sim-virtual-time"} + c.args);
    EXPECT_EQ(run.status, 2) << c.args.join(' ').toStdString();
    EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
  }
}

// --format jsonl: one object per sample with the log's fields, then the statistics
// object; --duration on the virtual clock ends the run after its time.
TEST_F(LongRun, JsonLinesAndADuration) {
  const Outcome run = RunProgram({"collect", "--simulate", "--sim-virtual-time", "--duration", "2s", "--interval", "100",
                           "--format", "jsonl"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  QList<QByteArray> lines = run.out.split('\n');
  ASSERT_TRUE(lines.last().isEmpty());
  lines.removeLast();
  ASSERT_GE(lines.size(), 3);
  double last = -1;
  for (int i = 0; i + 1 < lines.size(); ++i) {
    QJsonParseError error{};
    const QJsonObject o = QJsonDocument::fromJson(lines[i], &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
    EXPECT_EQ(o.value("index").toInt(), i);
    for (const char* key : {"time_ms", "raw_count", "value", "range", "bits", "interval_ms"})
      EXPECT_TRUE(o.value(key).isDouble()) << key;
    EXPECT_EQ(o.value("unit").toString(), "lux");
    EXPECT_EQ(o.value("status").toString(), i < 11 ? "warm-up" : "ok");
    EXPECT_EQ(o.value("operation").toString(), "als");
    EXPECT_EQ(o.value("interval_ms").toInt(), 100);
    last = o.value("time_ms").toDouble();
  }
  // About 100 ms a pass (the pacing ends 4 ms early): 2 s is 20 or so passes.
  EXPECT_GE(last, 2000.0);
  EXPECT_LT(last, 2200.0);
  const QJsonObject stats = QJsonDocument::fromJson(lines.last()).object().value("statistics").toObject();
  EXPECT_EQ(stats.value("samples").toInt(), lines.size() - 1) << lines.last().toStdString();
  EXPECT_EQ(stats.value("failed_reads").toInt(), 0);
  EXPECT_EQ(stats.value("readings").toInt(), lines.size() - 1 - 11);
  EXPECT_EQ(stats.value("statuses").toObject().value("warm-up").toInt(), 11);
  EXPECT_EQ(stats.value("raw_count").toObject().value("count").toInt(), lines.size() - 1 - 11);
  EXPECT_EQ(stats.value("segments").toArray().size(), 1);
  EXPECT_TRUE(stats.value("value").toObject().value("sd").isDouble());
  EXPECT_TRUE(run.err.contains("Statistics")) << "with jsonl the statistics also go to standard error: " << run.err.toStdString();

  // CSV rows on standard output: the log's header and rows, CR LF.
  const Outcome csv = RunProgram({"collect", "--simulate", "--sim-virtual-time", "--samples", "3", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
  const auto rows = Rows(csv.out);
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[0].join(','), kHeader);
}

// Real time: killed outright 2 s into a 3 s run, the log's rows all parse and its last
// time is within half a second of the kill. The kill's collection time is judged from
// the file's own times: a row seen with time a at the test's time T was taken no later
// than T, so at the kill the collection had run at least a + (kill - T).
TEST_F(LongRun, KilledOutrightTheLogLosesAtMostHalfASecond) {
  const QString log = dir.filePath(QStringLiteral("run.csv"));
  QProcess program;
  program.setProcessEnvironment(EnvironmentWithoutDisplay());
  program.setStandardInputFile(QProcess::nullDevice());
  QElapsedTimer clock;
  clock.start();
  program.start(QStringLiteral(CORVANE_APP_PATH), {"collect", "--simulate", "--duration", "3s", "--log", log});
  ASSERT_TRUE(program.waitForStarted());
  double firstTime = -1;
  qint64 firstSeen = 0;
  QDeadlineTimer limit(20000);
  while (firstTime < 0 && !limit.hasExpired() && program.state() == QProcess::Running) {
    const auto rows = Rows(ReadAll(log));
    if (rows.size() >= 2) {
      firstTime = rows.last()[1].toDouble();
      firstSeen = clock.elapsed();
    } else {
      QThread::msleep(5);
    }
  }
  ASSERT_GE(firstTime, 0) << "no row within 20 s";
  // 2 s after the start, or 1.5 s after the first row if the start was slow.
  QThread::msleep(static_cast<unsigned long>(std::max<qint64>(2000 - clock.elapsed(), 1500 - (clock.elapsed() - firstSeen))));
  ASSERT_EQ(program.state(), QProcess::Running) << "the run ended before the kill";
  ::kill(static_cast<pid_t>(program.processId()), SIGKILL);
  const qint64 killedAt = clock.elapsed();
  ASSERT_TRUE(program.waitForFinished(10000));
  int cut = 0;
  const auto rows = Rows(ReadAll(log), &cut);
  EXPECT_EQ(cut, 0) << "rows go out whole";
  ASSERT_GE(rows.size(), 2);
  EXPECT_EQ(rows[0].join(','), kHeader);
  for (int i = 1; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i].size(), 14) << rows[i].join(',').toStdString();
    bool ok = false;
    rows[i][1].toDouble(&ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rows[i][0].toInt(), i - 1);
  }
  const double atKillAtLeast = firstTime + static_cast<double>(killedAt - firstSeen);
  EXPECT_GE(rows.last()[1].toDouble(), atKillAtLeast - 500.0)
      << "last row " << rows.last()[1].toStdString() << " ms, the collection had run at least " << atKillAtLeast << " ms";
}

// Ctrl-C: the run ends cleanly, every row the log took is in it, status 130.
TEST_F(LongRun, CtrlCClosesTheLogWhole) {
  const QString log = dir.filePath(QStringLiteral("run.csv"));
  QProcess program;
  program.setProcessEnvironment(EnvironmentWithoutDisplay());
  program.setStandardInputFile(QProcess::nullDevice());
  program.start(QStringLiteral(CORVANE_APP_PATH), {"collect", "--simulate", "--duration", "1h", "--log", log});
  ASSERT_TRUE(program.waitForStarted());
  QDeadlineTimer limit(20000);
  while (Rows(ReadAll(log)).size() < 20 && !limit.hasExpired()) program.waitForFinished(20);
  ASSERT_EQ(program.state(), QProcess::Running);
  ::kill(static_cast<pid_t>(program.processId()), SIGINT);
  ASSERT_TRUE(program.waitForFinished(20000));
  EXPECT_EQ(program.exitCode(), 130);
  const QByteArray err = program.readAllStandardError();
  EXPECT_TRUE(err.contains("The collection was interrupted after ")) << err.toStdString();
  EXPECT_TRUE(err.contains("Statistics of ")) << err.toStdString();
  int cut = 0;
  const auto rows = Rows(ReadAll(log), &cut);
  EXPECT_EQ(cut, 0);
  const QByteArray samples = QByteArray::number(rows.size() - 1);
  EXPECT_TRUE(err.contains("interrupted after " + samples + " samples")) << err.toStdString() << " rows " << samples.toStdString();
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

QList<QJsonObject> JsonLines(const QByteArray& out) {
  QList<QJsonObject> objects;
  for (const QByteArray& line : out.split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error{};
    objects << QJsonDocument::fromJson(line, &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
  }
  return objects;
}

// registers --format jsonl: one object per register, its fields by name; a written
// register reads back as written.
TEST_F(LongRun, RegistersAsJsonLines) {
  const Outcome run = RunProgram({"registers", "--simulate", "--write", "4=12", "--format", "jsonl"});
  ASSERT_EQ(run.status, 0) << run.err.toStdString();
  const auto objects = JsonLines(run.out);
  ASSERT_EQ(objects.size(), 9);
  for (int reg = 0; reg < 9; ++reg) {
    EXPECT_EQ(objects[reg].value("register").toInt(), reg);
    EXPECT_TRUE(objects[reg].value("ok").toBool());
    EXPECT_TRUE(objects[reg].value("fields").isObject());
  }
  EXPECT_EQ(objects[4].value("name").toString(), "ILLSB");
  EXPECT_EQ(objects[4].value("value").toInt(), 0x12);
  EXPECT_EQ(objects[4].value("hex").toString(), "12");
  EXPECT_EQ(objects[4].value("fields").toObject().value("LowThresholdLow").toInt(), 0x12);
  EXPECT_EQ(RunProgram({"registers", "--simulate", "--format", "xml"}).status, 2);
}

// script --format jsonl: one object per row run, then the summary object, which counts
// as the text summary does; a failed compare says what was expected.
TEST_F(LongRun, ScriptAsJsonLines) {
  const QString script = dir.filePath(QStringLiteral("s.txt"));
  QFile f(script);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("`A88\n04,55\n04,,55\n04,,56\n");
  f.close();
  const Outcome run = RunProgram({"script", script, "--simulate", "--format", "jsonl"});
  EXPECT_EQ(run.status, 1) << run.err.toStdString();
  const auto objects = JsonLines(run.out);
  ASSERT_EQ(objects.size(), 5) << run.out.toStdString();
  EXPECT_EQ(objects[2].value("result").toString(), "pass");
  EXPECT_EQ(objects[2].value("read").toString(), "55");
  EXPECT_EQ(objects[3].value("result").toString(), "fail");
  EXPECT_TRUE(objects[3].value("failure").toString().contains("expected 56, got 55")) << objects[3].value("failure").toString().toStdString();
  const QJsonObject summary = objects[4].value("summary").toObject();
  EXPECT_EQ(summary.value("passed").toInt(), 1);
  EXPECT_EQ(summary.value("failed").toInt(), 1);
  EXPECT_EQ(summary.value("passes").toInt(), 1);
}

}  // namespace
}  // namespace corvane::test
