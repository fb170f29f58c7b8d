#pragma once
// The simulated sensor chip behind the board's I2C bridge: nine registers, a register
// pointer that advances on every byte, conversions timed by the clock, and the
// interrupt logic. Conversions are brought up to date lazily whenever the chip is
// touched, so the model is deterministic under the fake clock. Not thread-safe on its
// own: the board serialises access.
//
// Results, for n resolution bits (codes clipped to 0 .. 2^n - 1):
//   ambient light  lux * 2^n / range full scale
//   infrared       infrared level * 2^n
//   proximity      (reflection * drive mA / 100 + ambient infrared pickup) * 2^n, where
//                  the pickup is the whole infrared level with DC drive and a quarter of
//                  it with the drive modulated (scheme 0);
//                  scheme 1: reflection code minus infrared code, n-bit two's complement.
// Each fraction * 2^n is rounded down before it is combined.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "chip/RegisterMap.h"
#include "core/Clock.h"
#include "sim/SimScene.h"

namespace corvane::sim {

class SimChip {
 public:
  SimChip(Clock& clock, SimScene scene);

  // Power-on state: registers as at power-up, no conversion, no interrupt.
  void powerOn();

  // I2C write: the first byte sets the register pointer, the rest are written from
  // there on. Writes to the data word and above register 8 are ignored.
  void write(const std::uint8_t* bytes, std::size_t count);
  // I2C read of `count` bytes from the pointer on. Reading register 0 clears the
  // interrupt status and releases the interrupt line. The bytes go to `out`.
  void read(std::uint8_t* out, std::size_t count);

  // Without side effects (test inspection and set-up); peek brings conversions up to date.
  std::uint8_t peek(int reg);
  void poke(int reg, std::uint8_t value);

  bool interruptActive();
  // A conversion has started and its result is not in the data word yet (continuous
  // modes are always converting).
  bool conversionInProgress();

  const SimScene& scene() const { return scene_; }
  void setScene(const SimScene& scene);

  // The result the chip would produce now for the given operation and control
  // register, as the n-bit data word.
  static std::uint16_t Convert(int operation, std::uint8_t control, const SceneLevels& levels);

 private:
  void update();
  void complete(std::int64_t atUs);
  void writeRegister(int reg, std::uint8_t value);
  std::int64_t nowUs() const;

  Clock& clock_;
  SimScene scene_;
  std::array<std::uint8_t, regmap::kRegisterCount> regs_{};
  std::uint8_t pointer_ = 0;
  bool converting_ = false;
  std::int64_t conversionStartUs_ = 0;
  int outsideCount_ = 0;     // consecutive results outside the threshold window
  int lastKind_ = 0;         // operation kind (ALS 1, IR 2, proximity 3) of the last start
  bool interrupt_ = false;   // interrupt output active (line low)
};

}  // namespace corvane::sim
