#include "sim/SimulatedUsbLibrary.h"

#include <algorithm>
#include <cstring>
#include <future>

namespace corvane::sim {

SimulatedUsbLibrary::SimulatedUsbLibrary(Clock& clock, BoardFirmware& firmware, bool plugged)
    : clock_(clock), firmware_(firmware), plugged_(plugged), vendorId_(CORVANE_DEFAULT_VENDOR_ID) {}

SimulatedUsbLibrary::~SimulatedUsbLibrary() {
  {
    std::lock_guard lock(queueMutex_);
    stopNotifier_ = true;
  }
  queueCv_.notify_all();
  if (notifier_.joinable()) notifier_.join();
}

void SimulatedUsbLibrary::notifierLoop() {
  while (true) {
    std::function<void()> work;
    {
      std::unique_lock lock(queueMutex_);
      queueCv_.wait(lock, [this] { return stopNotifier_ || !queue_.empty(); });
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

void SimulatedUsbLibrary::runOnNotifier(std::function<void()> work) {
  std::promise<void> done;
  auto finished = done.get_future();
  bool queued = false;
  if (std::this_thread::get_id() != notifierId_.load()) {
    std::lock_guard lock(queueMutex_);
    // Once a stop is asked for, nothing new is queued: the thread may already be gone.
    if (notifierRunning_ && !stopNotifier_) {
      queue_.push_back([&work, &done] {
        work();
        done.set_value();
      });
      queued = true;
    }
  }
  if (!queued) {
    work();
    return;
  }
  queueCv_.notify_all();
  finished.wait();
}

void SimulatedUsbLibrary::attachNow() {
  std::function<bool(UsbHandle)> handler;
  UsbHandle device = 0;
  {
    std::lock_guard lock(mutex_);
    if (!initialised_ || !matches_ || !plugged_ || device_ != 0) return;
    device = device_ = nextHandle_++;
    interfaceSelected_ = false;
    handler = events_.attach;
  }
  const bool accepted = handler ? handler(device) : false;
  if (!accepted) {
    std::lock_guard lock(mutex_);
    if (device_ == device) device_ = 0;
  }
}

void SimulatedUsbLibrary::detachNow() {
  std::function<void(UsbHandle)> handler;
  UsbHandle device = 0;
  {
    std::lock_guard lock(mutex_);
    if (!initialised_ || device_ == 0) return;
    device = device_;
    device_ = 0;
    interfaceSelected_ = false;
    handler = events_.detach;
  }
  if (handler) handler(device);
}

std::uint32_t SimulatedUsbLibrary::Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) {
  {
    std::lock_guard lock(mutex_);
    if (initialised_) {
      if (driver) *driver = driver_;
      return usbstatus::Success;
    }
    initialised_ = true;
    matches_ = match.vendorId == vendorId_ && match.productId == kBoardProductId;
    events_ = events;
    driver_ = nextHandle_++;
    if (driver) *driver = driver_;
  }
  {
    std::lock_guard lock(queueMutex_);
    stopNotifier_ = false;
    notifierRunning_ = true;
  }
  if (!notifier_.joinable()) {
    notifier_ = std::thread([this] { notifierLoop(); });
    notifierId_ = notifier_.get_id();
  }
  // Enumeration: a board already present is announced before Init returns.
  runOnNotifier([this] { attachNow(); });
  return usbstatus::Success;
}

bool SimulatedUsbLibrary::deviceUsable(UsbHandle device) const {
  return initialised_ && plugged_ && device != 0 && device == device_;
}

std::uint32_t SimulatedUsbLibrary::SetInterface(UsbHandle device, std::uint32_t interfaceNum,
                                                std::uint32_t alternateSetting) {
  std::lock_guard lock(mutex_);
  if (!deviceUsable(device)) return usbstatus::InvalidHandle;
  if (faults_.refuseInterface || interfaceNum != 0 || alternateSetting != 0) return usbstatus::InterfaceRefused;
  interfaceSelected_ = true;
  return usbstatus::Success;
}

std::uint32_t SimulatedUsbLibrary::GetDeviceInfo(UsbHandle device, UsbHandle* deviceInfo) {
  std::lock_guard lock(mutex_);
  if (deviceInfo) *deviceInfo = 0;
  if (!deviceUsable(device)) return usbstatus::InvalidHandle;
  if (faults_.failDeviceInfo) return usbstatus::Failed;
  const UsbHandle info = nextHandle_++;
  deviceInfos_.insert(info);
  if (deviceInfo) *deviceInfo = info;
  return usbstatus::Success;
}

void SimulatedUsbLibrary::PutDeviceInfo(UsbHandle deviceInfo) {
  std::lock_guard lock(mutex_);
  deviceInfos_.erase(deviceInfo);
}

std::uint32_t SimulatedUsbLibrary::Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer,
                                            std::uint32_t length, std::uint32_t* bytesDone, std::uint32_t timeoutMs) {
  if (bytesDone) *bytesDone = 0;
  int latency = 0;
  bool timeout = false;
  int shortReply = -1;
  bool withheld = false;
  bool pullOut = false;
  {
    std::lock_guard lock(mutex_);
    if (!deviceUsable(device) || !interfaceSelected_) return usbstatus::InvalidHandle;
    if (faults_.unplugAfterTransfers >= 0) pullOut = faults_.unplugAfterTransfers-- == 0;
    latency = faults_.latencyMs;
    if (faults_.timeoutNextTransfers > 0) {
      --faults_.timeoutNextTransfers;
      timeout = true;
    }
    shortReply = faults_.shortReplyBytes;
    withheld = faults_.withholdReplies && read;
  }
  // The board pulled out as this transfer starts: it never reaches the board.
  if (pullOut) {
    unplug();
    return usbstatus::InvalidHandle;
  }
  // A transfer slower than its time-out is given up at the time-out, as on real USB;
  // what it carried never arrives.
  if (latency > 0 && static_cast<std::uint32_t>(latency) > timeoutMs) {
    clock_.sleepMs(timeoutMs);
    return usbstatus::Timeout;
  }
  if (latency > 0) clock_.sleepMs(latency);
  if (timeout || withheld) {
    clock_.sleepMs(timeoutMs);
    return usbstatus::Timeout;
  }
  const bool in = pipe >= 128;
  if (in != read) return usbstatus::Failed;
  const auto endpoint = static_cast<std::uint8_t>(pipe);
  if (!read) {
    firmware_.commandReceived(endpoint, buffer, length);
    if (bytesDone) *bytesDone = length;
    return usbstatus::Success;
  }
  auto reply = firmware_.replyRequested(endpoint, length);
  if (!reply) {
    clock_.sleepMs(timeoutMs);
    return usbstatus::Timeout;
  }
  std::size_t n = std::min<std::size_t>(reply->size(), length);
  if (shortReply >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(shortReply));
  if (n > 0 && buffer) std::memcpy(buffer, reply->data(), n);
  if (bytesDone) *bytesDone = static_cast<std::uint32_t>(n);
  return usbstatus::Success;
}

std::uint32_t SimulatedUsbLibrary::ResetDevice(UsbHandle device) {
  std::lock_guard lock(mutex_);
  return deviceUsable(device) ? usbstatus::Success : usbstatus::InvalidHandle;
}

std::uint32_t SimulatedUsbLibrary::ResetPipe(UsbHandle device, std::uint32_t pipe) {
  std::lock_guard lock(mutex_);
  if (!deviceUsable(device)) return usbstatus::InvalidHandle;
  const bool known = pipe == 1 || pipe == 2 || pipe == 129 || pipe == 130;  // the board has no endpoint 3
  return known ? usbstatus::Success : usbstatus::Stall;
}

std::uint32_t SimulatedUsbLibrary::Uninit(UsbHandle driver) {
  // A notification handler cannot take the library down under itself.
  if (std::this_thread::get_id() == notifierId_.load()) return usbstatus::Failed;
  {
    std::lock_guard lock(mutex_);
    if (!initialised_ || driver != driver_) return usbstatus::InvalidHandle;
  }
  {
    std::lock_guard lock(queueMutex_);
    stopNotifier_ = true;
  }
  queueCv_.notify_all();
  if (notifier_.joinable()) notifier_.join();
  notifierId_ = std::thread::id();
  {
    std::lock_guard lock(queueMutex_);
    notifierRunning_ = false;
  }
  std::lock_guard lock(mutex_);
  initialised_ = false;
  driver_ = 0;
  device_ = 0;
  interfaceSelected_ = false;
  deviceInfos_.clear();
  events_ = {};
  return usbstatus::Success;
}

void SimulatedUsbLibrary::plug() {
  {
    std::lock_guard lock(mutex_);
    plugged_ = true;
  }
  runOnNotifier([this] { attachNow(); });
}

void SimulatedUsbLibrary::unplug() {
  {
    std::lock_guard lock(mutex_);
    if (!plugged_) return;
  }
  runOnNotifier([this] { detachNow(); });
  std::lock_guard lock(mutex_);
  plugged_ = false;
}

UsbFaults SimulatedUsbLibrary::currentFaults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

void SimulatedUsbLibrary::changeFaults(const std::function<void(UsbFaults&)>& change) {
  std::lock_guard lock(mutex_);
  change(faults_);
}

bool SimulatedUsbLibrary::plugged() const {
  std::lock_guard lock(mutex_);
  return plugged_;
}

void SimulatedUsbLibrary::setVendorId(std::uint16_t vendorId) {
  std::lock_guard lock(mutex_);
  vendorId_ = vendorId;
}

bool SimulatedUsbLibrary::notificationThreadRunning() const { return notifier_.joinable(); }

int SimulatedUsbLibrary::openDeviceInfos() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(deviceInfos_.size());
}

UsbHandle SimulatedUsbLibrary::currentDevice() const {
  std::lock_guard lock(mutex_);
  return device_;
}

}  // namespace corvane::sim
