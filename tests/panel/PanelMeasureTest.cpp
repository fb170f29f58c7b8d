// The panel's single readings and its strip-chart pictures, on real widgets against
// the simulated board.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QPaintEvent>
#include <QRegion>

#include "core/TextRules.h"
#include "measure/StripChart.h"
#include "panel/PanelFixture.h"

namespace corvane::test {
namespace {

class PanelMeasureTest : public PanelFixture {
 protected:
  QImage shown(const QString& picture) { return rig().widget(picture)->grab().toImage(); }
  int lamp(const QString& name) { return ui().lampColour(name); }
  QStringList labelTexts() {
    QWidget* labels = rig().widget(QStringLiteral("Picture2"));
    QStringList out;
    for (const auto& l : GridLabelLayout(p().graph, p().panel, p().graph.GraphImage.size(), labels->font(), 7560))
      out << l.text;
    return out;
  }
};

TEST_F(PanelMeasureTest, LoadShowsTheEmptyGridAndSavesItAsTheBackground) {
  const GraphState& g = p().graph;
  ASSERT_EQ(g.GraphImage.size(), QSize(404, 304));
  ASSERT_EQ(g.LabelImage.size(), QSize(504, 360));
  EXPECT_EQ(g.ScreenCopy, g.GraphImage);

  // What the graph picture shows on screen is the chart's image.
  const QImage picture = shown(QStringLiteral("Picture1"));
  ASSERT_EQ(picture.size(), QSize(404, 304));
  for (const QPoint pt : {QPoint(40, 10), QPoint(400, 150), QPoint(10, 303), QPoint(10, 3)})
    EXPECT_EQ(picture.pixel(pt), qRgb(0, 0, 0)) << pt.x() << "," << pt.y();
  for (const QPoint pt : {QPoint(0, 10), QPoint(403, 150), QPoint(41, 10), QPoint(10, 302)})
    EXPECT_EQ(picture.pixel(pt), qRgb(255, 255, 255)) << pt.x() << "," << pt.y();

  // The label picture carries the labels; the value column starts at "00000".
  const QStringList texts = labelTexts();
  EXPECT_EQ(texts.first(), QStringLiteral("00000"));
  EXPECT_TRUE(texts.contains(QStringLiteral("04100")));
  bool inked = false;
  for (int y = 0; y < g.LabelImage.height() && !inked; ++y)
    for (int x = 0; x < g.LabelImage.width() && !inked; ++x) inked = qAlpha(g.LabelImage.pixel(x, y)) != 0;
  EXPECT_TRUE(inked);
}

TEST_F(PanelMeasureTest, ScrollShowsTheTraceAndManualRescaleRedrawsLabelsAndRemovesIt) {
  auto& g = p().graph;
  g.TraceStart = 403;
  g.TraceY[403] = 60;
  panel().ScrollTrace();
  EXPECT_EQ(shown(QStringLiteral("Picture1")).pixel(402, 60), qRgb(255, 0, 0));
  const QImage labelsBefore = g.LabelImage.copy();

  ui().setText(QStringLiteral("txtScale"), QStringLiteral("25000"));
  ui().setText(QStringLiteral("txtScaleMin"), QStringLiteral("-25000"));
  rig().click(QStringLiteral("cmdScale"));

  EXPECT_EQ(g.GraphImage, g.ScreenCopy);
  EXPECT_EQ(shown(QStringLiteral("Picture1")).pixel(402, 60), qRgb(255, 255, 255));
  EXPECT_NE(g.LabelImage, labelsBefore);
  const QStringList texts = labelTexts();
  EXPECT_EQ(texts[0], QStringLiteral("-25000"));
  EXPECT_EQ(texts[20], QStringLiteral("25000"));

  // A scale without a span draws its labels and leaves nothing broken.
  ui().setText(QStringLiteral("txtScale"), QStringLiteral("99"));
  ui().setText(QStringLiteral("txtScaleMin"), QStringLiteral("100"));
  rig().click(QStringLiteral("cmdScale"));
  EXPECT_EQ(g.GraphMax, g.GraphMin);
  EXPECT_FALSE(TraceRow(g, p().panel, 100).has_value());
  EXPECT_EQ(labelTexts()[20], QStringLiteral("00100"));
}

TEST_F(PanelMeasureTest, ReadAdcShowsTheDataRegistersAndFlipsTheirLamps) {
  rig().rig.board.setChipRegister(2, 0x0A);
  rig().rig.board.setChipRegister(3, 0x03);
  rig().rig.board.clearCommandLog();

  const int colours[] = {p().colours.ClrOk, p().colours.ClrAlt, p().colours.ClrOk};
  for (int press = 0; press < 3; ++press) {
    SCOPED_TRACE(press);
    ui().setText(QStringLiteral("txtRegRd_2"), QStringLiteral("XX"));
    rig().click(QStringLiteral("cmdRead_ADC"));
    EXPECT_EQ(rig().text(QStringLiteral("txtRegRd_2")), QStringLiteral("0A"));
    EXPECT_EQ(rig().text(QStringLiteral("txtRegRd_3")), QStringLiteral("03"));
    EXPECT_EQ(lamp(QStringLiteral("ShpIndrd_2")), colours[press]);
    EXPECT_EQ(lamp(QStringLiteral("ShpIndrd_3")), colours[press]);
  }
  const auto commands = rig().rig.board.sensorCommands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0], (std::vector<std::uint8_t>{2, 0x89, 2}));
  EXPECT_EQ(p().tx.TxLength, 5u);
  EXPECT_EQ(p().tx.TxBuf[0], 2);  // the board's status: two bytes read
}

TEST_F(PanelMeasureTest, ProxIrAtFullScaleShowsNaAndPaintsTheSwatchFromTheLastReading) {
  rig().click(QStringLiteral("OptPSrc_0"));  // 100 mA: a close mirror saturates the proximity count
  sim::SimScene scene = rig().rig.board.scene();
  scene.proximity = 1.0;
  scene.infrared = 0.1;  // 409 at 12 bits
  rig().rig.board.setScene(scene);
  rig().click(QStringLiteral("OptProxE_1"));  // IR After: the last reading is the IR one

  QWidget* button = rig().widget(QStringLiteral("cmdProx_IR"));
  QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
  QCoreApplication::sendEvent(button, &focus);
  EXPECT_TRUE(rig().visible(QStringLiteral("Frame9")));

  // With the link opened per access, the measurement lets events run once at its end:
  // the button is still disabled and the bus still held then.
  p().link.KeepLinkOpen = false;
  bool disabledInside = false, busyInside = false;
  rig().rig.pump.everyCall = [&](int) {
    disabledInside = disabledInside || !button->isEnabled();
    busyInside = busyInside || p().tx.BusBusy;
  };
  rig().click(QStringLiteral("cmdProx_IR"));
  rig().rig.pump.everyCall = nullptr;
  p().link.KeepLinkOpen = true;

  EXPECT_TRUE(disabledInside);
  EXPECT_TRUE(busyInside);
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(p().tx.BusBusy);
  EXPECT_EQ(rig().text(QStringLiteral("txtProx_IR_4")), QStringLiteral("4095"));
  EXPECT_EQ(rig().text(QStringLiteral("txtProx_IR_5")), QStringLiteral("409"));
  EXPECT_EQ(rig().text(QStringLiteral("txtProx_IR_6")), QStringLiteral("NA"));
  EXPECT_EQ(rig().text(QStringLiteral("txtProx_IR_0")), QStringLiteral("0F"));
  EXPECT_EQ(rig().text(QStringLiteral("txtProx_IR_1")), QStringLiteral("FF"));
  EXPECT_EQ(rig().text(QStringLiteral("lblIR1_1")), QStringLiteral(" 409"));
  EXPECT_EQ(p().measure.ProxMinusIr, -9999);
  EXPECT_EQ(lamp(QStringLiteral("ShpOVRange_0")), p().colours.ClrFail);
  EXPECT_EQ(lamp(QStringLiteral("ShpOVRange_1")), p().colours.ClrOk);
  EXPECT_EQ(lamp(QStringLiteral("ShpOVRange_2")), p().colours.ClrOff);
  // 255 / 4095 x 409 = 25.47
  EXPECT_EQ(ui().backColour(QStringLiteral("Picture3")), QColor(25, 0, 0));
}


// The regions the graph picture paints.
class PaintedRegions : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      painted += static_cast<QPaintEvent*>(e)->region();
      ++paints;
    }
    return false;
  }
  QRegion painted;
  int paints = 0;
};

// On screen, the trace's steps between two frames are painted by the next frame, all of
// them: every pixel a step changed lies in what the graph picture painted.
TEST_F(PanelMeasureTest, TraceStepsWithinAFrameAreAllPaintedByTheNextFrame) {
  auto& g = p().graph;
  panel().show();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  QWidget* picture = rig().widget(QStringLiteral("Picture1"));
  ASSERT_NE(picture, nullptr);
  QWidget* view = picture->findChild<QWidget*>();
  ASSERT_NE(view, nullptr);
  PaintedRegions regions;
  view->installEventFilter(&regions);
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };

  g.TraceStart = 380;
  for (int round = 0; round < 3; ++round) {
    rig().rig.clock.advance(1000);  // a frame has passed: the first step is painted at once
    const QImage before = g.GraphImage.copy();
    regions.painted = {};
    regions.paints = 0;
    // Steps within one frame, the trace moving up and down through the rows.
    for (int step = 0; step < 6; ++step) {
      g.TraceY[403] = 40 + 37 * ((step + round) % 5);
      panel().ScrollTrace();
      if (g.TraceStart > 2) --g.TraceStart;
      settle();
    }
    const int paintsWithinTheFrame = regions.paints;
    rig().rig.clock.advance(1000);
    settle();
    EXPECT_LE(paintsWithinTheFrame, 1) << round;  // the rest is held for the frame
    EXPECT_GT(regions.paints, paintsWithinTheFrame) << round;
    int changed = 0, unpainted = 0;
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x) {
        if (before.pixel(x, y) == g.GraphImage.pixel(x, y)) continue;
        ++changed;
        if (!regions.painted.contains(QPoint(x, y))) ++unpainted;
      }
    EXPECT_GT(changed, 0) << round;
    EXPECT_EQ(unpainted, 0) << round;
  }
}

}  // namespace
}  // namespace corvane::test
