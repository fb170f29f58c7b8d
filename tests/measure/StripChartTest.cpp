// The strip chart's rasters: grid positions, label positions, trace rows and the
// scrolling trace, pixel by pixel.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <set>

#include "core/TextRules.h"
#include "measure/StripChart.h"

namespace corvane::test {
namespace {

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kRed = qRgb(255, 0, 0);

QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }

// A chart as the panel load leaves it: empty grid saved as the background, TraceY 1.
GraphState loadedChart() {
  GraphState g;
  PrepareChartImages(g);
  DrawGrid(g.GraphImage);
  SaveScreen(g);
  g.TraceY.fill(1);
  g.TraceColour = {255, 0, 0};
  return g;
}

TEST(StripChartGrid, DesignSizeLinesLieOnTheirColumnsAndRowsOnly) {
  QImage graph(kGraphWidth, kGraphHeight, QImage::Format_RGB32);
  graph.fill(kWhite);
  DrawGrid(graph);

  std::set<int> columns, rows;
  for (int x = 40; x <= 400; x += 40) columns.insert(x);  // none on 0 or 403
  for (int y = 303; y >= 3; y -= 30) rows.insert(y);      // counted from the bottom row
  EXPECT_EQ(rows.size(), 11u);
  for (int y = 0; y < graph.height(); ++y)
    for (int x = 0; x < graph.width(); ++x) {
      const bool line = columns.count(x) || rows.count(y);
      ASSERT_EQ(at(graph, x, y), line ? kBlack : kWhite) << x << "," << y;
    }
}

TEST(StripChartLabels, PositionsFollowTheRowsColumnsAndFontMetrics) {
  GraphState g;
  PanelConfig panel;
  panel.ValueUnit = QStringLiteral("Lux");
  panel.RawUnit = QStringLiteral("AD Cnt");
  for (int i = 0; i <= 10; ++i) {
    g.ValueAxisLabels[i] = PlainText(-100 + 410 * i);
    g.RawAxisLabels[i] = PlainText(410 * i);
    g.TimeAxisLabels[i] = PlainText(40 * i);
  }
  QFont font;
  font.setPixelSize(10);
  const QFontMetricsF metrics(font);
  const double th = metrics.height();
  const double tw = metrics.horizontalAdvance(QStringLiteral("W"));

  const auto layout = GridLabelLayout(g, panel, {404, 304}, font, 7560);
  ASSERT_EQ(layout.size(), 22u + 2u + 11u + 1u);
  for (int k = 0; k <= 10; ++k) {
    SCOPED_TRACE(k);
    const double top = 304 - 30 * k + th / 1.5;  // rows 304, 274, ..., 4
    const auto& value = layout[static_cast<std::size_t>(2 * k)];
    const auto& raw = layout[static_cast<std::size_t>(2 * k + 1)];
    EXPECT_EQ(value.at, QPointF(tw, top));
    EXPECT_EQ(raw.at, QPointF(tw + 450, top));
    EXPECT_EQ(raw.text, FormatFiveDigits(410 * k));
  }
  EXPECT_EQ(layout[0].text, QStringLiteral("-00100"));
  EXPECT_EQ(layout[2].text, QStringLiteral("00310"));
  EXPECT_EQ(layout[22].text, QStringLiteral("Lux"));
  EXPECT_EQ(layout[22].at, QPointF(tw, 340));
  EXPECT_EQ(layout[23].text, QStringLiteral("AD Cnt"));
  EXPECT_EQ(layout[23].at, QPointF(tw + 450, 340));
  for (int j = 0; j <= 10; ++j) {
    const auto& time = layout[static_cast<std::size_t>(24 + j)];
    EXPECT_EQ(time.text, PlainText(400 - 40 * j));  // "400" at the left, "0" at the right
    EXPECT_EQ(time.at, QPointF(4 * tw + 40 * j, 325));
  }
  const auto& samples = layout.back();
  EXPECT_EQ(samples.text, QStringLiteral("                     Total 400 Samples"));
  EXPECT_EQ(samples.at, QPointF(687 / 5.0, 325 + th + 5));  // 7560 / 11 = 687.3 -> 687
}

TEST(StripChartLabels, InkStaysInsideTheLabelsBoxesAndEveryLabelHasSome) {
  GraphState g;
  PrepareChartImages(g);
  PanelConfig panel;
  panel.ValueUnit = panel.RawUnit = QStringLiteral("AD Cnt");
  for (int i = 0; i <= 10; ++i) g.ValueAxisLabels[i] = g.RawAxisLabels[i] = g.TimeAxisLabels[i] = PlainText(40 * i);
  QFont font;
  font.setPixelSize(10);
  DrawGridLabels2(g, panel, font, 7560);

  const QFontMetricsF metrics(font);
  std::vector<QRectF> boxes;
  for (const auto& l : GridLabelLayout(g, panel, g.GraphImage.size(), font, 7560))
    boxes.push_back(QRectF(l.at, QSizeF(metrics.horizontalAdvance(l.text), metrics.height())).adjusted(-2, -2, 2, 2));
  std::vector<bool> inked(boxes.size(), false);
  for (int y = 0; y < g.LabelImage.height(); ++y)
    for (int x = 0; x < g.LabelImage.width(); ++x) {
      if (qAlpha(g.LabelImage.pixel(x, y)) == 0) continue;
      bool inside = false;
      for (std::size_t b = 0; b < boxes.size(); ++b)
        if (boxes[b].contains(x + 0.5, y + 0.5)) inside = inked[b] = true;
      ASSERT_TRUE(inside) << x << "," << y;
    }
  for (std::size_t b = 0; b < boxes.size(); ++b) EXPECT_TRUE(inked[b]) << b;

  // Drawn again, the picture is cleared first: the same labels, nothing doubled.
  const QImage once = g.LabelImage.copy();
  DrawGridLabels2(g, panel, font, 7560);
  EXPECT_EQ(g.LabelImage, once);
}

TEST(TraceRow, EdgesAndTheSignedProximityScale) {
  struct Case {
    bool signedProx;
    int max, min, span;
    double reading;
    int row;
  } cases[] = {
      {false, 4096, 0, 4096, 0, 304},      // the bottom of the scale
      {false, 4096, 0, 4096, 4096, 1},     // the top: row 0 raised to 1
      {false, 4096, 0, 4096, 99999, 1},    // above the top
      {false, 4096, 0, 4096, -50, 304},    // below the bottom
      {false, 4096, 0, 4096, 2048, 152},
      {false, 25001, -25000, 50001, 0, 152},
      {true, 1151, -100, 1251, -100, 304},
      {true, 1151, -100, 1251, 1151, 1},
      {true, 4, 0, 4, 0.5, 266},   // signed: the difference is not rounded before scaling
      {false, 4, 0, 4, 0.5, 304},  // otherwise it is (0.5 to the even 0)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reading);
    GraphState g;
    g.GraphMax = c.max;
    g.GraphMin = c.min;
    g.GraphSpan = c.span;
    PanelConfig panel;
    panel.ProxMode = c.signedProx;
    panel.IrScheme = c.signedProx ? 1 : 0;
    EXPECT_EQ(TraceRow(g, panel, c.reading), c.row);
  }
}

TEST(TraceRow, NoSpanGivesNoRowSoTheCallerSkipsIt) {
  GraphState g;
  g.GraphMax = g.GraphMin = 100;
  g.GraphSpan = 0;
  PanelConfig plain;
  PanelConfig signedProx;
  signedProx.ProxMode = true;
  signedProx.IrScheme = 1;
  EXPECT_FALSE(TraceRow(g, plain, 100).has_value());
  EXPECT_FALSE(TraceRow(g, signedProx, 100).has_value());
}

TEST(ScrollTrace, FirstPointDrawsColumn402OnlyJoinedUpToRowOne) {
  GraphState g = loadedChart();
  g.TraceStart = 403;
  g.TraceY[403] = 100;
  ScrollTrace(g);
  for (int x = 0; x < kGraphWidth; ++x)
    for (int y = 0; y < kGraphHeight; ++y) {
      const bool red = x == 402 && y >= 1 && y <= 101;
      ASSERT_EQ(at(g.GraphImage, x, y), red ? kRed : at(g.ScreenCopy, x, y)) << x << "," << y;
    }
  EXPECT_EQ(g.TraceY[402], 100);
  EXPECT_EQ(g.TraceY[404], 1);
}

TEST(ScrollTrace, FullChartCoversColumnsZeroTo402AndErasesAsItMoves) {
  GraphState g = loadedChart();
  // 403 graphed samples of one reading, TraceStart lowered as the collection does.
  for (g.TraceStart = 403; g.TraceStart >= 1; --g.TraceStart) {
    g.TraceY[403] = 150;
    ScrollTrace(g);
  }
  g.TraceStart = 1;
  const auto redRows = [&](int x) {
    std::vector<int> rows;
    for (int y = 0; y < kGraphHeight; ++y)
      if (at(g.GraphImage, x, y) == kRed) rows.push_back(y);
    return rows;
  };
  const auto range = [](int from, int to) {
    std::vector<int> r;
    for (int y = from; y <= to; ++y) r.push_back(y);
    return r;
  };
  for (int x = 0; x <= 401; ++x) ASSERT_EQ(redRows(x), range(149, 151)) << x;
  EXPECT_EQ(redRows(402), range(1, 151));  // the newest column always joins up to row 1
  EXPECT_TRUE(redRows(403).empty());

  // A falling reading: the old point of the newest column is restored to the grid.
  g.TraceY[403] = 50;
  ScrollTrace(g);
  EXPECT_EQ(redRows(402), range(1, 51));
  EXPECT_EQ(redRows(401), range(50, 151));
  EXPECT_EQ(redRows(0), range(149, 151));
  for (int y = 52; y < kGraphHeight; ++y) ASSERT_EQ(at(g.GraphImage, 402, y), at(g.ScreenCopy, 402, y)) << y;
  for (int k = 0; k <= 401; ++k) ASSERT_EQ(g.TraceY[static_cast<std::size_t>(k)], 150) << k;
  EXPECT_EQ(g.TraceY[402], 50);
}

TEST(ScrollTrace, ZeroRowDrawsAtRowOneAndStartPast403DrawsNothing) {
  GraphState g = loadedChart();
  g.TraceStart = 404;
  g.TraceY[403] = 200;
  ScrollTrace(g);
  EXPECT_EQ(g.GraphImage, g.ScreenCopy);
  EXPECT_EQ(g.TraceY[402], 1);

  g.TraceStart = 403;
  g.TraceY[403] = 0;
  ScrollTrace(g);
  EXPECT_EQ(g.TraceY[402], 1);
  EXPECT_EQ(at(g.GraphImage, 402, 0), kRed);
  EXPECT_EQ(at(g.GraphImage, 402, 2), kRed);
  EXPECT_EQ(at(g.GraphImage, 402, 3), at(g.ScreenCopy, 402, 3));
}

TEST(ScrollTrace, RestoreScreenRemovesTheTraceInPlace) {
  GraphState g = loadedChart();
  for (g.TraceStart = 403; g.TraceStart > 300; --g.TraceStart) {
    g.TraceY[403] = 20 + g.TraceStart % 50;
    ScrollTrace(g);
  }
  ASSERT_NE(g.GraphImage, g.ScreenCopy);
  const uchar* bits = g.GraphImage.constBits();
  RestoreScreen(g);
  EXPECT_EQ(g.GraphImage, g.ScreenCopy);
  EXPECT_EQ(g.GraphImage.constBits(), bits);  // the picture shows the same image
}

}  // namespace
}  // namespace corvane::test
