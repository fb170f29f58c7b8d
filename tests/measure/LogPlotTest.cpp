// The picture of a logged run, pixel by pixel: a constant lies on its grid line, each
// status draws its own mark in its own lane, a zoom to one segment takes only its
// samples, and the histogram and the table hold what the rows give directly.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <set>

#include "measure/LogPlot.h"
#include "measure/LogReport.h"
#include "measure/SampleLogReader.h"
#include "measure/SampleStatus.h"

namespace corvane::test {
namespace {

constexpr QSize kSize{900, 520};

std::unique_ptr<LogSeries> SeriesOf(const std::string& rows) {
  SampleLogReader reader(QStringLiteral("t.csv"));
  EXPECT_TRUE(reader.feed("index,time_ms,raw_count,value,unit,status,operation,range,bits,interval_ms,board\n" + rows))
      << reader.error().toStdString();
  return std::move(reader.series().at(0));
}

// n rows from `first`, 10 ms apart, under `range`, with `status(i)` and `value(i)`.
template <typename Status, typename Value>
std::string Rows(int first, int n, int range, Status status, Value value) {
  std::string text;
  for (int i = first; i < first + n; ++i)
    text += std::to_string(i) + "," + std::to_string(i * 10) + ".000," + std::to_string(value(i)) + "," +
            std::to_string(value(i)) + ",lux," + status(i) + ",als," + std::to_string(range) + ",16,10,\n";
  return text;
}

QImage Paint(const LogPlot& plot, const LogView& view, const std::vector<LogSpanFigures>* figures = nullptr) {
  QImage image(kSize, QImage::Format_RGB32);
  QPainter p(&image);
  p.setFont(QGuiApplication::font());
  plot.paint(p, kSize, view, figures);
  return image;
}

LogPlotLayout LayoutOf(const LogPlot& plot, bool histogram = false) {
  return plot.layout(kSize, QGuiApplication::font(), histogram);
}

// The rows of `rect` holding a pixel of `colour`.
std::set<int> RowsWith(const QImage& image, const QRect& rect, QColor colour) {
  std::set<int> rows;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.pixelColor(x, y) == colour) rows.insert(y);
  return rows;
}

TEST(LogPlot, AConstantLiesOnItsGridLine) {
  const auto s = SeriesOf(Rows(0, 5000, 1000, [](int) { return "ok"; }, [](int) { return 500; }));
  LogPlot plot({s.get()});
  LogView view = plot.fit(LogAxis::RunTime, false);
  const LogPlotLayout l = LayoutOf(plot);
  plot.fitValues(view, l.plot.height());
  // The left half: the legend's line sample is at the top right.
  const QRect left(l.plot.left() + 1, l.plot.top() + 1, l.plot.width() / 2, l.plot.height() - 2);
  const std::set<int> trace = RowsWith(Paint(plot, view), left, LogPlot::SeriesColour(0));
  ASSERT_EQ(trace.size(), 1u);
  // The same view without the trace: its grid lines.
  LogPlot empty;
  const QImage grid = Paint(empty, view);
  const int column = l.plot.left() + l.plot.width() / 3;
  EXPECT_EQ(grid.pixelColor(column, *trace.begin()), QColor(220, 220, 220));
  EXPECT_NE(grid.pixelColor(column, *trace.begin() - 2), QColor(220, 220, 220));
}

TEST(LogPlot, EachStatusDrawsItsOwnMarkInItsLane) {
  const char* names[] = {"fail", "resumed", "warm-up", "over-range", "settling"};
  const auto s = SeriesOf(Rows(0, 60, 1000, [&](int i) { return i % 10 == 5 ? names[i / 12] : "ok"; },
                               [](int i) { return 400 + i % 7; }));
  LogPlot plot({s.get()});
  LogView view = plot.fit(LogAxis::RunTime, false);
  const LogPlotLayout l = LayoutOf(plot);
  plot.fitValues(view, l.plot.height());
  const QImage image = Paint(plot, view);
  std::vector<QImage> shapes;
  for (std::size_t k = 0; k < StatusMarks().size(); ++k) {
    const StatusMark& mark = StatusMarks()[k];
    SCOPED_TRACE(SampleStatusName(mark.status).toStdString());
    const QRect lane = l.lane(static_cast<int>(k));
    EXPECT_FALSE(RowsWith(image, lane, mark.colour).empty());
    // Its mark on the trace, too, where the sample is.
    EXPECT_FALSE(RowsWith(image, l.plot, mark.colour).empty());
    // Told apart without colour: the lanes' shapes, in black and white, all differ.
    QImage shape(lane.size(), QImage::Format_Mono);
    for (int y = 0; y < lane.height(); ++y)
      for (int x = 0; x < lane.width(); ++x) shape.setPixel(x, y, image.pixelColor(lane.left() + x, lane.top() + y) == mark.colour);
    for (const QImage& other : shapes) EXPECT_NE(shape, other);
    shapes.push_back(shape);
  }
  // A log of readings only marks nothing.
  const auto ok = SeriesOf(Rows(0, 60, 1000, [](int) { return "ok"; }, [](int i) { return 400 + i % 7; }));
  LogPlot clean({ok.get()});
  const QImage plain = Paint(clean, view);
  for (std::size_t k = 0; k < StatusMarks().size(); ++k)
    EXPECT_TRUE(RowsWith(plain, l.lanes, StatusMarks()[k].colour).empty()) << k;
}

TEST(LogPlot, AZoomToOneSegmentShowsOnlyItsSamples) {
  const auto s = SeriesOf(Rows(0, 300, 1000, [](int) { return "ok"; }, [](int) { return 100; }) +
                          Rows(300, 200, 4000, [](int i) { return i % 50 == 0 ? "over-range" : "ok"; },
                               [](int i) { return 200 + i % 5; }));
  ASSERT_EQ(s->segments.size(), 2u);
  LogPlot plot({s.get()});
  LogView view = plot.fit(LogAxis::RunTime, false);
  view.from = LogPlot::xOf(*s, s->segments[1].begin, view.axis);
  view.to = LogPlot::xOf(*s, s->segments[1].end - 1, view.axis);
  const LogPlotLayout l = LayoutOf(plot, true);
  plot.fitValues(view, l.plot.height());
  EXPECT_GT(view.low, 100);
  const std::vector<LogSpanFigures> figures = plot.figures(view);
  EXPECT_EQ(figures[0].firstRow, 300u);
  EXPECT_EQ(figures[0].lastRow, 500u);
  EXPECT_EQ(figures[0].statistics.readings(), 196);
  std::int64_t binned = 0;
  for (const std::int64_t n : figures[0].bins) binned += n;
  EXPECT_EQ(binned, 196);
  // Each value 200..204 in the bin whose range holds it: 40 readings of each less the over-range ones.
  for (int v = 200; v <= 204; ++v) {
    const auto bin = static_cast<std::size_t>((v - view.low) * LogPlot::kHistogramBins / (view.high - view.low));
    EXPECT_EQ(figures[0].bins[std::min<std::size_t>(bin, LogPlot::kHistogramBins - 1)], v == 200 ? 36 : 40) << v;
  }
  // The trace's pixels: none where the first segment's 100 would be, all within 200..204.
  const std::set<int> trace = RowsWith(Paint(plot, view, &figures), l.plot.adjusted(1, 1, -1, -1), LogPlot::SeriesColour(0));
  ASSERT_FALSE(trace.empty());
  EXPECT_GE(*trace.begin(), LogPlot::yPixel(l.plot, view, 204));
  EXPECT_LE(*trace.rbegin(), LogPlot::yPixel(l.plot, view, 200));
  // The table: the span and the one segment it shows.
  const std::vector<LogTableRow> rows = LogTableRows(plot, figures);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].what, QStringLiteral("segment 2: als, 4000 lux, 16 bits, 10 ms"));
  EXPECT_EQ(rows[1].statistics.count, 200);
}

TEST(LogPlot, TimesForTheRange) {
  bool utc = false;
  struct Case {
    const char* text;
    std::optional<double> seconds;
    bool utc;
  };
  const Case cases[] = {{"90s", 90, false},   {"10m", 600, false},         {"2h", 7200, false}, {"500ms", 0.5, false},
                        {"1:30:00", 5400, false}, {"0:00:01.5", 1.5, false}, {"2027-01-04T22:10:05Z", 1799100605, true},
                        {"soon", std::nullopt, false}, {"-5s", std::nullopt, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseLogTime(QString::fromLatin1(c.text), &utc), c.seconds) << c.text;
    if (c.seconds) {
      EXPECT_EQ(utc, c.utc) << c.text;
    }
  }
}

}  // namespace
}  // namespace corvane::test
