// The real-time collection on the panel against the simulated board, paced by the fake
// clock; the scripted pump plays the engineer's clicks between the loop's steps.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <functional>

#include "core/TextRules.h"
#include "panel/PanelFixture.h"

namespace corvane::test {
namespace {

class PanelCollectTest : public PanelFixture {
 protected:
  PanelCollectTest() {
    ui().setChecked(QStringLiteral("ChkSampleInt"), false);
    sim().board.clearCommandLog();
  }
  SimRig& sim() { return rig().rig; }

  void collect(int passes, const std::function<void(int)>& atPass = {}) {
    passesRun = PanelFixture::collect(passes, atPass);
  }
  std::vector<int> writesOf(int reg) {
    std::vector<int> out;
    for (auto [r, v] : rig().writes())
      if (r == reg) out.push_back(v);
    return out;
  }
  QRgb shown(int x, int y) { return rig().widget(QStringLiteral("Picture1"))->grab().toImage().pixel(x, y); }
  int passesRun = 0;
};

TEST_F(PanelCollectTest, StartSwitchesToAlsContCollectsAndReturnsToIdle) {
  QString captionInside, label18Inside;
  bool startEnabledInside = true, stopShownInside = false, exitShownInside = true;
  QString countAfter11;
  collect(12, [&](int pass) {
    if (pass == 1) {
      captionInside = rig().text(QStringLiteral("cmdCollectData"));
      label18Inside = rig().text(QStringLiteral("Label18"));
      startEnabledInside = rig().widget(QStringLiteral("cmdCollectData"))->isEnabled();
      stopShownInside = !rig().widget(QStringLiteral("cmdStopData"))->isHidden();
      exitShownInside = !rig().widget(QStringLiteral("Command4"))->isHidden();
    }
    if (pass == 12) countAfter11 = rig().text(QStringLiteral("lblLoop_Count"));
  });
  EXPECT_EQ(passesRun, 12);

  // Register 0 was powered down: the panel switched to "ALS Cont." first.
  EXPECT_TRUE(ui().isChecked(QStringLiteral("OptMeasure_5")));
  EXPECT_TRUE(p().panel.AlsMode);
  EXPECT_EQ(captionInside, QStringLiteral("Click -Stop-  to End"));
  EXPECT_EQ(label18Inside, QStringLiteral("Data Collection In Process"));
  EXPECT_FALSE(startEnabledInside);
  EXPECT_TRUE(stopShownInside);
  EXPECT_FALSE(exitShownInside);

  // Idle again.
  EXPECT_EQ(rig().text(QStringLiteral("cmdCollectData")), QStringLiteral("Start"));
  EXPECT_TRUE(rig().widget(QStringLiteral("cmdCollectData"))->isEnabled());
  EXPECT_TRUE(rig().widget(QStringLiteral("cmdStopData"))->isHidden());
  EXPECT_FALSE(rig().widget(QStringLiteral("Command4"))->isHidden());
  EXPECT_EQ(rig().text(QStringLiteral("Label18")), QStringLiteral("Data Collection Halted"));
  EXPECT_FALSE(p().tx.BusBusy);

  // The 11th sample is the first graphed and counted.
  EXPECT_EQ(countAfter11, QStringLiteral(" 1"));
  EXPECT_EQ(rig().text(QStringLiteral("lblLoop_Count")), QStringLiteral(" 2"));
  EXPECT_EQ(p().measure.SampleIndex, 12);
  EXPECT_EQ(p().graph.TraceStart, 401);

  // 320 lux in range 1000 at 12 bits: count 1310, shown as lux. The first read comes
  // before the chip's first conversion (5.63 ms) has finished: 0.
  const double lux = 1000.0 * 1310 / 4096;
  EXPECT_DOUBLE_EQ(p().measure.Samples[0], 0.0);
  for (int i = 1; i < 12; ++i) EXPECT_DOUBLE_EQ(p().measure.Samples[static_cast<std::size_t>(i)], lux) << i;
  EXPECT_DOUBLE_EQ(p().measure.Samples[12], 1.0);
  EXPECT_EQ(rig().text(QStringLiteral("txtADCRaw")), QStringLiteral(" 1310"));
  EXPECT_EQ(rig().text(QStringLiteral("txtReading")), QStringLiteral("319.82"));
  EXPECT_EQ(rig().text(QStringLiteral("txtADMax_0")), QStringLiteral(" 1310"));
  EXPECT_EQ(rig().text(QStringLiteral("txtADMax_1")), QStringLiteral("051E"));
  // The trace row of 319.8 lux on the 0..4095 scale (the scale the load set).
  const int row = p().graph.TraceY[403];
  EXPECT_EQ(shown(402, row), qRgb(255, 0, 0));
}

TEST_F(PanelCollectTest, PacingSleepsToThreeMsBeforeTheDeadline) {
  struct Case {
    const char* interval;
    int sleepPerPass;  // the wait ends once the clock is within 4 ms of the deadline
  } cases[] = {{"8", 5}, {"20", 17}, {"5", 2}, {"4", 0}, {"1", 0}, {"7.5", 5}, {"abc", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval);
    rig().type(QStringLiteral("txtInterval"), QString::fromLatin1(c.interval));
    const auto sleptBefore = sim().clock.sleptMs();
    collect(3);
    EXPECT_EQ(sim().clock.sleptMs() - sleptBefore, 3 * c.sleepPerPass);
    EXPECT_EQ(rig().text(QStringLiteral("txtTime1")), SignedText(c.sleepPerPass));
  }
}

TEST_F(PanelCollectTest, SingleShotPassesResendRegisterZeroAndSleepTheSamplingDelay) {
  rig().click(QStringLiteral("OptMeasure_1"));  // "ALS Once"
  ASSERT_TRUE(p().panel.SingleShotMode);
  rig().type(QStringLiteral("txtInterval"), QStringLiteral("50"));
  rig().type(QStringLiteral("txtSampling_Delay"), QStringLiteral("30"));
  sim().board.clearCommandLog();
  const auto sleptBefore = sim().clock.sleptMs();
  collect(4);
  // Start writes 1 then 0; each pass writes 0 again, and only the sampling delay is slept.
  EXPECT_EQ(writesOf(0).size(), 1u + 4u);
  EXPECT_EQ(sim().clock.sleptMs() - sleptBefore, 4 * 30);
  EXPECT_EQ(rig().text(QStringLiteral("txtTime1")), QStringLiteral(" 30"));
}

TEST_F(PanelCollectTest, SampleIndexStopsAt1010WhileTheChartKeepsScrolling) {
  const auto sleptBefore = sim().clock.sleptMs();
  const auto callsBefore = sim().clock.sleepCalls();
  collect(1011);
  EXPECT_EQ(p().measure.SampleIndex, 1010);
  EXPECT_EQ(rig().text(QStringLiteral("lblLoop_Count")), QStringLiteral(" 1000"));
  EXPECT_EQ(p().graph.TraceStart, 1);
  // From the 403rd graphed sample on, a pass sleeps 1 ms instead of lowering TraceStart
  // (599 of the 1001 graphed); the pacing takes it back, so passes stay 5 ms apart.
  EXPECT_EQ(sim().clock.sleepCalls() - callsBefore, 1011 + 599);
  EXPECT_EQ(sim().clock.sleptMs() - sleptBefore, 1011 * 5 + 1);
}

TEST_F(PanelCollectTest, EveryTwentySixthPassShowsTheWindowReading) {
  std::vector<int> shownAt;
  collect(60, [&](int pass) {
    if (rig().text(QStringLiteral("txtADMax_4")).isEmpty()) return;
    shownAt.push_back(pass - 1);  // set during the previous pass
    ui().setText(QStringLiteral("txtADMax_4"), QString());
  });
  EXPECT_EQ(shownAt, (std::vector<int>{26, 52}));
  EXPECT_EQ(rig().text(QStringLiteral("txtADMax_5")), QStringLiteral("051E"));
}

TEST_F(PanelCollectTest, WriteClickedWhileThePassHoldsTheBusIsDeferredThenReplayed) {
  std::size_t before = 0;
  bool deferredAtClick = false;
  collect(4, [&](int pass) {
    if (pass != 2) return;
    ui().setText(QStringLiteral("txtScale"), QStringLiteral("2000"));
    ui().setText(QStringLiteral("txtRegHex_1"), QStringLiteral("4C"));
    before = writesOf(1).size();
    sim().board.clearCommandLog();
    rig().click(QStringLiteral("cmdWrtReg_1"));
    deferredAtClick = p().tx.WritePending[1] && p().tx.AccessDeferred && sim().board.sensorCommands().empty();
  });
  EXPECT_TRUE(deferredAtClick);
  EXPECT_GT(before, 0u);
  // The replay of that pass: the write, the rescale from the boxes, one data read; then
  // the pass's own sample.
  const auto commands = sim().board.sensorCommands();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands[0], (std::vector<std::uint8_t>{0, 0x88, 1, 0x4C}));
  EXPECT_EQ(commands[1], (std::vector<std::uint8_t>{2, 0x89, 2}));
  EXPECT_EQ(commands[2], (std::vector<std::uint8_t>{2, 0x89, 2}));
  EXPECT_FALSE(p().tx.WritePending[1]);
  EXPECT_FALSE(p().tx.AccessDeferred);
  EXPECT_EQ(p().graph.GraphMax, 2001);
}

TEST_F(PanelCollectTest, AccessDeferredLateInAPassIsReplayedByTheNextUnlessStopped) {
  // An access refused by a nested event while the bus is held, at the end of pass 2.
  const auto deferLate = [&](bool stop) {
    int ended = 0;
    sim().pump.everyCall = [&, stop](int) {
      if (!p().measure.CollectRunning || p().tx.BusBusy) return;
      if (++ended == 2) {
        p().tx.BusBusy = true;
        rig().click(QStringLiteral("cmdWrtReg_1"));
        p().tx.BusBusy = false;
        sim().board.clearCommandLog();
        if (stop) panel().cmdStopData_Click();
      } else if (ended == 3) {
        panel().cmdStopData_Click();
      }
    };
    rig().click(QStringLiteral("cmdCollectData"));
    sim().pump.everyCall = nullptr;
    return writesOf(1).size();
  };
  EXPECT_EQ(deferLate(true), 0u);  // the loop ends before replaying it
  EXPECT_TRUE(p().tx.WritePending[1]);
  EXPECT_EQ(deferLate(false), 1u);
  EXPECT_FALSE(p().tx.WritePending[1]);
}

TEST_F(PanelCollectTest, DetachEndsTheCollectionAfterItsPass) {
  collect(100, [&](int pass) {
    if (pass == 5) sim().usb.unplug();
  });
  EXPECT_EQ(passesRun, 4);
  EXPECT_EQ(p().measure.SampleIndex, 4);  // the last pass stored but did not count its sample
  EXPECT_EQ(rig().text(QStringLiteral("cmdCollectData")), QStringLiteral("Start"));
}

TEST_F(PanelCollectTest, RegisterAccessWithoutABoardEndsASingleShotCollection) {
  rig().click(QStringLiteral("OptMeasure_1"));  // "ALS Once": every pass writes register 0
  sim().usb.unplug();
  sim().settle();
  sim().dialogs.messages.clear();
  collect(100);
  EXPECT_EQ(passesRun, 0);
  EXPECT_EQ(p().measure.SampleIndex, 0);
  EXPECT_GE(sim().dialogs.count(QStringLiteral("USB is not Connected")), 1);
  EXPECT_EQ(rig().text(QStringLiteral("cmdCollectData")), QStringLiteral("Start"));
}

TEST_F(PanelCollectTest, PollExternalInterruptAddsTheGpioTransfersToEachPass) {
  const auto gpioPerRun = [&](bool ticked) {
    ui().setChecked(QStringLiteral("ChkSampleInt"), ticked);
    sim().board.clearCommandLog();
    collect(5);
    return sim().board.gpioCommands().size();
  };
  EXPECT_EQ(gpioPerRun(false), 0u);
  EXPECT_GE(gpioPerRun(true), 5u);
}

TEST_F(PanelCollectTest, ProxIrSampleAtFullScaleRepeatsThePrevious) {
  rig().click(QStringLiteral("OptMeasure_4"));  // "Prox-IR External Calculated"
  ASSERT_TRUE(p().panel.ProxIrExternal);
  rig().click(QStringLiteral("OptPSrc_0"));
  collect(6, [&](int pass) {
    if (pass == 4) {
      sim::SimScene s = sim().board.scene();
      s.proximity = 1.0;  // saturates at 100 mA
      sim().board.setScene(s);
    }
  });
  const auto& samples = p().measure.Samples;
  EXPECT_EQ(rig().text(QStringLiteral("txtProx_IR_6")), QStringLiteral("NA"));
  EXPECT_NE(samples[0], 1.0);
  EXPECT_DOUBLE_EQ(samples[3], samples[2]);
  EXPECT_DOUBLE_EQ(samples[5], samples[2]);
  EXPECT_EQ(rig().text(QStringLiteral("txtADCRaw")), SignedText(samples[2]));
}

TEST_F(PanelCollectTest, AutomaticRescaleDuringARunScalesFromThePeakAndStartsANewRun) {
  int outerPasses = 0, nestedEnded = 0;
  bool clicked = false;
  std::size_t startWrites = 0;
  sim().pump.everyCall = [&](int) {
    if (!p().measure.CollectRunning) return;
    if (!clicked) {
      if (!p().tx.BusBusy || ++outerPasses < 12) return;
      // At the first events of pass 12, with 11 samples stored (slots 0..10).
      auto& samples = p().measure.Samples;
      for (int i = 0; i <= 11; ++i) samples[static_cast<std::size_t>(i)] = 900;
      samples[0] = 5000;   // index 0 is not looked at
      samples[11] = 1000;  // the slot at SampleIndex is
      clicked = true;
      sim().board.clearCommandLog();
      rig().click(QStringLiteral("cmdAutoScale"));
      return;
    }
    if (startWrites == 0) startWrites = writesOf(1).size();
    if (!p().tx.BusBusy && ++nestedEnded == 3) panel().cmdStopData_Click();
  };
  rig().click(QStringLiteral("cmdCollectData"));
  sim().pump.everyCall = nullptr;

  EXPECT_EQ(rig().text(QStringLiteral("txtScale")), QStringLiteral(" 1150"));
  EXPECT_EQ(rig().text(QStringLiteral("txtScaleMin")), QStringLiteral("0"));
  EXPECT_EQ(p().graph.GraphMax, 1151);
  EXPECT_EQ(p().graph.GraphSpan, 1151);
  EXPECT_EQ(p().panel.ValueUnit, QStringLiteral("Scaled"));
  EXPECT_EQ(p().panel.RawUnit, QStringLiteral("Scaled"));
  EXPECT_EQ(p().graph.ValueAxisLabels[10], QStringLiteral("1150"));
  EXPECT_EQ(p().graph.RawAxisLabels[1], QStringLiteral("115"));
  // The new run's start wrote its registers (the bus was freed for it) and ran three
  // passes; the outer run then ended with the pass the rescale interrupted.
  EXPECT_EQ(startWrites, 1u);
  EXPECT_EQ(p().measure.SampleIndex, 3);
  EXPECT_EQ(outerPasses, 12);
  EXPECT_EQ(rig().text(QStringLiteral("cmdCollectData")), QStringLiteral("Start"));
  EXPECT_FALSE(panel().isCollecting());
  // The timing is the new run's, and the report says so.
  EXPECT_EQ(p().measure.timing.SamplesTaken, 3);
  EXPECT_TRUE(p().measure.timing.RestartedByRescale);
  panel().findChild<QAction*>(QStringLiteral("mnuTimingReport"))->trigger();
  auto* restart = panel().findChild<QLabel*>(QStringLiteral("lblRestart"));
  ASSERT_NE(restart, nullptr);
  EXPECT_TRUE(restart->isVisible());
  EXPECT_EQ(restart->text(), QStringLiteral("The figures are of the run since \"Automatic Re-Scale\" restarted the collection."));
  // A run started by "Start" is a run of its own again.
  collect(2);
  EXPECT_EQ(p().measure.timing.SamplesTaken, 2);
  EXPECT_FALSE(p().measure.timing.RestartedByRescale);
}

TEST_F(PanelCollectTest, AutomaticRescaleGuardsAndTheSignedProximityBottom) {
  auto& m = p().measure;
  ui().setText(QStringLiteral("txtScale"), QStringLiteral("4095"));
  // Five samples or fewer: nothing changes.
  m.SampleIndex = 5;
  m.Samples.fill(300);
  rig().click(QStringLiteral("cmdAutoScale"));
  EXPECT_EQ(p().panel.ValueUnit, QStringLiteral("AD Cnt"));
  EXPECT_EQ(rig().text(QStringLiteral("txtScale")), QStringLiteral("4095"));
  // A last sample of 0: only the unit titles change, and no run starts.
  m.SampleIndex = 20;
  m.Samples[19] = 0;
  rig().click(QStringLiteral("cmdAutoScale"));
  EXPECT_EQ(p().panel.ValueUnit, QStringLiteral("Scaled"));
  EXPECT_EQ(rig().text(QStringLiteral("txtScale")), QStringLiteral("4095"));
  EXPECT_EQ(m.SampleIndex, 20);

  // Signed proximity: the bottom of the scale is -100.
  rig().click(QStringLiteral("OptMeasure_7"));
  rig().click(QStringLiteral("OptIRMode_1"));
  ASSERT_TRUE(p().panel.ProxMode);
  ASSERT_EQ(p().panel.IrScheme, 1);
  m.SampleIndex = 20;
  m.Samples.fill(200);
  sim().pump.everyCall = [&](int) {
    if (m.CollectRunning && !p().tx.BusBusy) panel().cmdStopData_Click();
  };
  rig().click(QStringLiteral("cmdAutoScale"));
  sim().pump.everyCall = nullptr;
  // 200 x 1.15 is a hair under 230 in binary: its whole part is 229.
  EXPECT_EQ(rig().text(QStringLiteral("txtScale")), QStringLiteral(" 229"));
  EXPECT_EQ(rig().text(QStringLiteral("txtScaleMin")), QStringLiteral("-100"));
  EXPECT_EQ(p().graph.GraphMin, -100);
  EXPECT_EQ(p().graph.GraphSpan, 100 + 230);
  EXPECT_EQ(p().graph.ValueAxisLabels[0], QStringLiteral("-100"));
}

TEST_F(PanelCollectTest, IntervalBoxEnterAndFocusLossCopyItIntoTheSamplingDelay) {
  rig().typeAndEnter(QStringLiteral("txtInterval"), QStringLiteral("12x"));
  EXPECT_EQ(rig().text(QStringLiteral("txtSampling_Delay")), QStringLiteral("12x"));
  rig().type(QStringLiteral("txtInterval"), QStringLiteral("40"));
  rig().leave(QStringLiteral("txtInterval"));
  EXPECT_EQ(rig().text(QStringLiteral("txtSampling_Delay")), QStringLiteral("40"));
}

TEST_F(PanelCollectTest, ClearEmptiesTheExtremesButNotTheWindowCounter) {
  collect(5);
  ASSERT_FALSE(rig().text(QStringLiteral("txtADMax_0")).isEmpty());
  const auto counter = p().measure.WindowCounter;
  rig().click(QStringLiteral("cmdClearHist"));
  for (int i = 0; i <= 5; ++i) EXPECT_TRUE(rig().text(arrayName(QStringLiteral("txtADMax"), i)).isEmpty()) << i;
  EXPECT_EQ(p().measure.AdMaximum, -9999999);
  EXPECT_EQ(p().measure.AdMinimum, 9999999);
  EXPECT_EQ(p().measure.WindowCounter, counter);
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

// Closing the window or "Exit" during a collection: the collection ends first, and the
// panel closes (shutting the link down) only once its loop has returned.
TEST(PanelCollectClosing, CloseOrExitDuringACollectionWaitsForTheLoop) {
  for (const bool viaExit : {false, true}) {
    SCOPED_TRACE(viaExit ? "Exit" : "close");
    int unloads = 0;
    bool collectingAtUnload = true;
    frmLXQ6540* form = nullptr;
    PanelHooks hooks;
    hooks.unloadStartup = [&] {
      ++unloads;
      collectingAtUnload = form->isCollecting();
    };
    PanelRig rig(QStringLiteral("LXQ6540"), hooks);
    form = rig.panel.get();
    rig.ui().setChecked(QStringLiteral("ChkSampleInt"), false);
    int passes = 0;
    bool linkUpInLoop = true;
    rig.rig.pump.everyCall = [&](int) {
      if (!rig.p().measure.CollectRunning || rig.p().tx.BusBusy) return;
      if (++passes == 3) {
        if (viaExit)
          form->Command4_Click();
        else
          form->close();
        linkUpInLoop = rig.p().link.hDriver != 0 && unloads == 0;
      }
    };
    rig.click(QStringLiteral("cmdCollectData"));
    rig.rig.pump.everyCall = nullptr;
    EXPECT_EQ(passes, 3);
    EXPECT_TRUE(linkUpInLoop);
    EXPECT_EQ(unloads, 0);  // not yet: the loop has just returned
    EXPECT_FALSE(rig.p().measure.CollectRunning);

    QCoreApplication::processEvents();
    EXPECT_EQ(unloads, 1);
    EXPECT_FALSE(collectingAtUnload);
    if (!viaExit) {
      EXPECT_EQ(rig.p().link.hDriver, 0u);  // closing shut the link down
    }
  }
}

}  // namespace
}  // namespace corvane::test
