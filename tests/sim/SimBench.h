#pragma once
// A simulated board on the fake clock, driven packet by packet through its firmware
// interface, the way the USB side drives it.
#include <optional>
#include <vector>

#include "core/Clock.h"
#include "sim/SimBoard.h"

namespace corvane::test {

using Bytes = std::vector<std::uint8_t>;

inline sim::SimScene QuietScene(double lux = 320.0, double infrared = 0.15, double proximity = 0.35) {
  sim::SimScene s;
  s.lux = lux;
  s.infrared = infrared;
  s.proximity = proximity;
  s.vary = false;
  return s;
}

struct SimBench {
  explicit SimBench(sim::SimScene scene = QuietScene()) : board(clock, scene) {}

  void send(std::uint8_t endpoint, Bytes packet) { board.commandReceived(endpoint, packet.data(), packet.size()); }
  std::optional<Bytes> take(std::uint8_t endpoint, std::size_t length) {
    Bytes reply(length);
    const auto n = board.replyRequested(endpoint, reply.data(), length);
    if (!n) return std::nullopt;
    reply.resize(*n);
    return reply;
  }

  // One register write the way the register table sends it (no reply read).
  void writeReg(int reg, std::uint8_t value) {
    send(2, {0, 0x88, static_cast<std::uint8_t>(reg), value});
    take(0x82, 6);
  }
  // Reads `count` bytes from `reg` on; the reply without its status byte.
  Bytes readRegs(int reg, std::uint8_t count) {
    send(2, {count, 0x89, static_cast<std::uint8_t>(reg)});
    auto reply = take(0x82, static_cast<std::size_t>(count) + 1);
    return reply ? Bytes(reply->begin() + 1, reply->end()) : Bytes{};
  }
  // The data word as the chip holds it, without touching register 0.
  int dataWord() { return board.chipRegister(2) | (board.chipRegister(3) << 8); }
  // Port B as read back by a GPIO write of the given port state.
  std::uint8_t portB(std::uint8_t data = 0, std::uint8_t enables = 0) {
    send(1, {data, 0, enables, 0});
    auto reply = take(0x81, 25);
    return reply ? (*reply)[0] : 0;
  }

  FakeClock clock;
  sim::SimBoard board;
};

}  // namespace corvane::test
