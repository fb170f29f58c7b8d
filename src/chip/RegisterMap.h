#pragma once
// The sensor chip's nine registers and their bit fields, with the values each field
// stands for. The simulated chip, the panel, the single readings, the Simulated Board
// window and `registers` all work from this one table; it depends on nothing else of
// the program, so every layer may use it.
#include <array>
#include <cstdint>

namespace corvane::regmap {

inline constexpr int kRegisterCount = 9;

// Register addresses.
inline constexpr int kOperationReg = 0;
inline constexpr int kControlReg = 1;
inline constexpr int kDataLowReg = 2;
inline constexpr int kDataHighReg = 3;
inline constexpr int kLowThresholdLowReg = 4;
inline constexpr int kLowThresholdHighReg = 5;
inline constexpr int kHighThresholdLowReg = 6;
inline constexpr int kHighThresholdHighReg = 7;
inline constexpr int kReservedReg = 8;

// Column headers of the register table, by address.
inline constexpr std::array<const char*, kRegisterCount> kRegisterHeaders = {
    "Opr", "Con", "ADLSB", "ADMSB", "ILLSB", "ILMSB", "IHLSB", "IHMSB", "RSVD"};

struct RegisterField {
  const char* name;
  int reg;     // register address
  int offset;  // lowest bit
  int width;   // bits

  constexpr std::uint8_t mask() const { return static_cast<std::uint8_t>(((1u << width) - 1u) << offset); }
  constexpr int get(std::uint8_t value) const { return (value & mask()) >> offset; }
  constexpr std::uint8_t with(std::uint8_t value, int field) const {
    return static_cast<std::uint8_t>((value & ~mask()) | ((static_cast<unsigned>(field) << offset) & mask()));
  }
};

inline constexpr RegisterField Operation{"Operation", 0, 5, 3};
inline constexpr RegisterField TimingMode{"TimingMode", 0, 4, 1};
inline constexpr RegisterField MeasurementMode{"MeasurementMode", 0, 3, 1};
inline constexpr RegisterField InterruptStatus{"InterruptStatus", 0, 2, 1};
inline constexpr RegisterField Persistence{"Persistence", 0, 0, 2};
inline constexpr RegisterField IrScheme{"IrScheme", 1, 7, 1};
inline constexpr RegisterField Modulation{"Modulation", 1, 6, 1};
inline constexpr RegisterField DriveCurrent{"DriveCurrent", 1, 4, 2};
inline constexpr RegisterField Resolution{"Resolution", 1, 2, 2};
inline constexpr RegisterField Range{"Range", 1, 0, 2};
inline constexpr RegisterField DataLow{"DataLow", 2, 0, 8};
inline constexpr RegisterField DataHigh{"DataHigh", 3, 0, 8};
inline constexpr RegisterField LowThresholdLow{"LowThresholdLow", 4, 0, 8};
inline constexpr RegisterField LowThresholdHigh{"LowThresholdHigh", 5, 0, 8};
inline constexpr RegisterField HighThresholdLow{"HighThresholdLow", 6, 0, 8};
inline constexpr RegisterField HighThresholdHigh{"HighThresholdHigh", 7, 0, 8};
inline constexpr RegisterField Reserved{"Reserved", 8, 0, 8};

inline constexpr std::array<RegisterField, 17> kFields = {
    Operation, TimingMode, MeasurementMode, InterruptStatus, Persistence, IrScheme,
    Modulation, DriveCurrent, Resolution, Range, DataLow, DataHigh, LowThresholdLow,
    LowThresholdHigh, HighThresholdLow, HighThresholdHigh, Reserved};

// Bit 0 of the operation register, the low bit of Persistence: the panel also sets it
// for the proximity operations under IR scheme 1. Not one of the tiling fields above.
inline constexpr RegisterField ProxSchemeFlag{"ProxSchemeFlag", 0, 0, 1};

// Registers the host can only read: the data word.
constexpr bool IsReadOnly(int reg) { return reg == kDataLowReg || reg == kDataHighReg; }

// Operation field codes (register 0 bits 7:5); 4 is not used.
namespace op {
inline constexpr int PowerDown = 0;
inline constexpr int AlsOnce = 1;
inline constexpr int IrOnce = 2;
inline constexpr int ProxOnce = 3;
inline constexpr int AlsCont = 5;
inline constexpr int IrCont = 6;
inline constexpr int ProxCont = 7;
// The continuous operations have the field's top bit set.
constexpr bool IsContinuous(int operation) { return (operation & 0b100) != 0; }
}  // namespace op

// Values of the fields, indexed by the field's code.
inline constexpr std::array<int, 4> kLuxFullScale = {1000, 4000, 16000, 64000};        // Range
inline constexpr std::array<int, 4> kResolutionBits = {16, 12, 8, 4};                  // Resolution
inline constexpr std::array<std::int64_t, 4> kConversionTimeUs = {90000, 5630, 352, 22};  // Resolution
inline constexpr std::array<double, 4> kDriveCurrentMa = {12.5, 25.0, 50.0, 100.0};    // DriveCurrent
inline constexpr std::array<int, 4> kPersistenceCount = {1, 4, 8, 16};                 // Persistence

}  // namespace corvane::regmap
