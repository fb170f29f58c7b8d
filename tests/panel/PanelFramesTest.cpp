// What the panel shows at every frame of a collection: the chart's steps drawn once a
// frame and the readout boxes' faces kept, against the same collection with every
// change drawn in full as it comes (each step at once, each face by the style). The
// window's frames and the chart's image must be the same pixels at every frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <vector>

#include "measure/StripChart.h"
#include "panel/PanelFixture.h"
#include "ui/RepaintPacer.h"

namespace corvane::test {
namespace {

size_t pixelsHash(const QImage& image) {
  return qHashBits(image.constBits(), static_cast<size_t>(image.sizeInBytes()), image.width() * 31u + image.height());
}

struct Frame {
  size_t window = 0;
  size_t chart = 0;
  int pass = 0;
  bool operator==(const Frame&) const = default;
};

class PanelFramesTest : public PanelFixture {
 protected:
  // 2000 passes at 8 ms on the fake clock, the panel on screen, with a rescale and a
  // "Clear" on the way: the window and the chart as each frame left them.
  std::vector<Frame> framesOfACollection(bool inFull) {
    reload(QStringLiteral("LXQ6540"));
    panel().setDrawnInFull(inFull);
    panel().show();
    // The panel is wider than the test's screen: it is scrolled to its right side,
    // where the readouts are, with the swatch and the chart's newest columns.
    auto* scroll = qobject_cast<QScrollArea*>(panel().centralWidget());
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    rig().rig.settle();
    for (const char* box : {"txtReading", "txtADCRaw", "txtADMax_5", "Picture1", "Picture3"}) {
      QWidget* w = rig().widget(QString::fromLatin1(box));
      const QRect inView(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
      EXPECT_TRUE(scroll->viewport()->rect().intersects(inView)) << box;
    }
    rig().type(QStringLiteral("txtInterval"), QStringLiteral("8"));
    long framesPainted = 0;
    for (QObject* child : panel().children())
      if (auto* pacer = dynamic_cast<RepaintPacer*>(child)) pacer->addBeforeFrame(&panel(), [&] { ++framesPainted; });
    std::vector<Frame> frames;
    long seen = 0;
    int pass = 0;
    auto& pump = rig().rig.pump;
    const auto capture = [&] {
      if (framesPainted == seen) return;
      seen = framesPainted;
      const QImage window = panel().screen()->grabWindow(panel().winId()).toImage();
      frames.push_back({pixelsHash(window), pixelsHash(p().graph.GraphImage), pass});
    };
    // Frames are painted within the events a pass lets run; each is taken as it is left.
    int started = 0, ended = 0;
    pump.everyCall = [&](int) {
      capture();
      if (!p().measure.CollectRunning) return;
      if (p().tx.BusBusy) {
        if (ended < started) return;
        pass = ++started;
        if (pass == 700) {
          rig().type(QStringLiteral("txtScale"), QStringLiteral("3000"));
          rig().click(QStringLiteral("cmdScale"));
        }
        if (pass == 1300) rig().click(QStringLiteral("cmdClearHist"));
        return;
      }
      if (started > ended && ++ended == 2000) panel().cmdStopData_Click();
    };
    rig().click(QStringLiteral("cmdCollectData"));
    pump.everyCall = nullptr;
    EXPECT_EQ(ended, 2000);
    return frames;
  }
};

TEST_F(PanelFramesTest, EveryFrameShowsTheSamePixelsAsEveryChangeDrawnInFull) {
  const std::vector<Frame> stepByStep = framesOfACollection(true);
  const std::vector<Frame> onceAFrame = framesOfACollection(false);
  ASSERT_GT(stepByStep.size(), 200u);  // frames of a 10 s collection at 30 a second
  ASSERT_EQ(onceAFrame.size(), stepByStep.size());
  for (std::size_t i = 0; i < stepByStep.size(); ++i) {
    ASSERT_EQ(onceAFrame[i].pass, stepByStep[i].pass) << "frame " << i;
    ASSERT_EQ(onceAFrame[i].chart, stepByStep[i].chart) << "chart at frame " << i << ", pass " << stepByStep[i].pass;
    ASSERT_EQ(onceAFrame[i].window, stepByStep[i].window) << "window at frame " << i << ", pass " << stepByStep[i].pass;
  }
}

}  // namespace
}  // namespace corvane::test
