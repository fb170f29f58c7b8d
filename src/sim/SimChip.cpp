/*
 * Models the chip as a register file plus one running conversion that is settled only when
 * somebody touches the chip. Each public access except the scene getter first calls update, which
 * works out from the clock which conversions have ended and passes each end time to complete. That
 * samples the scene, stores the data word and counts results outside the thresholds. Registers and
 * scene must therefore change only after update has run, or past conversions would be computed
 * with the new settings.
 */
#include "sim/SimChip.h"

#include <algorithm>
#include <cmath>

namespace corvane::sim {
namespace {

using namespace regmap;

// A long gap between accesses in a fast continuous mode would mean millions of
// conversions; only the most recent ones can still matter for the data word and the
// persistence count, so catching up is limited to these.
constexpr std::int64_t kCatchUpConversions = 256;

// Share of the ambient infrared a proximity conversion picks up in scheme 0. With the
// drive modulated, the detector follows the modulation and rejects most of it.
constexpr double kAmbientPickupDc = 1.0;
constexpr double kAmbientPickupModulated = 0.25;

// Operations 1 to 3 run once and 5 to 7 repeat; the low two bits give the same kind for both, so 6
// & 3 = 2. Operations 0 and 4 convert nothing.
int KindOf(int operation) { return operation == 0 || operation == 4 ? 0 : operation & 3; }

double Code(double fraction, double fullScale) { return std::floor(fraction * fullScale); }

}  // namespace

SimChip::SimChip(Clock& clock, SimScene scene) : clock_(clock), scene_(scene) { powerOn(); }

void SimChip::powerOn() {
  regs_ = {};
  // Power-on thresholds: a window that takes every result.
  regs_[kHighThresholdLowReg] = 0xFF;
  regs_[kHighThresholdHighReg] = 0xFF;
  pointer_ = 0;
  converting_ = false;
  conversionStartUs_ = 0;
  outsideCount_ = 0;
  lastKind_ = 0;
  interrupt_ = false;
}

// The clock counts milliseconds, so times taken from it are multiples of 1000 us.
std::int64_t SimChip::nowUs() const { return clock_.nowMs() * 1000; }

std::uint16_t SimChip::Convert(int operation, std::uint8_t control, const SceneLevels& levels) {
  const int bits = kResolutionBits[static_cast<std::size_t>(Resolution.get(control))];
  const double full = static_cast<double>(1 << bits);
  const double largest = full - 1.0;
  double count = 0;
  switch (KindOf(operation)) {
    case 1:
      // A level at half the range's full scale gives 32768 with 16 bits; at or above full scale
      // the result is clipped to 65535 below.
      count = Code(levels.lux / kLuxFullScale[static_cast<std::size_t>(Range.get(control))], full);
      break;
    case 2:
      count = Code(levels.infrared, full);
      break;
    case 3: {
      const double current = kDriveCurrentMa[static_cast<std::size_t>(DriveCurrent.get(control))];
      // A reflection of 0.4 at 50 mA gives 0.4 * 50 / 100 = 0.2 of full scale.
      const double reflected = levels.proximity * current / 100.0;
      if (IrScheme.get(control) == 1) {
        // Reflected signal minus ambient infrared, n-bit two's complement.
        const double difference = std::clamp(Code(reflected, full) - Code(levels.infrared, full), -full / 2, full / 2 - 1);
        const auto word = static_cast<std::int32_t>(difference);
        // The mask keeps the low n bits of the negative number: for n = 12, -3 becomes 0xFFD.
        return static_cast<std::uint16_t>(static_cast<std::uint32_t>(word) & static_cast<std::uint32_t>(largest));
      }
      const double pickup = Modulation.get(control) == 1 ? kAmbientPickupModulated : kAmbientPickupDc;
      count = Code(reflected + levels.infrared * pickup, full);
      break;
    }
    default:
      return 0;
  }
  if (!(count > 0)) return 0;  // also NaN
  return static_cast<std::uint16_t>(std::min(count, largest));
}

void SimChip::update() {
  if (!converting_) return;
  const int operation = Operation.get(regs_[kOperationReg]);
  const std::int64_t period = kConversionTimeUs[static_cast<std::size_t>(Resolution.get(regs_[kControlReg]))];
  const std::int64_t now = nowUs();
  if (operation < 4) {
    if (now < conversionStartUs_ + period) return;
    // Runs before the operation field is cleared, since complete reads the operation from that
    // register.
    complete(conversionStartUs_ + period);
    converting_ = false;
    regs_[kOperationReg] = Operation.with(regs_[kOperationReg], 0);
    return;
  }
  // With a period of 100000 us and 350000 us elapsed, three conversions are due; the start moves
  // on by 300000 us and the remaining 50000 us count towards the next.
  std::int64_t done = (now - conversionStartUs_) / period;
  if (done <= 0) return;
  if (done > kCatchUpConversions) {
    // Skips whole periods only, so later conversions still end on the original time grid. With
    // 1000 due, 744 are skipped and 256 computed.
    conversionStartUs_ += (done - kCatchUpConversions) * period;
    done = kCatchUpConversions;
  }
  for (std::int64_t i = 0; i < done; ++i) {
    conversionStartUs_ += period;
    complete(conversionStartUs_);
  }
}

void SimChip::complete(std::int64_t atUs) {
  const int operation = Operation.get(regs_[kOperationReg]);
  const std::uint8_t control = regs_[kControlReg];
  const std::uint16_t word = Convert(operation, control, SampleScene(scene_, atUs));
  regs_[kDataLowReg] = static_cast<std::uint8_t>(word & 0xFF);
  regs_[kDataHighReg] = static_cast<std::uint8_t>(word >> 8);

  // Signed results compare with thresholds read as 16-bit two's complement.
  const bool isSigned = KindOf(operation) == 3 && IrScheme.get(control) == 1;
  const int bits = kResolutionBits[static_cast<std::size_t>(Resolution.get(control))];
  const auto thresholdAt = [this, isSigned](int lowReg) {
    const auto raw = static_cast<std::uint16_t>(regs_[static_cast<std::size_t>(lowReg)] |
                                                (regs_[static_cast<std::size_t>(lowReg + 1)] << 8));
    return isSigned ? static_cast<std::int32_t>(static_cast<std::int16_t>(raw)) : static_cast<std::int32_t>(raw);
  };
  std::int32_t value = word;
  // Undoes the n-bit two's complement: for 12 bits, 0xFFD is 4093, at least 2048, so it becomes
  // 4093 - 4096 = -3.
  if (isSigned && value >= (1 << (bits - 1))) value -= 1 << bits;
  const bool outside = value < thresholdAt(kLowThresholdLowReg) || value > thresholdAt(kHighThresholdLowReg);
  // A result inside the window restarts the count but leaves an interrupt already raised; that is
  // released by reading register 0 or by powerOn.
  if (!outside) {
    outsideCount_ = 0;
    return;
  }
  // The cap keeps the count from overflowing during a long run outside the window.
  outsideCount_ = std::min(outsideCount_ + 1, 1 << 16);
  if (outsideCount_ >= kPersistenceCount[static_cast<std::size_t>(Persistence.get(regs_[kOperationReg]))]) {
    regs_[kOperationReg] = InterruptStatus.with(regs_[kOperationReg], 1);
    interrupt_ = true;
  }
}

void SimChip::writeRegister(int reg, std::uint8_t value) {
  if (reg >= kRegisterCount || IsReadOnly(reg)) return;
  if (reg != kOperationReg) {
    // A new control value does not restart a running conversion: its start time stays, and the new
    // resolution decides when it ends.
    regs_[static_cast<std::size_t>(reg)] = value;
    return;
  }
  // The status bit belongs to the chip: only a read of register 0 clears it.
  const std::uint8_t status = regs_[kOperationReg] & InterruptStatus.mask();
  regs_[kOperationReg] = static_cast<std::uint8_t>((value & ~InterruptStatus.mask()) | status);
  const int operation = Operation.get(value);
  const int kind = KindOf(operation);
  if (kind == 0) {
    converting_ = false;
    // Operation 0 forgets the consecutive results counted so far, while operation 4 stops
    // converting and keeps them.
    if (operation == 0) outsideCount_ = 0;
    return;
  }
  if (kind != lastKind_) outsideCount_ = 0;
  lastKind_ = kind;
  converting_ = true;
  // A write of a measuring operation restarts the timing from now, even if the same operation was
  // already running.
  conversionStartUs_ = nowUs();
}

void SimChip::write(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0 || bytes == nullptr) return;
  update();
  pointer_ = bytes[0];
  for (std::size_t i = 1; i < count; ++i) {
    // The bytes {2, a, b} put a in register 2 and b in register 3. The pointer advances past
    // ignored registers too, and wraps from 255 to 0.
    writeRegister(pointer_, bytes[i]);
    ++pointer_;
  }
}

void SimChip::read(std::uint8_t* out, std::size_t count) {
  update();
  // Conversions were settled once before the loop, so the two data bytes of one read belong to the
  // same result.
  for (std::size_t i = 0; i < count; ++i) {
    const int reg = pointer_;
    out[i] = reg < kRegisterCount ? regs_[static_cast<std::size_t>(reg)] : 0;
    if (reg == kOperationReg) {
      // Cleared after the byte has been copied out, so the reader still sees the status bit that
      // this read clears.
      regs_[kOperationReg] = InterruptStatus.with(regs_[kOperationReg], 0);
      interrupt_ = false;
    }
    ++pointer_;
  }
}

std::uint8_t SimChip::peek(int reg) {
  update();
  return reg >= 0 && reg < kRegisterCount ? regs_[static_cast<std::size_t>(reg)] : 0;
}

// Stores past the rules of writeRegister: read-only registers change too, and poking the operation
// register neither starts nor stops a conversion.
void SimChip::poke(int reg, std::uint8_t value) {
  update();
  if (reg >= 0 && reg < kRegisterCount) regs_[static_cast<std::size_t>(reg)] = value;
}

bool SimChip::interruptActive() {
  update();
  return interrupt_;
}

bool SimChip::conversionInProgress() {
  update();
  return converting_;
}

void SimChip::setScene(const SimScene& scene) {
  update();
  scene_ = scene;
}

}  // namespace corvane::sim
