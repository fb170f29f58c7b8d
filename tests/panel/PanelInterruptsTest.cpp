// Interrupt thresholds, persistence and pin sampling of the sensor panel.
#include <gtest/gtest.h>

#include "panel/ThresholdFormat.h"

namespace corvane {
namespace {

struct DecodeCase {
  const char* name;
  std::uint16_t word;
  bool singlePolarity;
  int adcBits;
  std::int32_t shown;
};

TEST(ThresholdFormat, DecodesByPolarityAndResolution) {
  const DecodeCase cases[] = {
      {"plain word, single polarity", 0x05DC, true, 12, 1500},
      {"single polarity ignores the sign", 0xFF9C, true, 12, 65436},
      {"16 bits negative", 0xFF9C, false, 16, -100},
      {"12 bits negative", 0xFF9C, false, 12, -100},
      {"8 bits negative", 0xFF9C, false, 8, -100},
      {"4 bits never negative", 0xFF9C, false, 4, 12},
      {"4 bits top value", 0x000F, false, 4, 15},
      {"16 bits sign threshold", 0x8000, false, 16, -32768},
      {"16 bits largest positive", 0x7FFF, false, 16, 32767},
      {"12 bits sign threshold", 0x0800, false, 12, -2048},
      {"12 bits largest positive", 0x07FF, false, 12, 2047},
      {"12 bits high nibble masked off", 0xF7FF, false, 12, 2047},
      {"8 bits all ones", 0x00FF, false, 8, -1},
      {"8 bits largest positive", 0x007F, false, 8, 127},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeThreshold(c.word, c.singlePolarity, c.adcBits), c.shown) << c.name;
  }
}

struct EncodeCase {
  double value;
  int adcBits;
  std::uint8_t low, high;
};

TEST(ThresholdFormat, EncodesNonNegativeAsWordAndNegativeAsTwosComplement) {
  const EncodeCase cases[] = {
      {100, 12, 0x64, 0x00},   {1500, 12, 0xDC, 0x05},  {65535, 16, 0xFF, 0xFF},
      {2.5, 12, 0x02, 0x00},   {3.5, 12, 0x04, 0x00},   {0, 4, 0x00, 0x00},
      {-100, 16, 0x9C, 0xFF},  {-100, 12, 0x9C, 0xFF},  {-10, 8, 0xF6, 0xFF},
      {-2, 4, 0xFE, 0xFF},     {-1, 12, 0xFF, 0xFF},    {-2048, 12, 0x00, 0xF8},
      {-100.5, 16, 0x9C, 0xFF}, {-0.4, 16, 0x00, 0x00},
  };
  for (const auto& c : cases) {
    const ThresholdBytes b = EncodeThreshold(c.value, c.adcBits);
    EXPECT_EQ(b.low, c.low) << c.value << " at " << c.adcBits << " bits";
    EXPECT_EQ(b.high, c.high) << c.value << " at " << c.adcBits << " bits";
  }
}

TEST(ThresholdFormat, NegativeLimitsReadBackAsWritten) {
  const std::pair<int, int> limits[] = {{16, -100}, {12, -100}, {8, -10}};
  for (auto [bits, value] : limits) {
    const ThresholdBytes b = EncodeThreshold(value, bits);
    EXPECT_EQ(DecodeThreshold(static_cast<std::uint16_t>(b.high * 256 + b.low), false, bits), value) << bits;
  }
}

}  // namespace
}  // namespace corvane
