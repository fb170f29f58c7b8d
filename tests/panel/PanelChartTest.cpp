// The panel's strip chart at the desktop fonts users run: the pictures take the sizes
// the grown panel gives them, and a steady 500 lux collected on the 0..1000 scale is
// drawn on the "00500" line from the first column to the last, with every label clear
// of the graph.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>

#include "core/TextRules.h"
#include "measure/StripChart.h"
#include "panel/PanelFixture.h"
#include "support/FormWalk.h"

namespace corvane::test {
namespace {

// The font is set before the fixture builds its panel.
struct FontFirst {
  explicit FontFirst(double points) : font(points) {}
  DesktopFontAt font;
};

class PanelChartAtFont : public ::testing::WithParamInterface<double>, public FontFirst, public PanelFixture {
 protected:
  PanelChartAtFont() : FontFirst(GetParam()) {}
  static sim::SimScene steady500() {
    sim::SimScene s = SimRig::constantScene();
    s.lux = 500;
    return s;
  }
};

TEST_P(PanelChartAtFont, Steady500LuxIsDrawnOnThe500LineAcrossTheWholeGraph) {
  rig().rig.board.setScene(steady500());
  rig().click(QStringLiteral("OptMeasure_5"));  // "ALS Cont.", range 1000 at 12 bits
  rig().type(QStringLiteral("txtScale"), QStringLiteral("1000"));
  rig().type(QStringLiteral("txtScaleMin"), QStringLiteral("0"));
  rig().click(QStringLiteral("cmdScale"));

  const GraphState& g = p().graph;
  QWidget* graph = rig().widget(QStringLiteral("Picture1"));
  ASSERT_EQ(g.GraphImage.size(), graph->size() * graph->devicePixelRatioF());
  if (GetParam() > 9) {
    EXPECT_GT(g.GraphImage.width(), kGraphWidth);  // the panel grew with the font
  }

  const int newest = NewestColumn(g);
  collect(newest + 12);
  EXPECT_EQ(rig().text(QStringLiteral("txtReading")), QStringLiteral("500.00"));
  EXPECT_EQ(g.ValueAxisLabels[5], QStringLiteral("500"));

  const QImage shown = graph->grab().toImage();
  const int line = GridLinesOf(g.GraphImage.size()).row(5);
  for (int x = 0; x < newest; ++x) {
    int first = -1, last = -1;
    for (int y = 0; y < shown.height(); ++y)
      if (shown.pixel(x, y) == qRgb(255, 0, 0)) {
        if (first < 0) first = y;
        last = y;
      }
    ASSERT_NE(first, -1) << "no trace in column " << x;
    ASSERT_TRUE(line >= first - 1 && line <= last + 1) << "column " << x << ": rows " << first << ".." << last
                                                        << ", line " << line;
  }

  // The labels as the panel prints them: inside the label picture, clear of the graph.
  QWidget* labels = rig().widget(QStringLiteral("Picture2"));
  const QFontMetricsF metrics(DeviceFont(labels->font(), g.PixelRatio));
  const QRectF picture(QPointF(0, 0), QSizeF(g.LabelImage.size()));
  const QRectF graphBox(QPointF(g.GraphAt), QSizeF(g.GraphImage.size()));
  EXPECT_EQ(g.GraphAt, graph->pos() * g.PixelRatio);
  for (const PlacedLabel& l : GridLabelLayout(g, p().panel, g.GraphImage.size(), labels->font(),
                                              g.LabelImage.width() * 15)) {
    const QString words = l.text.trimmed();
    const QRectF box(l.at.x() + metrics.horizontalAdvance(l.text.left(l.text.indexOf(words))), l.at.y(),
                     metrics.horizontalAdvance(words), metrics.height());
    EXPECT_TRUE(picture.contains(box)) << l.text.toStdString();
    EXPECT_FALSE(box.intersects(graphBox)) << l.text.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(DesktopPoints, PanelChartAtFont, ::testing::Values(9.0, 10.0, 11.0, 14.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return std::to_string(static_cast<int>(info.param)) + "pt";
                         });

}  // namespace
}  // namespace corvane::test
