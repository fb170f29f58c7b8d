/*
 * Joins two data bytes into a word and, for proximity readings under scheme 1, turns codes at or
 * above half range into negative counts, using sign constants kept in p.measure.
 */
#include "core/CountConversion.h"

namespace corvane {

std::optional<SignConstants> SignConstantsFor(int adcBits) {
  switch (adcBits) {
    case 16: return SignConstants{0x8000, 0x7FFF};
    case 12: return SignConstants{0x800, 0x7FF};
    case 8: return SignConstants{0x80, 0x7F};
    // 16, not 8: a 4-bit code never reaches it, so 4-bit counts are never negative.
    case 4: return SignConstants{0x10, 7};
    default: return std::nullopt;
  }
}

bool SignedCountPath(const PanelConfig& panel) { return panel.ProxMode && panel.IrScheme != 0; }

std::int32_t ConvertCount(Program& p, std::uint8_t high, std::uint8_t low) {
  const std::int32_t word = high * 256 + low;
  if (!SignedCountPath(p.panel)) return word;
  if (const auto constants = SignConstantsFor(p.panel.AdcBits)) {
    p.measure.HalfRange = constants->halfRange;
    p.measure.LargestPositive = constants->largestPositive;
  }
  const std::int32_t masked = word & p.panel.AdcCodeMask;
  // Inverting the bits below the sign bit and adding 1 gives the magnitude. At 12 bits, masked
  // 0xFFF gives -1 and 0x800 gives -2048.
  if (p.panel.IrScheme == 1 && masked >= p.measure.HalfRange) {
    return -(((masked - p.measure.HalfRange) ^ p.measure.LargestPositive) + 1);
  }
  return word;
}

}  // namespace corvane
