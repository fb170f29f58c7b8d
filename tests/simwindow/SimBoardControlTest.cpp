// Live control of the simulated board, below the window: the light under the user's
// hand reaches the next conversion, plug and unplug go through the real notifications,
// and each fault shows on the lamps as the link routines paint them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

#include "boardlink/Link.h"
#include "sim/SimChip.h"
#include "simwindow/SimControlRig.h"

namespace corvane::test {
namespace {

using sim::SimBoardControl;

TEST(SimBoardControlTest, MovingTheLightChangesTheNextConversionByTheChipModel) {
  SimControlRig rig;
  rig.startAlsContinuous();
  rig.waitOneConversion();
  ASSERT_EQ(rig.readCount(), 1310);  // the rig's 320 lux: 320 / 1000 * 4096, rounded down

  const std::uint8_t control = rig.panel.rig.board.chipRegister(1);
  const auto model = [&rig, control](double lux) {
    return sim::SimChip::Convert(5, control, {lux, rig.control.scene().infrared, rig.control.scene().proximity});
  };
  double previous = 320;
  for (double lux : {0.0, 12.5, 500.0, 999.0, 5000.0}) {
    SCOPED_TRACE(lux);
    // A conversion that finished before the change, unread, keeps the old light.
    rig.waitOneConversion();
    rig.control.setLux(lux);
    EXPECT_EQ(rig.readCount(), model(previous));
    rig.waitOneConversion();
    EXPECT_EQ(rig.readCount(), model(lux));
    previous = lux;
  }
  EXPECT_EQ(rig.readCount(), 4095);  // 5000 lux clips at the top of range 1000
  rig.control.setLux(500);
  rig.waitOneConversion();
  EXPECT_EQ(rig.readCount(), 2048);
}

TEST(SimBoardControlTest, UnplugTellsTheProgramOnceAndPlugInBringsThePanelBack) {
  SimControlRig rig;
  Program& p = rig.p();
  rig.panel.typeAndEnter(QStringLiteral("txtRegHex_4"), QStringLiteral("5A"));
  rig.startAlsContinuous();
  p.measure.CollectRunning = true;

  rig.control.unplug();
  EXPECT_FALSE(rig.control.plugged());
  EXPECT_FALSE(p.link.UsbAttached);
  EXPECT_FALSE(p.measure.CollectRunning);
  rig.panel.rig.settle();
  EXPECT_EQ(rig.panel.rig.dialogs.count(kDetachMessage), 1);
  EXPECT_EQ(rig.lamp("ShpAttach"), p.colours.ClrFail);
  EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), p.colours.ClrOff);
  rig.panel.click(QStringLiteral("cmdRDReg_4"));
  EXPECT_EQ(rig.panel.rig.dialogs.count(QStringLiteral("USB is not Connected")), 1);

  rig.control.plug();
  rig.panel.rig.settle();
  EXPECT_TRUE(rig.control.plugged());
  EXPECT_TRUE(p.link.UsbAttached);
  EXPECT_EQ(rig.lamp("ShpAttach"), p.colours.ClrOk);
  // The board came back with its power-on registers; the panel, whose link stays open,
  // talks to it again without being opened anew.
  const sim::ChipSnapshot chip = rig.control.chip();
  EXPECT_EQ(chip.registers[0], 0x00);
  EXPECT_EQ(chip.registers[4], 0x00);
  EXPECT_EQ(chip.registers[6], 0xFF);
  EXPECT_FALSE(chip.converting);
  rig.panel.typeAndEnter(QStringLiteral("txtRegHex_4"), QStringLiteral("3C"));
  rig.panel.click(QStringLiteral("cmdRDReg_4"));
  EXPECT_EQ(rig.panel.text(QStringLiteral("txtRegRd_4")), QStringLiteral("3C"));
  EXPECT_EQ(rig.panel.rig.board.chipRegister(4), 0x3C);
  EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), p.colours.ClrOk);
  rig.panel.rig.settle();
  EXPECT_EQ(rig.panel.rig.dialogs.count(kDetachMessage), 1);
}

struct FaultCase {
  const char* name;
  std::function<void(SimBoardControl&)> apply;
  int transferLamp;     // Shp_USB_Transfer after the data-word read
  bool fail;            // "Fail" shown on LblCommTest
  int statusByte;       // LastStatusByte
  std::int64_t tookMs;  // on the clock, for the command and its reply
  std::int32_t count;   // the data word read: only a whole, answered reply carries it
};

TEST(SimBoardControlTest, EachFaultShowsOnTheLampsAsTheLinkPaintsIt) {
  constexpr int ok = palette::LightGreen, failed = palette::LightRed;
  const FaultCase cases[] = {
      {"no fault", [](SimBoardControl&) {}, ok, false, 2, 0, 2048},
      {"chip does not answer", [](SimBoardControl& c) { c.setChipAnswers(false); }, ok, true, 0, 0, 0},
      {"replies withheld", [](SimBoardControl& c) { c.setRepliesWithheld(true); }, failed, true, 0, 1000, 0},
      {"slow transfers", [](SimBoardControl& c) { c.setLatencyMs(300); }, ok, false, 2, 600, 2048},
      // A reply cut short carries no status the link trusts, even when its status byte came.
      {"reply cut to one byte", [](SimBoardControl& c) { c.setShortReply(1); }, ok, true, 0, 0, 0},
      {"empty reply", [](SimBoardControl& c) { c.setShortReply(0); }, ok, true, 0, 0, 0},
  };
  for (const FaultCase& f : cases) {
    SCOPED_TRACE(f.name);
    SimControlRig rig;
    Program& p = rig.p();
    rig.control.setLux(500);
    rig.startAlsContinuous();
    rig.waitOneConversion();
    f.apply(rig.control);
    const std::int64_t start = rig.panel.rig.clock.nowMs();
    const std::int32_t count = rig.readCount();
    EXPECT_EQ(rig.panel.rig.clock.nowMs() - start, f.tookMs);
    EXPECT_EQ(rig.lamp("ShpAttach"), ok);  // the command itself always goes out
    EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), f.transferLamp);
    EXPECT_EQ(p.tx.LastStatusByte, f.statusByte);
    EXPECT_EQ(rig.panel.visible(QStringLiteral("LblCommTest")), f.fail);
    EXPECT_EQ(count, f.count);

    // Mended again, the next read is good.
    rig.control.setChipAnswers(true);
    rig.control.setRepliesWithheld(false);
    rig.control.setLatencyMs(0);
    rig.control.setShortReply(-1);
    rig.waitOneConversion();
    EXPECT_EQ(rig.readCount(), 2048);
    EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), ok);
    EXPECT_FALSE(rig.panel.visible(QStringLiteral("LblCommTest")));
  }
}

TEST(SimBoardControlTest, NoiseAndSlowVariationSwitchApartFromAConstantScene) {
  SimControlRig rig;  // the rig's scene is constant
  SimBoardControl& c = rig.control;
  c.setLux(1000);
  const auto luxAt = [&c](std::int64_t ms) { return sim::SampleScene(c.scene(), ms * 1000).lux; };
  const auto spread = [&luxAt](std::int64_t from, std::int64_t to) {
    double low = 1e12, high = -1e12;
    for (std::int64_t ms = from; ms < to; ms += 37) {
      low = std::min(low, luxAt(ms));
      high = std::max(high, luxAt(ms));
    }
    return std::pair{low, high};
  };
  EXPECT_FALSE(sim::NoiseOn(c.scene()));
  EXPECT_FALSE(sim::SlowVariationOn(c.scene()));
  EXPECT_EQ(spread(0, 60'000), std::pair(1000.0, 1000.0));

  c.setNoise(true, 0.10);  // noise alone: Gaussian, its standard deviation 10 % of the level, no drift
  EXPECT_TRUE(sim::NoiseOn(c.scene()));
  EXPECT_FALSE(sim::SlowVariationOn(c.scene()));
  EXPECT_EQ(c.scene().noiseShape, sim::NoiseShape::Gaussian);
  double sum = 0, squares = 0;
  int n = 0;
  for (std::int64_t ms = 0; ms < 60'000; ms += 37, ++n) sum += luxAt(ms);
  const double mean = sum / n;
  for (std::int64_t ms = 0; ms < 60'000; ms += 37) squares += (luxAt(ms) - mean) * (luxAt(ms) - mean);
  EXPECT_NEAR(mean, 1000.0, 10.0);
  EXPECT_NEAR(std::sqrt(squares / (n - 1)), 100.0, 10.0);
  auto [low, high] = spread(0, 60'000);

  c.setSlowVariation(true);
  c.setNoise(false, 0.10);  // drift alone: smooth from one millisecond to the next
  EXPECT_TRUE(sim::SlowVariationOn(c.scene()));
  EXPECT_FALSE(sim::NoiseOn(c.scene()));
  EXPECT_NEAR(luxAt(5000), luxAt(5001), 0.1);
  std::tie(low, high) = spread(0, 60'000);
  EXPECT_GT(high - low, 300.0);

  c.setSlowVariation(false);
  EXPECT_EQ(spread(0, 60'000), std::pair(1000.0, 1000.0));
}

TEST(SimBoardControlTest, LuxSliderClimbsFromDarknessBeyondTheTopRange) {
  EXPECT_EQ(sim::LuxAtSliderPosition(0), 0.0);
  EXPECT_DOUBLE_EQ(sim::LuxAtSliderPosition(1), sim::kLuxSliderLow);
  EXPECT_DOUBLE_EQ(sim::LuxAtSliderPosition(sim::kLuxSliderTop), sim::kLuxSliderHigh);
  EXPECT_GT(sim::kLuxSliderHigh, 64000.0);
  for (int position = 1; position <= sim::kLuxSliderTop; ++position) {
    ASSERT_GT(sim::LuxAtSliderPosition(position), sim::LuxAtSliderPosition(position - 1)) << position;
    ASSERT_EQ(sim::SliderPositionForLux(sim::LuxAtSliderPosition(position)), position);
  }
  EXPECT_EQ(sim::SliderPositionForLux(0.0), 0);
  EXPECT_EQ(sim::SliderPositionForLux(0.01), 1);  // any light at all is off the dark end
  EXPECT_EQ(sim::SliderPositionForLux(1e6), sim::kLuxSliderTop);
}

TEST(SimBoardControlTest, RegisterFieldsAreNamedWithTheirValues) {
  const struct {
    int reg;
    std::uint8_t value;
    const char* text;
  } cases[] = {
      {0, 0xA6, "Operation 5, TimingMode 0, MeasurementMode 0, InterruptStatus 1, Persistence 2"},
      {1, 0xC9, "IrScheme 1, Modulation 1, DriveCurrent 0, Resolution 2, Range 1"},
      {2, 0x5A, "DataLow 5A"},
      {8, 0x00, "Reserved 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(sim::RegisterFieldsText(c.reg, c.value), QString::fromLatin1(c.text)) << c.reg;
}

}  // namespace
}  // namespace corvane::test
