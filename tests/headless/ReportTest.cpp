// `report` as a process, without a display: the picture and the statistics of a run
// logged by `collect`, the statistics equal to the run's own summary, and a log that
// cannot be read named with its line.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "support/ChildProcess.h"

namespace corvane::test {
namespace {

// Logs a simulated run with `collect`, feeds that log to `report` and compares what comes out with
// what the first program said of the same run. The log file is the only thing passed between the
// two processes, so equal statistics show that it holds all they need. Bad logs and bad options
// are checked by status 2 and the message.
ProgramOutcome RunProgram(const QStringList& args) { return RunWithoutDisplay(QStringLiteral(CORVANE_APP_PATH), args); }

// A file that is missing or does not parse gives an empty object, which then fails the comparison
// with the run's summary.
QJsonObject JsonFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

TEST(Report, PictureAndStatisticsOfALoggedRunWithoutADisplay) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("night.csv"));
  const ProgramOutcome collect = RunProgram({"collect", "--simulate", "--sim-vary", "--samples", "400", "--interval", "10", "--log", log,
                               "--format", "jsonl"});
  ASSERT_EQ(collect.status, 0) << collect.err.toStdString();
  // Trimming drops the final newline. Without it the last piece would be empty instead of the
  // statistics object.
  const QList<QByteArray> lines = collect.out.trimmed().split('\n');
  const QJsonObject summary = QJsonDocument::fromJson(lines.last()).object().value(QStringLiteral("statistics")).toObject();
  // Looking up a missing key gives an empty object on either side, so two absent summaries would
  // otherwise compare as equal.
  ASSERT_FALSE(summary.isEmpty());

  const QString png = dir.filePath(QStringLiteral("n.png")), svg = dir.filePath(QStringLiteral("n.svg")),
                json = dir.filePath(QStringLiteral("n.json"));
  const ProgramOutcome report = RunProgram({"report", log, "--png", png, "--svg", svg, "--json", json});
  ASSERT_EQ(report.status, 0) << report.err.toStdString();
  EXPECT_TRUE(report.out.contains("400 rows shown")) << report.out.toStdString();
  const QImage picture(png);
  EXPECT_EQ(picture.size(), QSize(1400, 800));
  QFile svgFile(svg);
  ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svgFile.readAll().contains("<svg"));
  const QJsonObject statistics = JsonFile(json).value(QStringLiteral("logs")).toArray().at(0).toObject().value(QStringLiteral("statistics")).toObject();
  // The whole objects are compared, numbers included, without a tolerance.
  EXPECT_EQ(statistics, summary);
}

TEST(Report, ALogThatCannotBeReadIsNamedWithItsLine) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("bad.csv"));
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("index,time_ms,raw_count,value,unit,status\r\n0,0.000,5,5,counts,ok\r\n1,8.000,6,six,counts,ok\r\n");
  f.close();
  const QString png = dir.filePath(QStringLiteral("bad.png"));
  const ProgramOutcome report = RunProgram({"report", log, "--png", png});
  EXPECT_EQ(report.status, 2);
  EXPECT_TRUE(report.err.contains("bad.csv line 3: the value \"six\" is not a number")) << report.err.toStdString();
  EXPECT_FALSE(QFile::exists(png));
  // The log is still the bad one, and both failures end with status 2, so only the message shows
  // that the mixed time range was refused.
  const ProgramOutcome mixed = RunProgram({"report", log, "--from", "10s", "--to", "2027-01-04T22:10:05Z"});
  EXPECT_EQ(mixed.status, 2);
  EXPECT_TRUE(mixed.err.contains("--from and --to must both be run times or both be UTC times")) << mixed.err.toStdString();
  const ProgramOutcome missing = RunProgram({"report", dir.filePath(QStringLiteral("none.csv"))});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(missing.err.contains("none.csv")) << missing.err.toStdString();
}

}  // namespace
}  // namespace corvane::test
