// Lux conversion and the two halves of the reading display.
#include <gtest/gtest.h>

#include "measure/ReadingDisplay.h"
#include "support/FakeSurface.h"

namespace corvane::test {
namespace {

// The four-entry table makes 0 to 3 the usable range indexes, and a ClockRef of 500000 gives a
// clock factor of exactly 1, so expected values need only the table entry and the count's
// fraction.
PanelConfig luxConfig(int fullScale, int range) {
  PanelConfig c;
  c.LuxRangeTable = {1000, 4000, 16000, 64000};
  c.ClockRef = 500000;
  c.AdcFullScale = fullScale;
  c.RangeIndex = static_cast<std::int16_t>(range);
  c.AlsMode = true;
  return c;
}

// The divisor is AdcFullScale + 1 and the clock factor is 500000 / ClockRef. With range 2 and a
// ClockRef of 250000, 16000 * 2 * 4096 / 4096 gives 32000. Negative counts keep their sign, and a
// count above full scale is not clamped.
TEST(LuxConversion, RangeTimesClockFactorTimesFractionOfFullScale) {
  struct Case {
    int fullScale, range, clockRef;
    double count, lux;
  } cases[] = {
      {4095, 0, 500000, 2048, 500.0},                // 12 bits
      {65535, 3, 500000, 65535, 63999.0234375},      // 16 bits
      {4095, 0, 500000, 1234, 301.26953125},
      {16, 1, 500000, 17, 4000.0},                   // 4 bits: the divisor is 17
      {4095, 2, 250000, 4096, 32000.0},              // the clock factor doubles it
      {4095, 0, 500000, -2048, -500.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    PanelConfig cfg = luxConfig(c.fullScale, c.range);
    cfg.ClockRef = c.clockRef;
    const auto lux = LuxFromCount(cfg, c.count);
    ASSERT_TRUE(lux.has_value());
    EXPECT_DOUBLE_EQ(*lux, c.lux);
  }
}

// Index 4 is the first past the table, and a full scale of -1 makes the divisor -1 + 1 = 0. Each
// case must give an empty optional rather than an infinity or a read outside the table.
TEST(LuxConversion, ImpossibleArithmeticGivesNoValue) {
  PanelConfig zeroClock = luxConfig(4095, 0);
  zeroClock.ClockRef = 0;
  PanelConfig badRange = luxConfig(4095, 4);
  PanelConfig negativeRange = luxConfig(4095, -1);
  PanelConfig zeroDivisor = luxConfig(-1, 0);
  for (const PanelConfig* c : {&zeroClock, &badRange, &negativeRange, &zeroDivisor})
    EXPECT_FALSE(LuxFromCount(*c, 100).has_value());
}

TEST(ReadingDisplay, RawTextThenLuxThenReadingPattern) {
  // Raw text keeps a leading space where a minus sign would stand. The reading has no such space,
  // and in ALS mode it has two decimals and no zero before the point, hence ".00".
  struct Case {
    bool als;
    int fullScale, range;
    double sample;
    const char* raw;
    double result;
    const char* reading;
  } cases[] = {
      {false, 4095, 0, 0, " 0", 0, ""},  // a zero count shows an empty reading
      {false, 4095, 0, 1234, " 1234", 1234, "1234"},
      {false, 4095, 0, -12, "-12", -12, "-12"},
      {true, 4095, 0, 2048, " 2048", 500, "500.00"},
      {true, 65535, 3, 65535, " 65535", 63999.0234375, "63999.02"},
      {true, 4095, 0, 0, " 0", 0, ".00"},
      {true, 4095, 0, 1234, " 1234", 301.26953125, "301.27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    FakeSurface form;
    form.add(QStringLiteral("txtADCRaw"));
    form.add(QStringLiteral("txtReading"), QStringLiteral("untouched"));
    PanelConfig cfg = luxConfig(c.fullScale, c.range);
    cfg.AlsMode = c.als;

    const double sample = ShowRawAndLux(form, cfg, c.sample);
    EXPECT_EQ(form.text(QStringLiteral("txtADCRaw")), QString::fromLatin1(c.raw));
    EXPECT_DOUBLE_EQ(sample, c.result);
    // The first half leaves the reading alone: the collection formats it later.
    EXPECT_EQ(form.text(QStringLiteral("txtReading")), QStringLiteral("untouched"));

    // The second half takes the value returned by the first, not the count: 2048 has already
    // become 500 here.
    ShowReading(form, cfg, sample);
    EXPECT_EQ(form.text(QStringLiteral("txtReading")), QString::fromLatin1(c.reading));
    EXPECT_EQ(form.text(QStringLiteral("txtADCRaw")), QString::fromLatin1(c.raw));
  }
}

TEST(ReadingDisplay, LuxThatCannotBeComputedKeepsTheCount) {
  FakeSurface form;
  form.add(QStringLiteral("txtADCRaw"));
  PanelConfig cfg = luxConfig(4095, 0);
  cfg.ClockRef = 0;
  // With no lux value the count comes back unchanged, even though AlsMode is on.
  EXPECT_DOUBLE_EQ(ShowRawAndLux(form, cfg, 77), 77);
  EXPECT_EQ(form.text(QStringLiteral("txtADCRaw")), QStringLiteral(" 77"));
}

}  // namespace
}  // namespace corvane::test
