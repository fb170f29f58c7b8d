#pragma once
// The sensor's 16-bit data word as a count. Proximity readings under IR scheme 1 are
// two's-complement differences at the ADC's resolution; everything else is the word.
#include <cstdint>
#include <optional>

#include "core/Program.h"

namespace corvane {

struct SignConstants {
  std::int32_t halfRange = 0;
  std::int32_t largestPositive = 0;
};

// The pair for a resolution; none for a resolution without one.
std::optional<SignConstants> SignConstantsFor(int adcBits);

// True when the data word is converted with sign (proximity mode under an IR scheme).
bool SignedCountPath(const PanelConfig& panel);

// Converts the data word to a count. On the signed path the sign constants in
// p.measure are set for p.panel.AdcBits first (kept as they were for other widths).
std::int32_t ConvertCount(Program& p, std::uint8_t high, std::uint8_t low);

}  // namespace corvane
