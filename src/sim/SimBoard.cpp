#include "sim/SimBoard.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <initializer_list>

#include "sim/SimChip.h"

namespace corvane::sim {
namespace {

constexpr std::uint8_t kGpioOut = 1;
constexpr std::uint8_t kSensorOut = 2;
constexpr std::uint8_t kGpioIn = 0x81;
constexpr std::uint8_t kSensorIn = 0x82;
constexpr std::size_t kGpioReplyLength = 25;
constexpr std::uint8_t kInterruptPin = 0x80;  // port B bit 7

// A command kept in the log; at the log's limit the oldest entry's room is used again.
void Logged(std::deque<std::vector<std::uint8_t>>& log, const std::uint8_t* data, std::size_t length) {
  std::vector<std::uint8_t> packet;
  if (log.size() == SimBoard::kCommandLogLimit) {
    packet = std::move(log.front());
    log.pop_front();
  }
  packet.assign(data, data + length);
  log.push_back(std::move(packet));
}

// A reply the firmware holds until the host asks for it: a status byte and at most 255
// bytes read from the chip, or the GPIO read-back.
struct Reply {
  std::array<std::uint8_t, 256> bytes{};
  std::size_t size = 0;
  bool pending = false;

  void set(std::initializer_list<std::uint8_t> values) {
    std::copy(values.begin(), values.end(), bytes.begin());
    size = values.size();
    pending = true;
  }
};

}  // namespace

struct SimBoard::Impl {
  Impl(Clock& c, SimScene s) : chip(c, s) {}
  SimChip chip;
  mutable std::mutex mutex;
  std::deque<std::vector<std::uint8_t>> sensorLog, gpioLog;
  Reply sensorReply, gpioReply;
  std::uint8_t address = 0x88;
  bool present = true;
  // Port B data, port C data, port B enables, port C enables, as last commanded.
  std::uint8_t portB = 0, portC = 0, enableB = 0, enableC = 0;

  void sensorCommand(const std::uint8_t* data, std::size_t length);
  void gpioCommand(const std::uint8_t* data, std::size_t length);
};

void SimBoard::Impl::sensorCommand(const std::uint8_t* data, std::size_t length) {
  // A packet without count and address reaches no device.
  if (length < 2) {
    sensorReply.set({0});
    return;
  }
  const std::uint8_t count = data[0];
  const std::uint8_t device = data[1];
  const std::uint8_t* bytes = data + 2;
  const std::size_t k = length - 2;
  if (!present || (device & 0xFE) != address) {
    sensorReply.set({0});
    return;
  }
  if (device & 1) {
    // Read form: the bytes after the address set the register pointer, then `count`
    // bytes come back.
    chip.write(bytes, k);
    sensorReply.bytes[0] = count;
    chip.read(sensorReply.bytes.data() + 1, count);
    sensorReply.size = 1 + static_cast<std::size_t>(count);
    sensorReply.pending = true;
    return;
  }
  // Write form: every byte after the address goes to the device; the count byte is
  // not used. The status counts the address byte too.
  chip.write(bytes, k);
  sensorReply.set({static_cast<std::uint8_t>(1 + k)});
}

void SimBoard::Impl::gpioCommand(const std::uint8_t* data, std::size_t length) {
  std::uint8_t* fields[] = {&portB, &portC, &enableB, &enableC};
  for (std::size_t i = 0; i < std::min<std::size_t>(length, 4); ++i) *fields[i] = data[i];
  // Undriven pins read high through their pull-ups, except the interrupt pin, which
  // the chip pulls low while its interrupt is active.
  std::uint8_t pinsB = 0xFF;
  if (chip.interruptActive()) pinsB = static_cast<std::uint8_t>(pinsB & ~kInterruptPin);
  const auto readBack = [](std::uint8_t out, std::uint8_t enables, std::uint8_t pins) {
    return static_cast<std::uint8_t>((out & enables) | (pins & ~enables));
  };
  gpioReply.bytes.fill(0);
  gpioReply.set({readBack(portB, enableB, pinsB), readBack(portC, enableC, 0xFF), enableB, enableC});
  gpioReply.size = kGpioReplyLength;
}

SimBoard::SimBoard(Clock& clock, SimScene scene) : impl_(new Impl(clock, scene)) {}
SimBoard::~SimBoard() { delete impl_; }

void SimBoard::commandReceived(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length) {
  std::lock_guard lock(impl_->mutex);
  if (data == nullptr) length = 0;
  if (endpoint == kSensorOut) {
    Logged(impl_->sensorLog, data, length);
    impl_->sensorCommand(data, length);
  } else if (endpoint == kGpioOut) {
    Logged(impl_->gpioLog, data, length);
    impl_->gpioCommand(data, length);
  }
}

std::optional<std::size_t> SimBoard::replyRequested(std::uint8_t endpoint, std::uint8_t* reply, std::size_t length) {
  std::lock_guard lock(impl_->mutex);
  Reply* pending = nullptr;
  if (endpoint == kSensorIn) pending = &impl_->sensorReply;
  if (endpoint == kGpioIn) pending = &impl_->gpioReply;
  if (pending == nullptr || !pending->pending) return std::nullopt;
  pending->pending = false;
  if (reply == nullptr) return 0;
  // As long as the host asked for: cut, or padded with zeros.
  const std::size_t n = std::min(pending->size, length);
  std::memcpy(reply, pending->bytes.data(), n);
  std::memset(reply + n, 0, length - n);
  return length;
}

std::vector<std::vector<std::uint8_t>> SimBoard::sensorCommands() const {
  std::lock_guard lock(impl_->mutex);
  return {impl_->sensorLog.begin(), impl_->sensorLog.end()};
}
std::vector<std::vector<std::uint8_t>> SimBoard::gpioCommands() const {
  std::lock_guard lock(impl_->mutex);
  return {impl_->gpioLog.begin(), impl_->gpioLog.end()};
}
void SimBoard::clearCommandLog() {
  std::lock_guard lock(impl_->mutex);
  impl_->sensorLog.clear();
  impl_->gpioLog.clear();
}
std::uint8_t SimBoard::chipRegister(int address) {
  std::lock_guard lock(impl_->mutex);
  return impl_->chip.peek(address);
}
void SimBoard::setChipRegister(int address, std::uint8_t value) {
  std::lock_guard lock(impl_->mutex);
  impl_->chip.poke(address, value);
}
void SimBoard::setChipAddress(std::uint8_t writeAddress) {
  std::lock_guard lock(impl_->mutex);
  impl_->address = static_cast<std::uint8_t>(writeAddress & 0xFE);
}
void SimBoard::setChipPresent(bool present) {
  std::lock_guard lock(impl_->mutex);
  impl_->present = present;
}
void SimBoard::powerCycle() {
  std::lock_guard lock(impl_->mutex);
  impl_->chip.powerOn();
  impl_->portB = impl_->portC = impl_->enableB = impl_->enableC = 0;
  impl_->sensorReply.pending = false;
  impl_->gpioReply.pending = false;
}
bool SimBoard::chipPresent() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->present;
}
ChipSnapshot SimBoard::chipSnapshot() {
  std::lock_guard lock(impl_->mutex);
  ChipSnapshot s;
  for (int r = 0; r < regmap::kRegisterCount; ++r) s.registers[static_cast<std::size_t>(r)] = impl_->chip.peek(r);
  s.interruptLineLow = impl_->chip.interruptActive();
  s.converting = impl_->chip.conversionInProgress();
  return s;
}
bool SimBoard::interruptLineLow() {
  std::lock_guard lock(impl_->mutex);
  return impl_->chip.interruptActive();
}
SimScene SimBoard::scene() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->chip.scene();
}
void SimBoard::setScene(const SimScene& scene) {
  std::lock_guard lock(impl_->mutex);
  impl_->chip.setScene(scene);
}

}  // namespace corvane::sim
