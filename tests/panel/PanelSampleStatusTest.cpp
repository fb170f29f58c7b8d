// The statuses and segments of a panel collection on the simulated board: warm-up, a
// range changed from the option groups or from the register table (a new segment, its
// first samples settling), counts at full scale (over range, in Prox-IR operation too).
#include <gtest/gtest.h>

#include "chip/RegisterMap.h"
#include "core/TextRules.h"
#include "measure/RunningStatistics.h"
#include "measure/SampleStatus.h"
#include "measure/SampleTiming.h"
#include "panel/PanelFixture.h"

namespace corvane::test {
namespace {

class PanelSampleStatusTest : public PanelFixture {
 protected:
  PanelSampleStatusTest() { ui().setChecked(QStringLiteral("ChkSampleInt"), false); }
  SimRig& sim() { return rig().rig; }
  std::vector<SampleStatus> statuses() {
    const CollectionTiming& t = p().measure.timing;
    return {t.SampleStatuses.begin(), t.SampleStatuses.begin() + KeptSamples(t)};
  }
  void setScene(double lux, double infrared = 0.15) {
    sim::SimScene scene = SimRig::constantScene();
    scene.lux = lux;
    scene.infrared = infrared;
    sim().board.setScene(scene);
  }
};

// The range chosen in pass 15, by its option button or by writing register 1 from the
// register table: two segments, the second from sample 14, whose first samples are read
// within one 12-bit conversion of the write.
TEST_F(PanelSampleStatusTest, RangeChangeMakesTwoSegments) {
  struct Case {
    const char* name;
    std::function<void(PanelRig&)> change;
  };
  const Case cases[] = {
      {"option group", [](PanelRig& r) { r.click(QStringLiteral("OptGain_2")); }},
      {"register table",
       [](PanelRig& r) {
         const std::uint8_t control = regmap::Range.with(r.p().tx.RegWriteShadow[regmap::kControlReg], 2);
         r.type(QStringLiteral("txtRegHex_1"), Hex2(control));
         r.click(QStringLiteral("cmdWrtReg_1"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reload(QStringLiteral("LXQ6540"));
    ui().setChecked(QStringLiteral("ChkSampleInt"), false);
    ASSERT_EQ(collect(40, [&](int pass) {
                if (pass == 15) c.change(rig());
              }),
              40);
    const CollectionTiming& t = p().measure.timing;
    ASSERT_EQ(t.Segments.size(), 2u);
    EXPECT_EQ(t.Segments[0].settings.range, 1000);
    EXPECT_EQ(t.Segments[1].settings.range, 16000);
    EXPECT_EQ(t.Segments[0].settings.bits, 12);
    EXPECT_EQ(t.Segments[1].firstIndex, 14);
    EXPECT_EQ(t.Segments[0].samples + t.Segments[1].samples, 40);
    const std::vector<SampleStatus> s = statuses();
    for (int i = 0; i < 40; ++i) {
      const SampleStatus expected = i < 11 ? SampleStatus::WarmUp
                                    : i == 14 || i == 15 ? SampleStatus::Settling
                                                         : SampleStatus::Ok;
      EXPECT_EQ(s[static_cast<std::size_t>(i)], expected) << i;
    }
    // Each segment's readings are of its own range: 1310 counts of 320 lux on 1000 lux,
    // 81 on 16000.
    EXPECT_EQ(t.Segments[0].raw.min, 1310);
    EXPECT_EQ(t.Segments[0].raw.max, 1310);
    EXPECT_EQ(t.Segments[1].raw.min, 81);
    EXPECT_EQ(t.Segments[1].raw.max, 81);
    EXPECT_EQ(t.Segments[1].statuses[static_cast<std::size_t>(SampleStatus::Settling)], 2);
    const QStringList summary = RunSummaryLines(t);
    ASSERT_EQ(summary.size(), 9) << summary.join('\n').toStdString();
    EXPECT_EQ(summary[3], QStringLiteral("Segment 2 (als, 16000 lux, 12 bits, 8 ms; from sample 14):"));
  }
}

// 20000 lux on the 4000 lux range: every sample after the warm-up is at full scale.
TEST_F(PanelSampleStatusTest, SaturationIsOverRangeNotAReading) {
  setScene(20000);
  rig().click(QStringLiteral("OptGain_1"));
  ASSERT_EQ(collect(30), 30);
  const std::vector<SampleStatus> s = statuses();
  for (int i = 0; i < 30; ++i) EXPECT_EQ(s[static_cast<std::size_t>(i)], i < 11 ? SampleStatus::WarmUp : SampleStatus::OverRange) << i;
  EXPECT_EQ(p().measure.timing.SampleRaw[29], p().panel.AdcFullScale);
  const SampleStatistics run = RunStatistics(p().measure.timing);
  EXPECT_EQ(run.readings(), 0);
  EXPECT_EQ(RunSummaryLines(p().measure.timing).value(0),
            QStringLiteral("Statistics of 30 samples: 0 readings (19 over-range, 11 warm-up, 0 settling, 0 resumed, 0 failed); "
                           "value (lux): no readings."));
  // One count below full scale is a reading.
  setScene(4000.0 * 4094.5 / 4096);
  ASSERT_EQ(collect(12), 12);
  EXPECT_EQ(p().measure.timing.SampleRaw[11], p().panel.AdcFullScale - 1);
  EXPECT_EQ(statuses()[11], SampleStatus::Ok);
}

// Prox-IR operation with the infrared, and so the proximity count too, at full scale: the
// difference is "NA", the sample repeats the previous one, and it is over range; the
// lamps say so as before.
TEST_F(PanelSampleStatusTest, ProxIrAtFullScaleIsOverRange) {
  rig().click(QStringLiteral("OptMeasure_4"));
  setScene(320, 1.0);
  ASSERT_EQ(collect(13), 13);
  ASSERT_EQ(p().measure.IrValue, p().panel.AdcFullScale);
  EXPECT_EQ(rig().text(QStringLiteral("txtProx_IR_6")), QStringLiteral("NA"));
  EXPECT_EQ(p().measure.ProxMinusIr, -9999);
  EXPECT_EQ(statuses()[12], SampleStatus::OverRange);
  setScene(320);
  ASSERT_EQ(collect(13), 13);
  EXPECT_EQ(statuses()[12], SampleStatus::Ok);
}

}  // namespace
}  // namespace corvane::test
