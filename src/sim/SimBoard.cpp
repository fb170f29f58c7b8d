#include "sim/SimBoard.h"

// Placeholder firmware: logs commands and answers with zeros. Replaced by the full
// firmware and chip model.
namespace corvane::sim {

struct SimBoard::Impl {
  explicit Impl(Clock& c, SimScene s) : clock(c), scene(s) {}
  Clock& clock;
  SimScene scene;
  mutable std::mutex mutex;
  std::vector<std::vector<std::uint8_t>> sensorLog, gpioLog;
  std::uint8_t regs[9] = {};
  std::uint8_t address = 0x88;
  bool present = true;
};

SimBoard::SimBoard(Clock& clock, SimScene scene) : impl_(new Impl(clock, scene)) {}
SimBoard::~SimBoard() { delete impl_; }

void SimBoard::commandReceived(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length) {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::uint8_t> packet(data, data + length);
  (endpoint == 1 ? impl_->gpioLog : impl_->sensorLog).push_back(packet);
}

std::optional<std::vector<std::uint8_t>> SimBoard::replyRequested(std::uint8_t, std::size_t length) {
  return std::vector<std::uint8_t>(length, 0);
}

std::vector<std::vector<std::uint8_t>> SimBoard::sensorCommands() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->sensorLog;
}
std::vector<std::vector<std::uint8_t>> SimBoard::gpioCommands() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->gpioLog;
}
void SimBoard::clearCommandLog() {
  std::lock_guard lock(impl_->mutex);
  impl_->sensorLog.clear();
  impl_->gpioLog.clear();
}
std::uint8_t SimBoard::chipRegister(int address) {
  std::lock_guard lock(impl_->mutex);
  return address >= 0 && address < 9 ? impl_->regs[address] : 0;
}
void SimBoard::setChipRegister(int address, std::uint8_t value) {
  std::lock_guard lock(impl_->mutex);
  if (address >= 0 && address < 9) impl_->regs[address] = value;
}
void SimBoard::setChipAddress(std::uint8_t writeAddress) { impl_->address = writeAddress; }
void SimBoard::setChipPresent(bool present) { impl_->present = present; }
bool SimBoard::interruptLineLow() { return false; }
SimScene SimBoard::scene() const { return impl_->scene; }
void SimBoard::setScene(const SimScene& scene) { impl_->scene = scene; }

}  // namespace corvane::sim
