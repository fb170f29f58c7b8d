#pragma once
// The simulated evaluation board's firmware: USB-to-I2C bridge with the sensor chip
// behind it, and the two GPIO ports. Deterministic under the injected clock.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "chip/RegisterMap.h"
#include "core/Clock.h"
#include "sim/BoardFirmware.h"
#include "sim/SimScene.h"

namespace corvane::sim {

// The chip as it is at one moment, taken under one lock.
struct ChipSnapshot {
  std::array<std::uint8_t, regmap::kRegisterCount> registers{};
  bool interruptLineLow = false;
  bool converting = false;
};

class SimBoard : public BoardFirmware {
 public:
  explicit SimBoard(Clock& clock, SimScene scene = {});
  ~SimBoard() override;
  SimBoard(const SimBoard&) = delete;
  SimBoard& operator=(const SimBoard&) = delete;

  void commandReceived(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length) override;
  // The pending reply, cut or padded with zeros to `length` bytes.
  std::optional<std::size_t> replyRequested(std::uint8_t endpoint, std::uint8_t* reply, std::size_t length) override;

  // The latest OUT packets on the sensor pipe and on the GPIO pipe, in arrival order:
  // at most kCommandLogLimit of each, so a board that runs for hours stays the same size.
  static constexpr std::size_t kCommandLogLimit = 1024;
  std::vector<std::vector<std::uint8_t>> sensorCommands() const;
  std::vector<std::vector<std::uint8_t>> gpioCommands() const;
  void clearCommandLog();

  // The chip's registers as the chip holds them now (conversions brought up to date).
  std::uint8_t chipRegister(int address);
  void setChipRegister(int address, std::uint8_t value);  // test set-up, bypasses I2C

  // 8-bit write address of the chip (0x88); the read address is one more.
  void setChipAddress(std::uint8_t writeAddress);
  void setChipPresent(bool present);
  bool chipPresent() const;
  // The board lost its power (pulled out): chip and ports back at their power-on state,
  // nothing pending. The scene, the faults and the command log stay.
  void powerCycle();

  // Registers, interrupt line and conversion state, brought up to date, without the
  // side effects of an I2C read.
  ChipSnapshot chipSnapshot();

  // Port B bit 7: the chip's interrupt output (low while an interrupt is active).
  bool interruptLineLow();

  SimScene scene() const;
  void setScene(const SimScene& scene);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace corvane::sim
