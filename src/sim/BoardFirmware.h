#pragma once
// The evaluation board's firmware as the USB side sees it: command packets arrive on
// OUT endpoints 1 (GPIO) and 2 (sensor); replies are requested on IN endpoints 0x81
// and 0x82. Served both by the in-process simulated USB library and by the emulated
// USB device of the libusb tests.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace corvane::sim {

class BoardFirmware {
 public:
  virtual ~BoardFirmware() = default;
  virtual void commandReceived(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length) = 0;
  // The reply to an IN request of `length` bytes, written to `reply` (room for `length`
  // bytes): how many bytes it holds, at most `length`. Nullopt when nothing is pending,
  // in which case the transfer times out.
  virtual std::optional<std::size_t> replyRequested(std::uint8_t endpoint, std::uint8_t* reply, std::size_t length) = 0;
};

}  // namespace corvane::sim
