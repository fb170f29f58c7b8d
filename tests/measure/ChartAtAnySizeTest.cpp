// The strip chart at the sizes the panel gives it for other desktop fonts and at
// device pixel ratios above 1: readings land on the lines of their labels, the trace
// runs across the whole graph, and the labels keep clear of the grid and each other.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <cmath>

#include "core/TextRules.h"
#include "measure/StripChart.h"

namespace corvane::test {
namespace {

const QRgb kRed = qRgb(255, 0, 0);

struct ChartCase {
  double desktopPoints;  // the desktop font; the panel draws a point and a half smaller
  double pixelRatio;
};

std::string caseName(const ::testing::TestParamInfo<ChartCase>& info) {
  return "Font" + std::to_string(static_cast<int>(info.param.desktopPoints)) + "ptRatio" +
         std::to_string(static_cast<int>(info.param.pixelRatio));
}

class ChartAtAnySize : public ::testing::TestWithParam<ChartCase> {
 protected:
  ChartAtAnySize() {
    font.setPointSizeF(GetParam().desktopPoints - 1.5);
    // The panel spreads its design in proportion to its font (7.5 points the design's).
    const double factor = std::max(1.0, font.pointSizeF() / 7.5);
    const auto px = [factor](int twips) { return static_cast<int>(std::lround(twips * factor / 15.0)); };
    PrepareChartImages(g, {px(6060), px(4560)}, {px(7560), px(5400)}, {px(780), px(300)}, GetParam().pixelRatio);
    DrawGrid(g.GraphImage);
    SaveScreen(g);
    std::fill(g.TraceY.begin() + 1, g.TraceY.end(), 1);
    g.TraceColour = {255, 0, 0};
    // The scale of "1000" and "0": GraphMax 1001, labels 0, 100, ..., 1000.
    g.GraphMax = 1001;
    g.GraphMin = 0;
    g.GraphSpan = 1001;
    for (int i = 0; i <= 10; ++i) {
      g.ValueAxisLabels[i] = PlainText(100 * i);
      g.RawAxisLabels[i] = PlainText(6554 * i);
      g.TimeAxisLabels[i] = PlainText(40 * i);
    }
    panel.ValueUnit = QStringLiteral("Lux");
    panel.RawUnit = QStringLiteral("AD Cnt");
  }

  // A whole chart of one reading, graphed as the collection does it.
  void graphConstant(double reading) {
    ClearTrace(g);
    RestoreScreen(g);
    const int newest = NewestColumn(g);
    for (g.TraceStart = newest; g.TraceStart >= 1; --g.TraceStart) {
      g.TraceY[static_cast<std::size_t>(newest)] = *TraceRow(g, panel, reading);
      ScrollTrace(g);
    }
  }
  // The red rows of column x, first and last; {-1, -1} when it has none.
  std::pair<int, int> redRows(int x) const {
    int first = -1, last = -1;
    for (int y = 0; y < g.GraphImage.height(); ++y)
      if (g.GraphImage.pixel(x, y) == kRed) {
        if (first < 0) first = y;
        last = y;
      }
    return {first, last};
  }

  GraphState g;
  PanelConfig panel;
  QFont font;
};

TEST_P(ChartAtAnySize, AReadingEqualToARowLabelIsDrawnOnThatLabelsLine) {
  const GridLines grid = GridLinesOf(g.GraphImage.size());
  for (const int k : {1, 5, 9}) {
    SCOPED_TRACE(k);
    graphConstant(LeadingNumber(g.ValueAxisLabels[k]));
    const int line = grid.row(k);
    // Every column of the trace covers the line or touches it.
    for (int x = 0; x < NewestColumn(g) - 1; ++x) {
      const auto [first, last] = redRows(x);
      ASSERT_GE(line, first - 1) << "column " << x;
      ASSERT_LE(line, last + 1) << "column " << x;
    }
    // Away from the design's own rows, the trace's middle row is the line, to a pixel.
    if (g.GraphImage.height() != kGraphHeight) {
      EXPECT_LE(std::abs(g.TraceY[0] - line), 1);
    }
  }
}

TEST_P(ChartAtAnySize, TheTraceRunsFromTheFirstColumnToTheOneBeforeTheNewest) {
  graphConstant(500);
  const int newest = NewestColumn(g);
  EXPECT_EQ(newest, g.GraphImage.width() - 1);
  for (int x = 0; x < newest; ++x) ASSERT_NE(redRows(x).first, -1) << "column " << x;
  EXPECT_EQ(redRows(newest).first, -1);
}

TEST_P(ChartAtAnySize, GridFitsWithAllItsLines) {
  const GridLines grid = GridLinesOf(g.GraphImage.size());
  EXPECT_GE(grid.row(10), 0);
  EXPECT_LT(grid.column(10), g.GraphImage.width());
  // Each line is black across the whole picture.
  for (int k = 0; k <= 10; ++k) {
    EXPECT_EQ(g.ScreenCopy.pixel(g.GraphImage.width() / 2 + 1, grid.row(k)), qRgb(0, 0, 0)) << "row " << k;
    if (k > 0) {
      EXPECT_EQ(g.ScreenCopy.pixel(grid.column(k), 1), qRgb(0, 0, 0)) << "column " << k;
    }
  }
}

TEST_P(ChartAtAnySize, LabelsLieInsideTheirPictureClearOfTheGraphAndOfEachOther) {
  // The longest texts each column can show: a sign and five digits.
  g.ValueAxisLabels[0] = g.RawAxisLabels[0] = QStringLiteral("-25000");
  const int widthTwips = g.LabelImage.width() * 15;
  const auto layout = GridLabelLayout(g, panel, g.GraphImage.size(), font, widthTwips);
  const QFontMetricsF metrics(DeviceFont(font, g.PixelRatio));
  const QRectF picture(QPointF(0, 0), QSizeF(g.LabelImage.size()));
  const QRectF graph(QPointF(g.GraphAt), QSizeF(g.GraphImage.size()));
  std::vector<QRectF> boxes;
  for (const PlacedLabel& l : layout) {
    // The samples line starts with blanks: its box is where its words are.
    const QString blanks = l.text.left(l.text.size() - l.text.trimmed().size());
    const double x = l.at.x() + metrics.horizontalAdvance(blanks);
    boxes.push_back(QRectF(x, l.at.y(), metrics.horizontalAdvance(l.text.trimmed()), metrics.height()));
  }
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    SCOPED_TRACE(layout[i].text.toStdString());
    EXPECT_TRUE(picture.contains(boxes[i])) << boxes[i].x() << "," << boxes[i].y() << " " << boxes[i].width() << "x"
                                            << boxes[i].height();
    EXPECT_FALSE(boxes[i].intersects(graph)) << boxes[i].x() << "," << boxes[i].y();
    for (std::size_t j = i + 1; j < boxes.size(); ++j)
      EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "and " << layout[j].text.toStdString();
  }

  // What is drawn is sharp ink inside those boxes, at the picture's device pixels.
  DrawGridLabels2(g, panel, font, widthTwips);
  int inked = 0;
  for (int y = 0; y < g.LabelImage.height(); ++y)
    for (int x = 0; x < g.LabelImage.width(); ++x) {
      if (qAlpha(g.LabelImage.pixel(x, y)) == 0) continue;
      ++inked;
      bool inside = false;
      for (const QRectF& b : boxes) inside = inside || b.adjusted(-2, -2, 2, 2).contains(x + 0.5, y + 0.5);
      ASSERT_TRUE(inside) << x << "," << y;
    }
  EXPECT_GT(inked, 0);
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, ChartAtAnySize,
                         ::testing::Values(ChartCase{9, 1}, ChartCase{10, 1}, ChartCase{11, 1}, ChartCase{14, 1},
                                           ChartCase{9, 2}, ChartCase{10, 2}, ChartCase{11, 2}, ChartCase{14, 2}),
                         caseName);

}  // namespace
}  // namespace corvane::test
