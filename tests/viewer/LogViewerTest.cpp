// The log viewer window on the offscreen platform: zoom and pan by keys, wheel and drag,
// the read-out, the statistics table as a screen reader sees it, several logs overlaid,
// Follow on a growing log, and the exports.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "support/RecordingDialogs.h"
#include "viewer/LogPlotView.h"
#include "viewer/frmLogViewer.h"

namespace corvane::test {
namespace {

// Rows writes one field for each of these eleven columns, in this order, so a change here needs
// the same change there. The error text expected for the bad log also counts them.
const char* kHeader = "index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board\r\n";

// Makes rows numbered first to first + n - 1, 10 ms apart, with the raw count and the value each
// rising by i % 9. With the defaults, row 20 is at 200.000 ms with raw count 2002 and value 502.
// Warm-up goes by the row number, not the place in the block: rows 0 to 10 have it, and a block
// that starts at 100 has none.
std::string Rows(int first, int n, int range = 1000, double value = 500) {
  std::string text;
  for (int i = first; i < first + n; ++i)
    text += std::to_string(i) + "," + std::to_string(i * 10) + ".000," + std::to_string(2000 + i % 9) + "," +
            std::to_string(value + i % 9) + ",lux," + (i < 11 ? "warm-up" : "ok") + ",als," + std::to_string(range) +
            ",16,10,\r\n";
  return text;
}

// Writes the bytes as given, so the \r\n line ends stay as they are. The file is flushed and
// closed as f goes out of scope, before the caller hands the returned path to the viewer.
QString WriteLog(const QTemporaryDir& dir, const char* name, const std::string& text) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text.data(), static_cast<qint64>(text.size()));
  return path;
}

// Adds to the end without a line break of its own, so the text can finish a line that was left cut
// off.
void Append(const QString& path, const std::string& text) {
  QFile f(path);
  f.open(QIODevice::Append);
  f.write(text.data(), static_cast<qint64>(text.size()));
}

// Members are destroyed in reverse order: the viewer goes first, then the dialogs it was given,
// then the folder with its logs. Keep the declarations in this order.
struct LogViewer : ::testing::Test {
  QTemporaryDir dir;
  RecordingDialogs dialogs;
  frmLogViewer viewer{dialogs};
  void SetUp() override {
    viewer.resize(1100, 760);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  }
  // Width of the view along the time axis, in seconds of run time: a sample at 1500 ms lies at
  // 1.5.
  double span() { return viewer.plotView().view().to - viewer.plotView().view().from; }
};

TEST_F(LogViewer, ZoomAndPanByKeysWheelAndDrag) {
  QString error;
  ASSERT_TRUE(viewer.openLog(WriteLog(dir, "a.csv", kHeader + Rows(0, 1000)), &error)) << error.toStdString();
  LogPlotView& plot = viewer.plotView();
  plot.setFocus();
  const double whole = span();
  QTest::keyClick(&plot, Qt::Key_Plus);
  EXPECT_NEAR(span(), whole / 2, 1e-9);
  const double from = plot.view().from;
  QTest::keyClick(&plot, Qt::Key_Right);
  // A key press pans by a tenth of the view shown. The view is half the whole by now, hence whole
  // / 20.
  EXPECT_NEAR(plot.view().from, from + whole / 20, 1e-9);
  QTest::keyClick(&plot, Qt::Key_Minus);
  EXPECT_NEAR(span(), whole, 1e-9);
  QTest::keyClick(&plot, Qt::Key_Home);
  EXPECT_NEAR(plot.view().from, 0, 1e-9);

  // The wheel keeps the time under the pointer where it is.
  const QRect area = plot.layout().plot;
  // A quarter of the way across, so that a zoom about the middle of the plot would move the time
  // under the pointer and fail the check.
  const QPoint at(area.left() + area.width() / 4, area.center().y());
  const double x = LogPlot::xAt(area, plot.view(), at.x());
  QWheelEvent wheel(at, plot.mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(&plot, &wheel);
  EXPECT_LT(span(), whole);
  // The tolerance is the time one pixel covers after the zoom.
  EXPECT_NEAR(LogPlot::xAt(area, plot.view(), at.x()), x, span() / area.width());

  // A span dragged with the right button is the new view.
  plot.fit();
  const int a = area.left() + area.width() / 2, b = area.left() + 3 * area.width() / 4;
  // Both times are worked out before the drag, because the release changes the view that xAt maps
  // through.
  const double xa = LogPlot::xAt(area, plot.view(), a), xb = LogPlot::xAt(area, plot.view(), b);
  QTest::mousePress(&plot, Qt::RightButton, {}, QPoint(a, at.y()));
  QTest::mouseMove(&plot, QPoint(b, at.y()));
  QTest::mouseRelease(&plot, Qt::RightButton, {}, QPoint(b, at.y()));
  EXPECT_NEAR(plot.view().from, xa, 1e-9);
  EXPECT_NEAR(plot.view().to, xb, 1e-9);
}

TEST_F(LogViewer, ReadoutNamesTheSampleUnderThePointer) {
  QString error;
  ASSERT_TRUE(viewer.openLog(WriteLog(dir, "a.csv", kHeader + Rows(0, 40)), &error));
  LogPlotView& plot = viewer.plotView();
  const QRect area = plot.layout().plot;
  const LogSeries& s = *viewer.plot().series()[0];
  // The pointer is placed through the plot's own mapping of row 20, so the test does not depend on
  // the window's size.
  const QPoint at(LogPlot::xPixel(area, plot.view(), LogPlot::xOf(s, 20, LogAxis::RunTime)),
                  LogPlot::yPixel(area, plot.view(), s.value[20]));
  EXPECT_EQ(plot.readoutAt(at), QStringLiteral("200.000 ms   value 502 lux   raw count 2002   ok"));
  // Rows 0 to 10 fill about the first quarter of this 0.39 s log, so two pixels in from the left
  // is among the warm-up rows.
  EXPECT_EQ(plot.readoutAt(QPoint(area.left() + 2, area.top() + 2)).contains(QStringLiteral("warm-up")), true);
}

TEST_F(LogViewer, StatisticsTableIsATableToAScreenReader) {
  QString error;
  // The range changes from 1000 to 4000 at row 100, which starts the second segment.
  ASSERT_TRUE(viewer.openLog(WriteLog(dir, "a.csv", kHeader + Rows(0, 100) + Rows(100, 50, 4000, 800)), &error));
  auto* table = viewer.findChild<QTableWidget*>(QStringLiteral("tblStatistics"));
  ASSERT_TRUE(table);
  ASSERT_EQ(table->rowCount(), 3);  // the span and its two segments
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(table);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->role(), QAccessible::Table);
  QAccessibleTableInterface* t = a->tableInterface();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->rowCount(), 3);
  ASSERT_TRUE(t->cellAt(0, 4));
  QAccessibleTableCellInterface* cell = t->cellAt(0, 4)->tableCellInterface();
  ASSERT_TRUE(cell);
  // The header cells come made for the asker, who lets them go.
  const QList<QAccessibleInterface*> headers = cell->columnHeaderCells();
  ASSERT_EQ(headers.size(), 1);
  EXPECT_EQ(headers[0]->text(QAccessible::Name), QStringLiteral("readings"));
  // The interface's destructor is protected, so a header cell cannot simply be deleted.
  // Registering it gives the id by which QAccessible can destroy it.
  for (QAccessibleInterface* h : headers) QAccessible::deleteAccessibleInterface(QAccessible::registerAccessibleInterface(h));
  EXPECT_EQ(t->cellAt(0, 4)->text(QAccessible::Name), QStringLiteral("139"));  // 150 less 11 warm-up
  EXPECT_EQ(t->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("segment 2: als, 4000 lux, 16 bits, 10 ms"));
  // Zoomed to the second segment, the span's row is its rows only.
  viewer.plotView().showSpan(1.0, 1.49);
  viewer.refreshFigures();
  // Rows 100 to 149 lie at 1.00 to 1.49 s, so the samples at both ends of the span are counted.
  EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("50"));
}

TEST_F(LogViewer, SeveralLogsOverlaidWithALegend) {
  QString error;
  ASSERT_TRUE(viewer.openLog(WriteLog(dir, "a.csv", kHeader + Rows(0, 200)), &error));
  ASSERT_TRUE(viewer.openLog(WriteLog(dir, "b.csv", kHeader + Rows(0, 300, 1000, 700)), &error));
  ASSERT_EQ(viewer.plot().series().size(), 2u);
  EXPECT_EQ(viewer.figures().size(), 2u);
  // This count takes in the 11 warm-up rows; the readings figure leaves them out.
  EXPECT_EQ(viewer.figures()[1].statistics.count, 300);
  EXPECT_TRUE(viewer.windowTitle().contains(QStringLiteral("a.csv, b.csv")));
  // A log that cannot be read leaves those shown as they were, and says which line.
  EXPECT_FALSE(viewer.openLog(WriteLog(dir, "bad.csv", std::string(kHeader) + "0,x\r\n"), &error));
  EXPECT_EQ(error, dir.filePath(QStringLiteral("bad.csv")) + QStringLiteral(" line 2: 2 fields where the header has 11"));
  EXPECT_EQ(viewer.plot().series().size(), 2u);
}

TEST_F(LogViewer, FollowReadsWhatAGrowingLogGained) {
  const QString path = WriteLog(dir, "grow.csv", kHeader + Rows(0, 100) + "100,1000.0");
  QString error;
  ASSERT_TRUE(viewer.openLog(path, &error));
  // This reference is used again after followLogs, so following must extend the same series object
  // rather than replace it.
  const LogSeries& s = *viewer.plot().series()[0];
  EXPECT_EQ(s.rows(), 100u);
  EXPECT_TRUE(viewer.findChild<QLabel*>(QStringLiteral("lblNotes"))->text().contains(QStringLiteral("line 102 is cut off")));
  viewer.findChild<QCheckBox*>(QStringLiteral("chkFollow"))->click();
  // The cut line's rest arrives, and more rows.
  Append(path, "00,2100,500,lux,ok,als,1000,16,10,\r\n" + Rows(101, 50));
  EXPECT_TRUE(viewer.followLogs());
  EXPECT_EQ(s.rows(), 151u);
  EXPECT_EQ(s.value[100], 500);
  // A fitted view stays fitted: its end is the newest sample.
  EXPECT_NEAR(viewer.plotView().view().to, 1.5, 1e-9);
  // Nothing was appended since the last call, so there is nothing to report.
  EXPECT_FALSE(viewer.followLogs());
}

TEST_F(LogViewer, ExportsThroughTheSharedWriter) {
  QString error;
  ASSERT_TRUE(viewer.openLog(WriteLog(dir, "a.csv", kHeader + Rows(0, 300)), &error));
  const QString png = dir.filePath(QStringLiteral("v.png")), svg = dir.filePath(QStringLiteral("v.svg")),
                csv = dir.filePath(QStringLiteral("s.csv"));
  // Each export takes the next path in turn, so the order must match the calls below. The last is
  // for the second CSV export: on Linux, every write to /dev/full fails for lack of space.
  dialogs.paths = {png, svg, csv, QStringLiteral("/dev/full")};
  viewer.mnuExportPng_Click();
  viewer.mnuExportSvg_Click();
  viewer.mnuExportCsv_Click();
  EXPECT_EQ(QImage(png).size(), viewer.plotView().size());
  EXPECT_TRUE(QFile::exists(svg));
  QFile table(csv);
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = table.readAll().split('\n');
  EXPECT_TRUE(lines[0].startsWith("log,span,unit,samples,readings,not readings,mean,SD"));
  // 300 samples less the 11 warm-up rows leave 289 readings.
  EXPECT_TRUE(lines[1].startsWith("a.csv,span shown,lux,300,289,")) << lines[1].toStdString();
  EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
  viewer.mnuExportCsv_Click();  // to a full disk
  ASSERT_EQ(dialogs.messages.size(), 1);
  EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("No space left on device"))) << dialogs.messages[0].toStdString();
}

}  // namespace
}  // namespace corvane::test
