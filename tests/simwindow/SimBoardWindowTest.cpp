// The "Simulated Board" window on the offscreen platform, over the sensor panel on the
// simulated board: its controls show the board as set, and acting on them moves the
// board the program talks to.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDoubleSpinBox>
#include <QMenuBar>
#include <QSlider>
#include <QTimer>

#include "shell/frmStartup.h"
#include "shell/CommandLine.h"
#include "simwindow/SimControlRig.h"
#include "simwindow/frmSimBoard.h"

namespace corvane::test {
namespace {

// Drives the window's widgets by object name and checks two ends: the scene, faults and chip state
// behind the control, and what the sensor panel reads and shows in its lamps. The fixture tests
// share one rig, whose panel talks to the same simulated board the window changes, so a setting
// made here can be followed into a conversion count. Two tests build their own board first,
// because they check what a new window picks up from settings already there. The last leaves the
// window out and checks only the menu items that open it.
class SimBoardWindowTest : public ::testing::Test {
 protected:
  SimBoardWindowTest() : window(rig.control) {}

  // ASSERT_NE cannot be used in a function that returns a value, so a wrong name or widget type is
  // recorded here with the name, and null goes back to the caller.
  template <typename T>
  T* find(const char* name) {
    T* w = window.ui().find<T>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QString text(const char* name) { return window.ui().text(QString::fromLatin1(name)); }
  bool checked(const char* name) { return window.ui().isChecked(QString::fromLatin1(name)); }
  // Looking up the common base class lets one helper press both cmdPlug and the check boxes. A
  // click on a check box toggles it, so a second click undoes the first.
  void click(const char* name) { find<QAbstractButton>(name)->click(); }

  // The rig must stay declared ahead of the window: members are built in this order and destroyed
  // in reverse, and the window is constructed over rig.control.
  SimControlRig rig;
  frmSimBoard window;
};

TEST(SimBoardWindowSceneTest, ControlsShowTheBoardGivenOnTheCommandLine) {
  const struct {
    QStringList args;
    int luxPosition;
    double lux, ir, prox;
    bool noise, vary;
    int latencyMs;
    // An even spread within ±3 % has a standard deviation of 3 / √3 = 1.73, which the box shows as
    // 1.7. Rows that leave this field out expect that figure even where the noise box is unticked.
    double noiseSd = 1.7;  // "Noise (SD) %": the varying scene's noise, even within ±3 %, has an SD of 1.73 %
  } cases[] = {
      {{"--sim-lux", "2500", "--sim-ir", "0.4", "--sim-prox", "0.8", "--sim-latency", "250"},
       sim::SliderPositionForLux(2500), 2500, 0.4, 0.8, false, false, 250},
      {{"--sim-lux", "0"}, 0, 0, 0.15, 0.35, false, false, 0},
      {{"--sim-latency", "60000"}, sim::SliderPositionForLux(320), 320, 0.15, 0.35, true, true, 60000},
      {{"--sim-lux", "250000", "--sim-vary"}, sim::kLuxSliderTop, 250000, 0.15, 0.35, true, true, 0},
      {{}, sim::SliderPositionForLux(320), 320, 0.15, 0.35, true, true, 0},
      {{"--sim-lux", "500", "--sim-noise", "2"}, sim::SliderPositionForLux(500), 500, 0.15, 0.35, true, false, 0, 2.0},
      {{"--sim-noise", "0.5", "--sim-vary"}, sim::SliderPositionForLux(320), 320, 0.15, 0.35, true, true, 0, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    QCommandLineParser parser;
    const LaunchRequest request =
        ParseLaunchOptions(parser, QStringList{"corvane-als", "--sim-window"} + c.args);
    ASSERT_EQ(request.outcome, LaunchRequest::Outcome::Run) << request.text.toStdString();
    // A reference into request, which therefore has to live until the end of the pass.
    const LaunchOptions& options = request.options;
    ASSERT_TRUE(options.simulate && options.simWindow);
    // The simulated board as the application builds it from the options.
    FakeClock clock;
    sim::SimBoard board(clock, options.scene);
    sim::SimulatedUsbLibrary usb(clock, board);
    // Set before the window is built, since the window is expected to take its first display from
    // the faults as they stand then.
    usb.faults().latencyMs = options.simLatencyMs;
    sim::SimBoardControl control(board, usb);
    frmSimBoard window(control);
    WidgetControlSurface& ui = window.ui();

    EXPECT_EQ(ui.find<QSlider>("sldLux")->value(), c.luxPosition);
    EXPECT_DOUBLE_EQ(ui.find<QDoubleSpinBox>("txtLux")->value(), c.lux);
    // The infrared and proximity sliders count in thousandths, so 0.4 is position 400. Rounding
    // keeps a product that lands just under a whole number from being cut to the position below.
    EXPECT_EQ(ui.find<QSlider>("sldIr")->value(), qRound(c.ir * 1000));
    EXPECT_DOUBLE_EQ(ui.find<QDoubleSpinBox>("txtIr")->value(), c.ir);
    EXPECT_EQ(ui.find<QSlider>("sldProx")->value(), qRound(c.prox * 1000));
    EXPECT_DOUBLE_EQ(ui.find<QDoubleSpinBox>("txtProx")->value(), c.prox);
    EXPECT_EQ(ui.isChecked("chkNoise"), c.noise);
    EXPECT_DOUBLE_EQ(ui.find<QDoubleSpinBox>("txtNoise")->value(), c.noiseSd);
    EXPECT_EQ(ui.isChecked("chkVary"), c.vary);
    // There is no separate switch for slow transfers: a latency above 0 is what ticks the box. At
    // 0 the amount box is not compared, because it then holds an amount that is not in force.
    EXPECT_EQ(ui.isChecked("chkSlow"), c.latencyMs > 0);
    if (c.latencyMs > 0) {
      EXPECT_DOUBLE_EQ(ui.find<QDoubleSpinBox>("txtLatency")->value(), c.latencyMs);
    }
    EXPECT_FALSE(ui.isChecked("chkShort"));
    EXPECT_FALSE(ui.isChecked("chkNoAnswer"));
    EXPECT_FALSE(ui.isChecked("chkWithhold"));
    // Showing the settings moves nothing on the board.
    EXPECT_EQ(board.scene().lux, c.lux);
    // Compared with the parsed scene and not with c.vary, which stands for the slow variation box
    // alone. Noise without drift also needs the scene's vary, so the two can differ, as in the row
    // with only --sim-noise.
    EXPECT_EQ(board.scene().vary, options.scene.vary);
    EXPECT_EQ(usb.currentFaults().latencyMs, c.latencyMs);
  }
}

TEST_F(SimBoardWindowTest, MovingTheLightMovesTheReadingAndTheOtherBox) {
  rig.startAlsContinuous();
  auto* slider = find<QSlider>("sldLux");
  auto* box = find<QDoubleSpinBox>("txtLux");

  // The slider has whole positions, so 500 lux goes to a nearby step. The expected value is read
  // back from that step instead of being taken as 500, and the box may differ from it by its own
  // rounding.
  slider->setValue(sim::SliderPositionForLux(500));
  const double lux = sim::LuxAtSliderPosition(slider->value());
  EXPECT_DOUBLE_EQ(rig.control.scene().lux, lux);
  EXPECT_NEAR(box->value(), lux, 0.05);
  // A result that finished before the change would still carry the old light, so the clock has to
  // pass one more conversion before the count is read.
  rig.waitOneConversion();
  EXPECT_EQ(rig.readCount(), static_cast<int>(lux / 1000 * 4096));

  // The typed value reaches the board exactly and the slider only moves to its matching step,
  // without writing that step's lux back. At range 1000, 64000 lux would give 262144 counts, so
  // the reading stops at the 12-bit top, 4095.
  box->setValue(64000);
  EXPECT_EQ(rig.control.scene().lux, 64000);
  EXPECT_EQ(slider->value(), sim::SliderPositionForLux(64000));
  rig.waitOneConversion();
  EXPECT_EQ(rig.readCount(), 4095);

  // One level is moved by its slider and the other by its box, so both directions are covered: 400
  // becomes 0.4, and 0.9 becomes 900.
  find<QSlider>("sldIr")->setValue(400);
  find<QDoubleSpinBox>("txtProx")->setValue(0.9);
  EXPECT_DOUBLE_EQ(rig.control.scene().infrared, 0.4);
  EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>("txtIr")->value(), 0.4);
  EXPECT_DOUBLE_EQ(rig.control.scene().proximity, 0.9);
  EXPECT_EQ(find<QSlider>("sldProx")->value(), 900);
}

// The infrared box and the proximity slider: each moves the board and its partner.
TEST_F(SimBoardWindowTest, InfraredBoxAndProximitySliderMoveTheBoardAndTheOtherControl) {
  // The opposite pairing to the test above. 0.625 has three decimals, so it also shows that the
  // box keeps the slider's full thousandth.
  find<QDoubleSpinBox>("txtIr")->setValue(0.625);
  EXPECT_DOUBLE_EQ(rig.control.scene().infrared, 0.625);
  EXPECT_EQ(find<QSlider>("sldIr")->value(), 625);
  find<QSlider>("sldProx")->setValue(120);
  EXPECT_DOUBLE_EQ(rig.control.scene().proximity, 0.12);
  EXPECT_DOUBLE_EQ(find<QDoubleSpinBox>("txtProx")->value(), 0.12);
  // Neither moved the other level.
  EXPECT_DOUBLE_EQ(rig.control.scene().infrared, 0.625);
  EXPECT_EQ(find<QSlider>("sldIr")->value(), 625);
}

// Noise and slow variation are two boxes over the scene's one "vary": either keeps it on.
// The noise is Gaussian, its standard deviation a percentage of each level.
TEST_F(SimBoardWindowTest, NoiseAndSlowVariationBoxesSetTheScene) {
  // The rig starts from a constant scene; the clicks below toggle, so they rely on both boxes
  // being clear here.
  ASSERT_FALSE(rig.control.scene().vary);
  EXPECT_EQ(find<QCheckBox>("chkNoise")->text(), QStringLiteral("Noise (SD) %"));
  find<QDoubleSpinBox>("txtNoise")->setValue(4.5);
  EXPECT_FALSE(sim::NoiseOn(rig.control.scene()));  // an amount alone turns nothing on
  click("chkNoise");
  sim::SimScene s = rig.control.scene();
  EXPECT_TRUE(s.vary && s.noise);
  EXPECT_FALSE(s.drift);
  // The box holds a percentage and the scene a fraction: 4.5 becomes 0.045.
  EXPECT_DOUBLE_EQ(s.noiseAmount, 0.045);
  EXPECT_EQ(s.noiseShape, sim::NoiseShape::Gaussian);
  // With the noise already on, a new amount takes effect at once, without ticking the box again.
  find<QDoubleSpinBox>("txtNoise")->setValue(10);
  EXPECT_DOUBLE_EQ(rig.control.scene().noiseAmount, 0.10);

  click("chkVary");
  s = rig.control.scene();
  EXPECT_TRUE(s.vary && s.noise && s.drift);
  // Taking the noise away must leave vary set, because the drift still depends on it. Only when
  // the second box is cleared as well does vary go off.
  click("chkNoise");
  s = rig.control.scene();
  EXPECT_TRUE(s.vary && s.drift);
  EXPECT_FALSE(s.noise);
  click("chkVary");
  EXPECT_FALSE(rig.control.scene().vary);
  EXPECT_FALSE(sim::SlowVariationOn(rig.control.scene()));
}

// The chip's state is refreshed while the window is shown, and not while it is hidden.
TEST_F(SimBoardWindowTest, RefreshingRunsOnlyWhileTheWindowIsShown) {
  auto* timer = window.findChild<QTimer*>(QStringLiteral("tmrRefresh"));
  ASSERT_NE(timer, nullptr);
  EXPECT_FALSE(timer->isActive());
  // Started before the window appears, so register 0 already reads A0. The label can then show it
  // straight after show(), before the timer has had a chance to fire.
  rig.startAlsContinuous();
  rig.waitOneConversion();
  window.show();
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), frmSimBoard::kRefreshMs);
  EXPECT_EQ(text("lblRegHex_0"), QStringLiteral("A0"));  // refreshed as it appears
  window.hide();
  EXPECT_FALSE(timer->isActive());
  window.show();
  EXPECT_TRUE(timer->isActive());
  // Closing is tried apart from hiding, as the user's usual way of putting the window away; the
  // timer has to stop by that route too.
  window.close();
  EXPECT_FALSE(timer->isActive());
}

// A board that already has its faults when the window opens shows them ticked, down to
// a short reply of no bytes at all.
TEST(SimBoardWindowFaultsTest, FaultsSetBeforeTheWindowOpensAreShownTicked) {
  FakeClock clock;
  sim::SimBoard board(clock);
  sim::SimulatedUsbLibrary usb(clock, board);
  // Zero is a real fault, a reply with no bytes, while -1 means replies are not cut. A test for
  // "above 0" would leave this box unticked.
  usb.faults().shortReplyBytes = 0;
  usb.faults().withholdReplies = true;
  board.setChipPresent(false);
  sim::SimBoardControl control(board, usb);
  frmSimBoard window(control);
  EXPECT_TRUE(window.ui().isChecked("chkShort"));
  EXPECT_DOUBLE_EQ(window.ui().find<QDoubleSpinBox>("txtShort")->value(), 0);
  EXPECT_TRUE(window.ui().isChecked("chkWithhold"));
  EXPECT_TRUE(window.ui().isChecked("chkNoAnswer"));
  EXPECT_FALSE(window.ui().isChecked("chkSlow"));
  // Showing them changes none.
  EXPECT_EQ(usb.currentFaults().shortReplyBytes, 0);
}

// The one button carries the name of its next action, so its text changes with each click while
// lblPlugged gives the present state.
TEST_F(SimBoardWindowTest, UnplugTurnsThePanelsLampsAndPlugInBringsItBack) {
  Program& p = rig.p();
  EXPECT_EQ(text("cmdPlug"), QStringLiteral("Unplug"));
  click("cmdPlug");
  rig.panel.rig.settle();
  EXPECT_EQ(text("cmdPlug"), QStringLiteral("Plug in"));
  EXPECT_EQ(text("lblPlugged"), QStringLiteral("Unplugged"));
  EXPECT_EQ(window.ui().lampColour("shpPlugged"), palette::LightRed);
  EXPECT_EQ(rig.panel.rig.dialogs.count(kDetachMessage), 1);
  EXPECT_EQ(rig.lamp("ShpAttach"), p.colours.ClrFail);

  click("cmdPlug");
  rig.panel.rig.settle();
  EXPECT_EQ(text("cmdPlug"), QStringLiteral("Unplug"));
  EXPECT_EQ(text("lblPlugged"), QStringLiteral("Plugged in"));
  EXPECT_EQ(rig.lamp("ShpAttach"), p.colours.ClrOk);
  // A value written and read back shows that the link carries transfers again, which the attach
  // lamp alone would not prove.
  rig.panel.typeAndEnter(QStringLiteral("txtRegHex_5"), QStringLiteral("C3"));
  rig.panel.click(QStringLiteral("cmdRDReg_5"));
  EXPECT_EQ(rig.panel.text(QStringLiteral("txtRegRd_5")), QStringLiteral("C3"));
  // The count covers the whole test: still 1 means that plugging in added no second detach
  // message.
  EXPECT_EQ(rig.panel.rig.dialogs.count(kDetachMessage), 1);
}

TEST_F(SimBoardWindowTest, FaultBoxesSetTheBoardAndClearingThemMendsIt) {
  click("chkNoAnswer");
  EXPECT_FALSE(rig.control.chipAnswers());
  click("chkWithhold");
  EXPECT_TRUE(rig.control.faults().withholdReplies);
  click("chkSlow");
  // Ticking the box puts the amount already standing in txtLatency into force, here 200; the short
  // reply below starts from 1 in the same way.
  EXPECT_EQ(rig.control.faults().latencyMs, 200);
  find<QDoubleSpinBox>("txtLatency")->setValue(350);
  EXPECT_EQ(rig.control.faults().latencyMs, 350);
  click("chkShort");
  EXPECT_EQ(rig.control.faults().shortReplyBytes, 1);
  find<QDoubleSpinBox>("txtShort")->setValue(3);
  EXPECT_EQ(rig.control.faults().shortReplyBytes, 3);

  // The second click on each box clears it. Every fault must return to its own off value: 0 for
  // latency, but -1 for the short reply.
  for (const char* box : {"chkNoAnswer", "chkWithhold", "chkSlow", "chkShort"}) click(box);
  EXPECT_TRUE(rig.control.chipAnswers());
  EXPECT_FALSE(rig.control.faults().withholdReplies);
  EXPECT_EQ(rig.control.faults().latencyMs, 0);
  EXPECT_EQ(rig.control.faults().shortReplyBytes, -1);
  // An amount changed while its fault is off stays off.
  find<QDoubleSpinBox>("txtLatency")->setValue(500);
  EXPECT_EQ(rig.control.faults().latencyMs, 0);
}

TEST_F(SimBoardWindowTest, ChipStateFollowsRegistersInterruptLineAndConversion) {
  // High threshold 0: every ALS result lies above the window, so the first one interrupts.
  rig.panel.typeAndEnter(QStringLiteral("txtRegHex_6"), QStringLiteral("00"));
  rig.panel.typeAndEnter(QStringLiteral("txtRegHex_7"), QStringLiteral("00"));
  // Called by hand because the window is never shown in this test, so its refresh timer does not
  // run.
  window.refreshChip();
  EXPECT_EQ(text("lblRegHex_0"), QStringLiteral("00"));
  EXPECT_EQ(text("lblConvState"), QStringLiteral("no"));
  EXPECT_EQ(text("lblIntLevel"), QStringLiteral("high"));
  EXPECT_EQ(window.ui().lampColour("shpIntLine"), palette::Black);

  rig.startAlsContinuous();
  rig.waitOneConversion();
  window.refreshChip();
  // A0 was written; the finished conversion added the interrupt status bit, 04, which gives A4.
  EXPECT_EQ(text("lblRegHex_0"), QStringLiteral("A4"));
  EXPECT_EQ(text("lblRegFields_0"),
            QStringLiteral("Operation 5, TimingMode 0, MeasurementMode 0, InterruptStatus 1, Persistence 0"));
  EXPECT_EQ(text("lblRegHex_1"), QStringLiteral("04"));
  // 320 lux gives 1310 counts, which is 051E in hex: low byte 1E here, high byte 05 in register 3.
  EXPECT_EQ(text("lblRegHex_2"), QStringLiteral("1E"));
  EXPECT_EQ(text("lblRegHex_3"), QStringLiteral("05"));
  EXPECT_EQ(text("lblConvState"), QStringLiteral("yes"));
  EXPECT_EQ(window.ui().lampColour("shpConv"), palette::LightGreen);
  EXPECT_EQ(text("lblIntLevel"), QStringLiteral("low (interrupt active)"));
  EXPECT_EQ(window.ui().lampColour("shpIntLine"), palette::LightRed);

  // Looking does not clear the status; the program's read of register 0 does.
  window.refreshChip();
  EXPECT_EQ(text("lblIntLevel"), QStringLiteral("low (interrupt active)"));
  // The threshold goes back to the top before the status is read. Left at 0, the next result would
  // lie above it and could raise the interrupt again.
  rig.panel.typeAndEnter(QStringLiteral("txtRegHex_6"), QStringLiteral("FF"));
  rig.panel.typeAndEnter(QStringLiteral("txtRegHex_7"), QStringLiteral("FF"));
  rig.panel.click(QStringLiteral("cmdRDReg_0"));
  window.refreshChip();
  EXPECT_EQ(text("lblIntLevel"), QStringLiteral("high"));
  EXPECT_EQ(text("lblRegHex_0"), QStringLiteral("A0"));
}

TEST(SimBoardMenuTest, BothFormsOfferTheWindowOnlyWhenRunningSimulated) {
  for (bool simulated : {false, true}) {
    SCOPED_TRACE(simulated ? "simulated" : "real board");
    int opened = 0;
    PanelHooks hooks;
    // The hook is left empty for a real board, and its absence is what keeps the item out of the
    // panel's menu; the startup form gets its opener separately.
    if (simulated) hooks.showSimBoard = [&opened] { ++opened; };
    PanelRig panel(QStringLiteral("LXQ6540"), hooks);
    frmStartup startup(panel.p());
    if (simulated) startup.setSimBoardOpener([&opened] { ++opened; });

    for (QWidget* form : {static_cast<QWidget*>(panel.panel.get()), static_cast<QWidget*>(&startup)}) {
      auto* item = form->findChild<QAction*>(QStringLiteral("mnuSimBoard"));
      // One check serves both passes: the item has to exist when simulated and has to be missing
      // otherwise.
      ASSERT_EQ(item != nullptr, simulated) << form->objectName().toStdString();
      if (!item) continue;
      EXPECT_EQ(item->text(), QStringLiteral("Si&mulated Board\u2026"));
      // The item sits directly on the menu bar, not inside one of its menus.
      EXPECT_TRUE(form->findChild<QMenuBar*>()->actions().contains(item));
      item->trigger();
    }
    // Both forms add to the same counter, so one trigger from each makes 2.
    EXPECT_EQ(opened, simulated ? 2 : 0);
  }
}

}  // namespace
}  // namespace corvane::test
