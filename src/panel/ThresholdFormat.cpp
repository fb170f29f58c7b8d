/*
 * Converts interrupt thresholds between the register word and the signed or plain number on the
 * panel. Decoding masks the word to the ADC width and extends its sign, while encoding builds the
 * two's complement and fills the bits above that width with ones. Both are stateless and treat an
 * unlisted width as 16 bits.
 */
#include "panel/ThresholdFormat.h"

#include <cmath>

#include "core/TextRules.h"

namespace corvane {

namespace {

struct SignedFormat {
  std::int32_t mask;
  std::int32_t signThreshold;
  std::int32_t largestPositive;
};

// The 4-bit row's sign threshold is 16, so a masked 4-bit value never reads negative.
SignedFormat signedFormat(int adcBits) {
  switch (adcBits) {
    case 12: return {0x0FFF, 2048, 2047};
    case 8: return {0x00FF, 128, 127};
    case 4: return {0x000F, 16, 7};
    default: return {0xFFFF, 32768, 32767};
  }
}

std::int32_t fullScale(int adcBits) {
  switch (adcBits) {
    case 12: return 4095;
    case 8: return 255;
    case 4: return 15;
    default: return 65535;
  }
}

// Whole part (rounded down) of v / 256 as a byte, so a negative word keeps its pattern.
std::uint8_t highByteOf(std::int64_t v) {
  // Division truncates toward zero, so a negative remainder takes one more off: -1 gives -1,
  // stored as 0xFF.
  const std::int64_t q = v / 256 - (v % 256 < 0 ? 1 : 0);
  return static_cast<std::uint8_t>(q & 0xFF);
}

}  // namespace

std::int32_t DecodeThreshold(std::uint16_t word, bool singlePolarity, int adcBits) {
  if (singlePolarity) return word;
  const SignedFormat f = signedFormat(adcBits);
  const std::int32_t m = word & f.mask;
  // At 12 bits 0x0FFF gives -1 - (2047 ^ 2047) = -1, and 0x0800 gives -1 - (0 ^ 2047) = -2048.
  if (m >= f.signThreshold) return -1 - ((m - f.signThreshold) ^ f.largestPositive);
  return m;
}

ThresholdBytes EncodeThreshold(double value, int adcBits) {
  ThresholdBytes b;
  if (value >= 0) {
    const std::int64_t v = RoundHalfEven(value);
    b.low = static_cast<std::uint8_t>(v & 0xFF);
    b.high = highByteOf(v);
    return b;
  }
  const std::int64_t a = RoundHalfEven(std::fabs(value));
  // At 12 bits -100 gives 4095 - 100 + 1 = 0x0F9C, which the switch below turns into 0xFF9C.
  const std::int64_t v = fullScale(adcBits) - a + 1;
  b.high = highByteOf(v);
  b.low = static_cast<std::uint8_t>(v & 0xFF);
  switch (adcBits) {
    case 12: b.high |= 0xF0; break;
    case 8: b.high = 0xFF; break;
    case 4:
      b.high = 0xFF;
      b.low |= 0xF0;
      break;
    default: break;
  }
  return b;
}

}  // namespace corvane
