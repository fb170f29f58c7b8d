// The strip chart's rasters: grid positions, label positions, trace rows and the
// scrolling trace, pixel by pixel.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <random>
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

// At any size the ten column lines and eleven row lines lie inside the picture, the
// tenth column and the top row included: a width or height that is a multiple of 10
// has its last pixel one short of ten whole steps.
TEST(StripChartGrid, EveryLineLiesInsideAPictureOfAnySize) {
  for (const QSize size : {QSize(400, 300), QSize(401, 301), QSize(404, 304), QSize(410, 310), QSize(809, 611)}) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    QImage graph(size, QImage::Format_RGB32);
    graph.fill(kWhite);
    DrawGrid(graph);
    const GridLines grid = GridLinesOf(size);
    ASSERT_GT(grid.columnStep, 0);
    ASSERT_GT(grid.rowStep, 0);
    for (int k = 1; k <= 10; ++k) {
      ASSERT_LT(grid.column(k), size.width()) << "column " << k;
      for (int y = 0; y < size.height(); ++y) ASSERT_EQ(at(graph, grid.column(k), y), kBlack) << k << "," << y;
    }
    for (int k = 0; k <= 10; ++k) {
      ASSERT_GE(grid.row(k), 0) << "row " << k;
      for (int x = 0; x < size.width(); ++x) ASSERT_EQ(at(graph, x, grid.row(k)), kBlack) << x << "," << k;
    }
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

// A full chart of one reading at `row`: 403 graphed samples, TraceStart lowered as the
// collection does.
GraphState levelChart(std::int32_t row) {
  GraphState g = loadedChart();
  for (g.TraceStart = 403; g.TraceStart >= 1; --g.TraceStart) {
    g.TraceY[403] = row;
    ScrollTrace(g);
  }
  g.TraceStart = 1;
  return g;
}

TEST(ScrollTrace, FullChartCoversColumnsZeroTo402AndErasesAsItMoves) {
  GraphState g = levelChart(150);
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


// The scroll step drawn the plain way, every column every time, straight from what it
// does: the reference the real step must match pixel for pixel.
void plainScrollStep(GraphState& g) {
  const int newest = g.GraphImage.width() - 1;
  if (g.TraceStart > newest) return;
  const QRgb c = qRgb(g.TraceColour[0], g.TraceColour[1], g.TraceColour[2]);
  const auto put = [&](int x, int y) {
    if (y >= 0 && y < g.GraphImage.height()) g.GraphImage.setPixel(x, y, c);
  };
  const auto rows = [](std::int32_t y) { return std::clamp(y, -2, 4096); };
  for (int x = std::max(g.TraceStart - 1, 0); x <= newest - 1; ++x) {
    const auto i = static_cast<std::size_t>(x);
    const std::int32_t old = rows(g.TraceY[i]), next = rows(g.TraceY[i + 1]), after = rows(g.TraceY[i + 2]);
    if (old != next) {
      std::int32_t from = old < next ? std::max(old - 1, 0) : std::max(old + 1, 0);
      std::int32_t to = old < next ? std::max(next + 1, 0) : std::max(next - 1, 0);
      if (from > to) std::swap(from, to);
      for (std::int32_t y = from; y <= std::min(to, g.GraphImage.height() - 1); ++y)
        g.GraphImage.setPixel(x, y, g.ScreenCopy.pixel(x, y));
    }
    const std::int32_t v = next == 0 ? 1 : next;
    put(x, v);
    put(x, v + 1);
    put(x, v - 1);
    for (std::int32_t y = std::min(next, after); y <= std::max(next, after); ++y) put(x, y);
    g.TraceY[i] = v;
  }
}

// Long level stretches (where the step writes nothing the column already holds) broken by steps,
// noise and the edges, with writes to the picture from outside between steps: the grid
// put back, paint over the trace, a new colour, the trace cleared, a new start, a new
// background (saved from the picture, or painted on).
TEST(ScrollTrace, WritingOnlyTheRowsThatChangeLeavesTheSamePixelsAsDrawingEveryColumn) {
  GraphState fast = loadedChart();
  GraphState plain = loadedChart();
  std::mt19937 random(7);
  std::int32_t level = 150;
  for (int step = 0; step < 3000; ++step) {
    const int event = static_cast<int>(random() % 100);
    for (GraphState* g : {&fast, &plain}) {
      if (event == 0) RestoreScreen(*g);
      if (event == 1) {
        QPainter painter(&g->GraphImage);
        painter.fillRect(QRect(100, 100, 60, 60), Qt::blue);
      }
      if (event == 2) g->TraceColour = {0, static_cast<std::uint8_t>(step % 256), 0};
      if (event == 3) {
        ClearTrace(*g);
        g->TraceStart = 403;
      }
      if (event == 4) g->GraphImage.setPixel(50, level, kWhite);
      if (event == 5) SaveScreen(*g);  // the background now holds the trace as it is
      if (event == 6) {
        QPainter painter(&g->ScreenCopy);
        painter.fillRect(QRect(step % 380, 0, 20, 304), QColor(0, 0, step % 256));
      }
    }
    if (random() % 40 == 0) level = static_cast<std::int32_t>(random() % 310) - 3;
    const std::int32_t row = random() % 8 == 0 ? level + static_cast<std::int32_t>(random() % 5) - 2 : level;
    fast.TraceY[403] = plain.TraceY[403] = row;
    const QImage before = fast.GraphImage.copy();
    const QRect changed = ScrollTrace(fast);
    plainScrollStep(plain);
    ASSERT_EQ(fast.GraphImage, plain.GraphImage) << "step " << step;
    ASSERT_EQ(fast.TraceY, plain.TraceY) << "step " << step;
    // Every pixel the step changed lies inside what it reports.
    for (int y = 0; y < kGraphHeight; ++y) {
      const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
      const auto* now = reinterpret_cast<const QRgb*>(fast.GraphImage.constScanLine(y));
      for (int x = 0; x < kGraphWidth; ++x) {
        if (was[x] != now[x]) {
          ASSERT_TRUE(changed.contains(x, y)) << x << "," << y;
        }
      }
    }
    for (GraphState* g : {&fast, &plain})
      if (g->TraceStart > 1) --g->TraceStart;
  }
}

// Steps put off to the next frame (StepTrace, DrawTrace at the frame) against every step
// drawn as it is taken, at the design size and at twice the screen's pixels (where the
// row past the newest column is 0): the same pixels at every frame and after every
// restore, save, new colour, new start and paint from outside (after what waits is
// drawn, as the chart's own writers do), with rows out of the picture's reach (below 1
// and beyond its bottom) now and then.
TEST(StepTrace, StepsDrawnOnceAFrameLeaveThePixelsOfEveryStepDrawnAsItIsTaken) {
  for (const double ratio : {1.0, 2.0}) {
    GraphState atFrames = loadedChart();
    GraphState eachStep = loadedChart();
    for (GraphState* g : {&atFrames, &eachStep}) {
      PrepareChartImages(*g, {kGraphWidth, kGraphHeight}, {kLabelWidth, kLabelHeight}, kGraphAt, ratio);
      DrawGrid(g->GraphImage);
      SaveScreen(*g);
      ClearTrace(*g);
      g->TraceStart = NewestColumn(*g);
    }
    const int newest = NewestColumn(atFrames);
    std::mt19937 random(11);
    std::int32_t level = 150;
    int frames = 0;
    for (int step = 0; step < 4000; ++step) {
      const int event = static_cast<int>(random() % 200);
      for (GraphState* g : {&atFrames, &eachStep}) {
        if (event == 0) RestoreScreen(*g);
        if (event == 1) g->TraceColour = {0, static_cast<std::uint8_t>(step % 256), 0};
        if (event == 2) {
          ClearTrace(*g);
          RestoreScreen(*g);
          g->TraceStart = newest;
        }
        if (event == 3) SaveScreen(*g);  // the background now holds the trace as it is
        if (event == 4) {
          // Paint from outside, over what the steps waiting would have drawn first.
          DrawTrace(*g);
          QPainter painter(&g->GraphImage);
          painter.fillRect(QRect(300, 100, 60, 60), Qt::blue);
        }
      }
      if (random() % 40 == 0) level = static_cast<std::int32_t>(random() % (atFrames.GraphImage.height() + 8)) - 3;
      const std::int32_t row = random() % 8 == 0 ? level + static_cast<std::int32_t>(random() % 5) - 2 : level;
      atFrames.TraceY[static_cast<std::size_t>(newest)] = eachStep.TraceY[static_cast<std::size_t>(newest)] = row;
      StepTrace(atFrames);
      ScrollTrace(eachStep);
      ASSERT_EQ(atFrames.TraceY, eachStep.TraceY) << "step " << step;
      if (random() % 6 == 0 || event <= 4) {
        DrawTrace(atFrames);
        ++frames;
        ASSERT_EQ(atFrames.GraphImage, eachStep.GraphImage) << "ratio " << ratio << ", step " << step;
      }
      for (GraphState* g : {&atFrames, &eachStep})
        if (g->TraceStart > 1) --g->TraceStart;
    }
    EXPECT_GT(frames, 500);
  }
}

// The step reports only what it changed, so the repaint is small: nothing on a level
// trace (the newest column's join up to row 1 included), the newest columns and only
// the rows between the readings when the reading moves.
TEST(ScrollTrace, ALevelTraceRepaintsNothingAndAStepOnlyItsNewestColumnsAndRows) {
  GraphState g = levelChart(120);
  g.TraceY[403] = 120;
  EXPECT_TRUE(ScrollTrace(g).isEmpty());
  g.TraceY[403] = 110;
  const QRect changed = ScrollTrace(g);
  EXPECT_GE(changed.left(), 401) << changed.left();
  EXPECT_GE(changed.top(), 100) << changed.top();
  EXPECT_LE(changed.bottom(), 125) << changed.bottom();
}

}  // namespace
}  // namespace corvane::test
