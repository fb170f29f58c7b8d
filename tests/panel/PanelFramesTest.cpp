// What the panel shows at every frame of a collection: the chart's steps drawn once a
// frame, against the same collection with every step drawn at once as it is taken. The
// window's frames and the chart's image must be the same pixels at every frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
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
  std::vector<Frame> framesOfACollection(bool eachStepAtOnce) {
    reload(QStringLiteral("LXQ6540"));
    panel().setTraceDrawnEachStep(eachStepAtOnce);
    panel().show();
    rig().rig.settle();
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

TEST_F(PanelFramesTest, ChartDrawnOnceAFrameShowsTheSamePixelsAtEveryFrameAsEachStepDrawnAtOnce) {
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
