#pragma once
// Interrupt thresholds as the chip stores them (a 16-bit word, low byte first) and as
// the panel shows them: the plain word for unsigned results, or a two's-complement
// number in the width of the current ADC resolution.
#include <cstdint>

namespace corvane {

struct ThresholdBytes {
  std::uint8_t low = 0;
  std::uint8_t high = 0;
};

// Decimal value shown for a threshold word read from the chip.
std::int32_t DecodeThreshold(std::uint16_t word, bool singlePolarity, int adcBits);

// Register bytes for a threshold entered as `value` (the number in its box). Negative
// values become the resolution's two's complement; non-negative ones are written as is.
ThresholdBytes EncodeThreshold(double value, int adcBits);

}  // namespace corvane
