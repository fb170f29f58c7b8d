// The Simulated Board window while the panel's collection runs: the light moved under
// the user's hand shows in the samples, and pulling the board ends the run with the
// one detach message; plugged back in, the next run works.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSlider>

#include "simwindow/SimControlRig.h"
#include "simwindow/frmSimBoard.h"

namespace corvane::test {
namespace {

class SimBoardCollectTest : public ::testing::Test {
 protected:
  SimBoardCollectTest() : window(rig.control) {}

  // Starts a collection; `atCall(n)` runs at the n-th letting of events inside it and
  // returns true to stop the run there. A run that does not end by itself or by
  // `atCall` within `bound` calls is stopped, and the test fails.
  void collect(const std::function<bool(int)>& atCall, int bound = 3000) {
    int calls = 0;
    rig.panel.rig.pump.everyCall = [&](int) {
      if (!rig.p().measure.CollectRunning) return;
      ++calls;
      if (atCall(calls) || calls > bound) rig.panel.panel->cmdStopData_Click();
    };
    rig.panel.click(QStringLiteral("cmdCollectData"));
    rig.panel.rig.pump.everyCall = nullptr;
    EXPECT_LE(calls, bound) << "the run did not end";
    EXPECT_FALSE(rig.panel.panel->isCollecting());
    rig.panel.rig.settle();
  }
  void clickWindow(const char* name) { window.ui().find<QAbstractButton>(QString::fromLatin1(name))->click(); }
  double lastSample() {
    const Program& p = rig.p();
    return p.measure.Samples[static_cast<std::size_t>(std::max(0, p.measure.SampleIndex - 1))];
  }

  SimControlRig rig;
  frmSimBoard window;
};

TEST_F(SimBoardCollectTest, LightMovedDuringARunShowsInTheSamples) {
  const int position = sim::SliderPositionForLux(800);
  double before = 0;
  collect([&](int call) {
    if (call == 200) {
      before = lastSample();
      window.ui().find<QSlider>(QStringLiteral("sldLux"))->setValue(position);
    }
    return call == 400;
  });
  // 12 bits in range 1000: a count per 1000 / 4096 lux, rounded down.
  const auto luxOf = [](double lux) { return std::floor(lux * 4096 / 1000) * 1000 / 4096; };
  EXPECT_NEAR(before, luxOf(320), 0.5);
  EXPECT_NEAR(lastSample(), luxOf(sim::LuxAtSliderPosition(position)), 0.5);
  EXPECT_GT(rig.p().measure.SampleIndex, 20);
}

TEST_F(SimBoardCollectTest, UnplugEndsTheRunWithTheOneMessageAndPlugInLetsTheNextRunWork) {
  Program& p = rig.p();
  bool unplugged = false;
  collect([&](int call) {
    if (call == 100) {
      clickWindow("cmdPlug");
      unplugged = true;
    }
    return false;
  });
  ASSERT_TRUE(unplugged);
  EXPECT_FALSE(p.measure.CollectRunning);
  EXPECT_EQ(rig.panel.text(QStringLiteral("cmdCollectData")), QStringLiteral("Start"));
  EXPECT_EQ(rig.panel.rig.dialogs.messages, QStringList{kDetachMessage});
  EXPECT_EQ(rig.lamp("ShpAttach"), p.colours.ClrFail);
  EXPECT_EQ(window.ui().text(QStringLiteral("cmdPlug")), QStringLiteral("Plug in"));

  clickWindow("cmdPlug");
  rig.panel.rig.settle();
  EXPECT_EQ(rig.lamp("ShpAttach"), p.colours.ClrOk);
  rig.control.setLux(500);
  collect([](int call) { return call == 200; });
  EXPECT_NEAR(lastSample(), 2048 * 1000.0 / 4096, 0.5);
  EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), p.colours.ClrOk);
  EXPECT_EQ(rig.panel.rig.dialogs.messages, QStringList{kDetachMessage});
}

}  // namespace
}  // namespace corvane::test
