// "Data" > "Log Every Sample…" during panel collections on the simulated board and the
// fake clock: every sample in the file, in order, with the settings in force; failed
// reads as fail rows; a disk that fails or stalls reported while the collection goes
// on; the history's honest count in the Timing Report and the export.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <csignal>
#include <functional>

#include <sys/resource.h>

#include "core/Clock.h"
#include "core/TextRules.h"
#include "measure/SampleLog.h"
#include "panel/PanelFixture.h"
#include "panel/TimingReport.h"

namespace corvane::test {
namespace {

class PanelSampleLogTest : public PanelFixture {
 protected:
  PanelSampleLogTest() { ui().setChecked(QStringLiteral("ChkSampleInt"), false); }
  SimRig& sim() { return rig().rig; }
  QAction* action(const char* name) { return panel().findChild<QAction*>(QString::fromLatin1(name)); }

  // Ticks "Log Every Sample…" and answers its dialog with `path`.
  void startLog(const QString& path) {
    sim().dialogs.paths.push_back(path);
    action("mnuLogEverySample")->trigger();
    ASSERT_TRUE(action("mnuLogEverySample")->isChecked());
    ASSERT_NE(panel().sampleLog(), nullptr);
  }
  void stopLog() {
    action("mnuLogEverySample")->trigger();
    EXPECT_FALSE(action("mnuLogEverySample")->isChecked());
    EXPECT_EQ(panel().sampleLog(), nullptr);
  }
  // The file's lines without their CR LF; every line must end in CR LF.
  QList<QList<QByteArray>> rows(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_TRUE(lines.last().isEmpty()) << "the last line has no line end";
    lines.removeLast();
    QList<QList<QByteArray>> out;
    for (QByteArray& line : lines) {
      EXPECT_TRUE(line.endsWith('\r')) << line.toStdString();
      line.chop(1);
      out << line.split(',');
    }
    return out;
  }
  QString reportText(const char* label) {
    action("mnuTimingReport")->trigger();
    auto* report = panel().findChild<frmTimingReport*>(QStringLiteral("frmTimingReport"));
    return report ? report->findChild<QLabel*>(QString::fromLatin1(label))->text() : QString();
  }

  QTemporaryDir dir;
};

const QByteArray kHeader = "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board,utc,chip,serial";

// 5000 passes: 5000 rows, in order, times strictly increasing, while the panel's
// history keeps the first 1010 and the latest, and says so.
TEST_F(PanelSampleLogTest, EveryPassIsOneRowInOrder) {
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  startLog(path);
  ASSERT_EQ(collect(5000), 5000);
  stopLog();
  EXPECT_TRUE(sim().dialogs.messages.isEmpty()) << sim().dialogs.messages.join(QLatin1Char('|')).toStdString();

  const auto lines = rows(path);
  ASSERT_EQ(lines.size(), 1 + 5000);
  EXPECT_EQ(lines[0].join(','), kHeader);
  double previous = -1;
  for (int i = 1; i <= 5000; ++i) {
    const auto& f = lines[i];
    ASSERT_EQ(f.size(), 14) << f.join(',').toStdString();
    EXPECT_EQ(f[0].toInt(), i - 1);
    const double t = f[1].toDouble();
    ASSERT_GT(t, previous) << "row " << i;
    previous = t;
    EXPECT_EQ(f[1].split('.').value(1).size(), 3) << f[1].toStdString();
    EXPECT_EQ(f[4], "lux");
    EXPECT_EQ(f[5], i <= 11 ? "warm-up" : "ok");
    EXPECT_EQ(f[6], "als");
    EXPECT_EQ(f[7], "1000");
    EXPECT_EQ(f[8], "12");  // the panel opens at 12 bits, 8 ms
    EXPECT_EQ(f[9], ui().text(QStringLiteral("txtInterval")).toLatin1());
    EXPECT_EQ(f[10], "sim-1");  // the board the sample came from
    // The wall clock of the fake clock's time, the chip and the board's serial number.
    const std::int64_t takenUs = p().measure.timing.StartUs + std::llround(t * 1000);
    EXPECT_EQ(f[11], UtcText(FakeClock::kDefaultWallOriginMs + takenUs / 1000)) << f[1].toStdString();
    EXPECT_EQ(f[12], "LXQ6540");
    EXPECT_EQ(f[13], "SIM-1");
  }
  // The kept history's last slot is the newest sample: the log's last row.
  EXPECT_EQ(lines[5000][1], MillisecondsText(p().measure.timing.SampleTimeUs[1010]).toLatin1());
  EXPECT_EQ(reportText("lblSamples"), QStringLiteral("5000"));
  EXPECT_EQ(reportText("lblKept"), QStringLiteral("the first 1010 and the latest of 5000 samples"));
  const QString csv = dir.filePath(QStringLiteral("samples.csv"));
  sim().dialogs.paths.push_back(csv);
  action("mnuExportSamplesCsv")->trigger();
  EXPECT_EQ(sim().dialogs.messages,
            QStringList{QStringLiteral("the first 1010 and the latest of 5000 samples exported to %1").arg(csv)});
}

// The report's statistics: the whole run and the kept history, value and raw count, of
// the readings only. The simulated scene is steady: the first sample (its conversion not
// yet ended) is 0, every later one 1310 counts; the 11 warm-up samples are kept out, so
// the readings are 1310 without exception.
TEST_F(PanelSampleLogTest, StatisticsOfTheRunAndOfTheKeptHistory) {
  ASSERT_EQ(collect(1200), 1200);
  struct Cell {
    int row, column;
    QString text;
  };
  const Cell cells[] = {
      {0, 0, QStringLiteral("1200")},     {0, 1, QStringLiteral("1011")},     {0, 2, QStringLiteral("1200")},
      {0, 3, QStringLiteral("1011")},     {1, 0, QStringLiteral("1189")},     {1, 3, QStringLiteral("1000")},
      {2, 2, QStringLiteral("1310.000")}, {2, 3, QStringLiteral("1310.000")}, {3, 2, QStringLiteral("0.000")},
      {4, 2, QStringLiteral("1310")},     {5, 2, QStringLiteral("1310")},     {6, 3, QStringLiteral("0")},
      {5, 0, QStringLiteral("319.82421875")},
  };
  for (const Cell& c : cells) EXPECT_EQ(reportText(QStringLiteral("lblStat_%1_%2").arg(c.row).arg(c.column).toLatin1().constData()), c.text)
      << c.row << "," << c.column;
  EXPECT_EQ(reportText("lblNotReadings"), QStringLiteral("0 over-range, 11 warm-up, 0 settling, 0 resumed, 0 failed"));
}

// A short run keeps all its samples and says that.
TEST_F(PanelSampleLogTest, ShortRunKeepsAllItsSamples) {
  ASSERT_EQ(collect(30), 30);
  EXPECT_EQ(reportText("lblKept"), QStringLiteral("all 30 samples"));
}

// A second collection appends its rows after a header the file already has; a range
// chosen in pass 15 shows from the sample that pass takes (its write replayed first).
TEST_F(PanelSampleLogTest, RangeChangeShowsFromThatSampleOnAndRunsAppend) {
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  startLog(path);
  ASSERT_EQ(collect(20), 20);
  ASSERT_EQ(collect(30, [&](int pass) {
              if (pass == 15) rig().click(QStringLiteral("OptGain_2"));
            }),
            30);
  stopLog();
  const auto lines = rows(path);
  ASSERT_EQ(lines.size(), 1 + 20 + 30);
  EXPECT_EQ(lines[0].join(','), kHeader);
  for (int i = 0; i < 30; ++i) {
    const auto& f = lines[1 + 20 + i];
    EXPECT_EQ(f[0].toInt(), i) << "the second run counts from 0";
    EXPECT_EQ(f[7], i < 14 ? "1000" : "16000") << "sample " << i;
    // The range is written just before sample 14; sample 15 follows 5 ms later, inside
    // one 12-bit conversion (5.63 ms): both are settling.
    EXPECT_EQ(f[5], i < 11 ? "warm-up" : i == 14 || i == 15 ? "settling" : "ok") << "sample " << i;
  }
}

// Replies withheld in passes 10 to 12: their rows say fail, the others ok.
TEST_F(PanelSampleLogTest, FailedReadIsAFailRow) {
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  startLog(path);
  ASSERT_EQ(collect(15, [&](int pass) {
              if (pass == 10 || pass == 13)
                sim().usb.changeFaults([pass](sim::UsbFaults& f) { f.withholdReplies = pass == 10; });
            }),
            15);
  stopLog();
  const auto lines = rows(path);
  ASSERT_EQ(lines.size(), 1 + 15);
  for (int i = 1; i <= 15; ++i)
    EXPECT_EQ(lines[i][5], i >= 10 && i <= 12 ? "fail" : i <= 11 ? "warm-up" : "ok") << "pass " << i;
}

// Waits (real time, bounded) until the log's writer has stopped.
bool WaitUntilStopped(SampleLog* log) {
  QElapsedTimer t;
  t.start();
  while (log && !log->isStopped() && t.elapsed() < 10000) QThread::msleep(5);
  return log && log->isStopped();
}

// The file may grow to 2 KiB: the writer stops at the limit with the system's reason
// and the rows written, said in the status line at once and in one message when the
// collection has ended; the collection goes on, the file ends with a whole row.
TEST_F(PanelSampleLogTest, FileSizeLimitStopsTheLogNotTheCollection) {
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  startLog(path);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 2048;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  bool stoppedInTime = false;
  QString during;
  const int passes = collect(200, [&](int pass) {
    if (pass == 100) stoppedInTime = WaitUntilStopped(panel().sampleLog());
    if (pass == 110) during = ui().text(QStringLiteral("Label18"));
  });
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  ASSERT_TRUE(stoppedInTime);
  EXPECT_EQ(passes, 200);
  EXPECT_FALSE(action("mnuLogEverySample")->isChecked());
  EXPECT_EQ(panel().sampleLog(), nullptr);

  const auto lines = rows(path);
  ASSERT_GT(lines.size(), 1);
  for (const auto& f : lines) EXPECT_EQ(f.size(), 14) << f.join(',').toStdString();
  const QString expected = QStringLiteral("Logging every sample stopped: %1: File too large. %2 rows were written to it.")
                               .arg(path)
                               .arg(lines.size() - 1);
  EXPECT_EQ(during, expected);
  EXPECT_EQ(sim().dialogs.messages, QStringList{expected});
  EXPECT_EQ(p().measure.timing.SamplesTaken, 200);
  EXPECT_TRUE(p().measure.SampleSinks.empty());
}

// A writer that does not take rows: the queue fills, later rows are dropped and
// counted, and the count is said once the collection has ended.
TEST_F(PanelSampleLogTest, StalledWriterCountsDroppedRows) {
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  ASSERT_TRUE(panel().openSampleLog(path, SampleLog::Options{50}));
  panel().sampleLog()->stallWriter(true);
  ASSERT_EQ(collect(80), 80);
  ASSERT_EQ(sim().dialogs.messages.size(), 1);
  EXPECT_EQ(sim().dialogs.messages[0],
            QStringLiteral("The sample log %1 dropped 30 of 80 rows: the disk did not keep up.").arg(path));
  panel().sampleLog()->stallWriter(false);
  panel().closeSampleLog();
  EXPECT_EQ(sim().dialogs.messages.size(), 1) << "the drops are said once";
  const auto lines = rows(path);
  ASSERT_EQ(lines.size(), 1 + 50);
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(lines[i][0].toInt(), i - 1) << "the first 50 were queued";
}

// Closing the panel closes the log with every row written.
TEST_F(PanelSampleLogTest, ClosingThePanelClosesTheLog) {
  const QString path = dir.filePath(QStringLiteral("log.csv"));
  startLog(path);
  ASSERT_EQ(collect(40), 40);
  panel().close();
  EXPECT_EQ(panel().sampleLog(), nullptr);
  EXPECT_EQ(rows(path).size(), 1 + 40);
}

// A file that cannot be opened is said at once and leaves the item unticked.
TEST_F(PanelSampleLogTest, RefusedFileLeavesTheItemUnticked) {
  sim().dialogs.paths.push_back(dir.path());
  action("mnuLogEverySample")->trigger();
  EXPECT_FALSE(action("mnuLogEverySample")->isChecked());
  EXPECT_EQ(panel().sampleLog(), nullptr);
  EXPECT_EQ(sim().dialogs.messages, QStringList{QStringLiteral("Cannot log every sample: %1: Is a directory").arg(dir.path())});
}

}  // namespace
}  // namespace corvane::test
