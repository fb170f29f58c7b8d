// "Data" > "Export Samples as CSV…" and "Timing Report…" after a collection on the
// simulated board, paced by the fake clock.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "chip/RegisterMap.h"
#include "core/TextRules.h"
#include "measure/SampleTiming.h"
#include "panel/PanelFixture.h"
#include "panel/TimingReport.h"

namespace corvane::test {
namespace {

class PanelTimingTest : public PanelFixture {
 protected:
  PanelTimingTest() { ui().setChecked(QStringLiteral("ChkSampleInt"), false); }
  SimRig& sim() { return rig().rig; }
  QAction* action(const char* name) { return panel().findChild<QAction*>(QString::fromLatin1(name)); }

  QByteArray exportCsv() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("samples.csv"));
    sim().dialogs.paths.push_back(path);
    action("mnuExportSamplesCsv")->trigger();
    EXPECT_EQ(sim().dialogs.messages.size(), 1);
    EXPECT_TRUE(sim().dialogs.messages.value(0).endsWith(" samples exported to " + path));
    sim().dialogs.messages.clear();
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
};

TEST_F(PanelTimingTest, DataMenuHoldsItsItems) {
  QStringList texts;
  for (QAction* a : panel().findChild<QMenu*>(QStringLiteral("mnuData"))->actions())
    if (!a->isSeparator()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Export Samples as &CSV…"), QStringLiteral("Save Chart as &PNG…"),
                                QStringLiteral("&Timing Report…"), QStringLiteral("&Log Every Sample…")}));
  EXPECT_TRUE(action("mnuLogEverySample")->isCheckable());
}

// "ALS Cont." at the panel's 8 ms: each pass's pacing ends 3 ms before its deadline.
// Pass 3 is held up 7.5 ms by a slow event handler, past its deadline, so its stamp
// is not a whole millisecond.
TEST_F(PanelTimingTest, CsvLinesByteForByte) {
  collect(5, [&](int pass) {
    if (pass == 3) sim().clock.advanceUs(7500);
  });
  EXPECT_EQ(exportCsv().toStdString(),
            QByteArray("index,time_ms,raw_count,value,unit,status,utc,chip,serial\r\n"
                       // the chip's first conversion has not ended yet
                       "0,5.000,0,0,lux,warm-up,2027-01-01T00:00:00.005Z,LXQ6540,SIM-1\r\n"
                       "1,10.000,1310,319.82421875,lux,warm-up,2027-01-01T00:00:00.010Z,LXQ6540,SIM-1\r\n"
                       "2,17.500,1310,319.82421875,lux,warm-up,2027-01-01T00:00:00.017Z,LXQ6540,SIM-1\r\n"
                       "3,22.500,1310,319.82421875,lux,warm-up,2027-01-01T00:00:00.022Z,LXQ6540,SIM-1\r\n"
                       "4,27.500,1310,319.82421875,lux,warm-up,2027-01-01T00:00:00.027Z,LXQ6540,SIM-1\r\n")
                .toStdString());
}

// Outside lux mode ("IR Cont") the value is the count itself.
TEST_F(PanelTimingTest, CsvOfCounts) {
  ui().setChecked(QStringLiteral("OptMeasure_6"), true);
  panel().OptMeasure_Click(6);
  collect(2);
  const QList<QByteArray> lines = exportCsv().split('\n');
  ASSERT_EQ(lines.size(), 4);
  for (int i = 1; i <= 2; ++i) {
    const QList<QByteArray> fields = lines[i].split(',');
    ASSERT_EQ(fields.size(), 9);
    EXPECT_EQ(fields[2], fields[3]);
    EXPECT_EQ(fields[4], QByteArray("counts"));
    EXPECT_EQ(fields[5], QByteArray("warm-up"));
  }
}

// "Prox-IR External Calculated": the value and the raw field are the difference. The
// constant scene gives proximity 332 and infrared 614 counts at 12 bits, so -282.
TEST_F(PanelTimingTest, CsvOfProxMinusIr) {
  ui().setChecked(QStringLiteral("OptMeasure_4"), true);
  panel().OptMeasure_Click(4);
  collect(3);
  EXPECT_EQ(p().measure.ProxValue, 332);
  EXPECT_EQ(p().measure.IrValue, 614);
  EXPECT_EQ(exportCsv().toStdString(),
            QByteArray("index,time_ms,raw_count,value,unit,status,utc,chip,serial\r\n"
                       "0,66.000,-282,-282,Prox-IR,warm-up,2027-01-01T00:00:00.066Z,LXQ6540,SIM-1\r\n"
                       "1,132.000,-282,-282,Prox-IR,warm-up,2027-01-01T00:00:00.132Z,LXQ6540,SIM-1\r\n"
                       "2,198.000,-282,-282,Prox-IR,warm-up,2027-01-01T00:00:00.198Z,LXQ6540,SIM-1\r\n")
                .toStdString());
}

TEST_F(PanelTimingTest, CsvOfAFullBufferEndsWithTheNewestSample) {
  collect(1013);
  const QList<QByteArray> lines = exportCsv().split('\n');
  ASSERT_EQ(lines.size(), 1 + 1011 + 1);
  const CollectionTiming& t = p().measure.timing;
  EXPECT_EQ(t.SamplesTaken, 1013);
  EXPECT_EQ(t.LastStampUs, t.SampleTimeUs[1010]);
  EXPECT_TRUE(lines[1011].startsWith("1010," + MillisecondsText(t.LastStampUs).toLatin1() + ','));
  EXPECT_GT(t.SampleTimeUs[1010], t.SampleTimeUs[1009]);
}

TEST_F(PanelTimingTest, CsvCancelWritesNothingAndAFailureShowsTheReason) {
  // Nothing collected: said so, no path asked, nothing written.
  action("mnuExportSamplesCsv")->trigger();
  EXPECT_EQ(sim().dialogs.messages, QStringList{"There are no samples to export: collect first."});
  EXPECT_TRUE(sim().dialogs.fileRequests.empty());
  sim().dialogs.messages.clear();

  collect(3);
  action("mnuExportSamplesCsv")->trigger();  // cancelled
  EXPECT_TRUE(sim().dialogs.messages.isEmpty());
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("missing/samples.csv"));
  sim().dialogs.paths.push_back(missing);
  action("mnuExportSamplesCsv")->trigger();
  EXPECT_EQ(sim().dialogs.messages, QStringList{missing + ": No such file or directory"});
  EXPECT_TRUE(QDir(dir.path()).isEmpty());

  // A successful export says where it wrote.
  const QString path = dir.filePath(QStringLiteral("samples.csv"));
  sim().dialogs.paths.push_back(path);
  action("mnuExportSamplesCsv")->trigger();
  EXPECT_EQ(sim().dialogs.messages.value(1), QStringLiteral("3 samples exported to ") + path);
  EXPECT_TRUE(QFileInfo(path).isFile());
}

TEST_F(PanelTimingTest, TimingReportShowsTheFiguresAndTheHistogram) {
  action("mnuTimingReport")->trigger();
  auto* report = panel().findChild<frmTimingReport*>(QStringLiteral("frmTimingReport"));
  ASSERT_NE(report, nullptr);
  auto label = [&](const char* name) { return report->findChild<QLabel*>(QString::fromLatin1(name))->text(); };
  EXPECT_EQ(label("lblSamples"), QStringLiteral("0"));
  EXPECT_EQ(label("lblMedian"), QStringLiteral("-"));

  collect(12, [&](int pass) {
    if (pass == 6) sim().clock.advance(12);  // one late pass
  });
  action("mnuTimingReport")->trigger();
  EXPECT_EQ(panel().findChildren<frmTimingReport*>().size(), 1);  // the same window, refreshed
  EXPECT_TRUE(report->isVisible());
  EXPECT_EQ(label("lblSamples"), QStringLiteral("12"));
  EXPECT_EQ(label("lblInterval"), QStringLiteral("8 ms"));
  EXPECT_EQ(label("lblMedian"), QStringLiteral("5.000 ms"));
  EXPECT_EQ(label("lblMinimum"), QStringLiteral("5.000 ms"));
  EXPECT_EQ(label("lblMaximum"), QStringLiteral("12.000 ms"));
  EXPECT_EQ(label("lblP99"), QStringLiteral("12.000 ms"));
  EXPECT_EQ(label("lblLate"), QStringLiteral("1"));

  // The histogram: a tall bar of the usual period at the left, the late one (red) at the right.
  auto* histogram = report->findChild<QWidget*>(QStringLiteral("picPeriodHistogram"));
  ASSERT_NE(histogram, nullptr);
  const QImage picture = histogram->grab().toImage();
  int blue = 0, red = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb c = picture.pixel(x, y) | 0xFF000000u;
      blue += c == qRgb(0, 90, 180);
      red += c == qRgb(200, 0, 0);
    }
  EXPECT_GT(blue, 5 * red);
  EXPECT_GT(red, 0);
}

// A range written from the register table in the middle of a collection: the report
// gives one row per segment and one for the whole run, each of its own readings.
TEST_F(PanelTimingTest, TimingReportHasARowPerSegment) {
  action("mnuTimingReport")->trigger();
  auto* report = panel().findChild<frmTimingReport*>(QStringLiteral("frmTimingReport"));
  ASSERT_NE(report, nullptr);
  auto* table = report->findChild<QTableWidget*>(QStringLiteral("tblSegments"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 0);

  collect(30);
  action("mnuTimingReport")->trigger();
  ASSERT_EQ(table->rowCount(), 1) << "one segment: no whole-run row";

  collect(40, [&](int pass) {
    if (pass == 20) {
      rig().type(QStringLiteral("txtRegHex_1"), Hex2(regmap::Range.with(p().tx.RegWriteShadow[regmap::kControlReg], 3)));
      rig().click(QStringLiteral("cmdWrtReg_1"));
    }
  });
  action("mnuTimingReport")->trigger();
  ASSERT_EQ(table->rowCount(), 3);
  const struct {
    int row, column;
    const char* text;
  } cells[] = {
      {0, 0, "als, 1000 lux, 12 bits, 8 ms"}, {1, 0, "als, 64000 lux, 12 bits, 8 ms"}, {2, 0, "Whole run"},
      {1, 1, "19"},  // the first sample under the new range
      {0, 2, "19"},  {1, 2, "21"}, {2, 2, "40"},
      {0, 3, "8"},  // 19 less the 11 of the warm-up
      {0, 4, "lux"}, {0, 5, "319.824"}, {0, 7, "319.824"},
      {0, 10, "11 warm-up"}, {1, 10, "2 settling"}, {2, 10, "11 warm-up, 2 settling"},
  };
  for (const auto& c : cells)
    EXPECT_EQ(table->item(c.row, c.column)->text(), QLatin1String(c.text)) << c.row << "," << c.column;
  EXPECT_FALSE(report->findChild<QLabel*>(QStringLiteral("lblRestart"))->isVisibleTo(report));
}

}  // namespace
}  // namespace corvane::test
