/*
 * Plays a USB bus in-process: a bench keeps the boards and who has claimed them, and each library
 * attaches to one board at a time and passes transfers to its firmware. Plugging or unplugging
 * marks the slot, then runs offerBoards or boardLeft on each listening library's notifier thread
 * and waits for it. Init starts that thread and Uninit joins it. A library's mutex_ is taken
 * before the bench's, and the attach and detach handlers run with neither held, because they may
 * call back into the library.
 */
#include "sim/SimulatedUsbLibrary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <future>

namespace corvane::sim {

int SimBench::addBoard(BoardFirmware& firmware, bool plugged) {
  std::lock_guard lock(mutex_);
  Slot slot;
  slot.firmware = &firmware;
  // Slots are only appended, so the size before the push gives the number: the first board is
  // sim-1 at index 0, and an index stays valid for good.
  slot.path = "sim-" + std::to_string(slots_.size() + 1);
  slot.serial = "SIM-" + std::to_string(slots_.size() + 1);
  slot.plugged = plugged;
  slots_.push_back(slot);
  return static_cast<int>(slots_.size()) - 1;
}

int SimBench::boardCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(slots_.size());
}

std::string SimBench::path(int board) const {
  std::lock_guard lock(mutex_);
  return board >= 0 && board < static_cast<int>(slots_.size()) ? slots_[board].path : std::string();
}

std::string SimBench::serial(int board) const {
  std::lock_guard lock(mutex_);
  return board >= 0 && board < static_cast<int>(slots_.size()) ? slots_[board].serial : std::string();
}

bool SimBench::plugged(int board) const {
  std::lock_guard lock(mutex_);
  return board >= 0 && board < static_cast<int>(slots_.size()) && slots_[board].plugged;
}

std::vector<SimulatedUsbLibrary*> SimBench::listeners() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so that plug and unplug can walk the list without the bench lock while
  // handlers run.
  return listeners_;
}

void SimBench::plug(int board) {
  {
    std::lock_guard lock(mutex_);
    if (board < 0 || board >= static_cast<int>(slots_.size())) return;
    // Plugging a board that is already in is not refused: libraries without a device are simply
    // offered the boards again.
    slots_[board].plugged = true;
  }
  for (SimulatedUsbLibrary* library : listeners()) library->runOnNotifier([library] { library->offerBoards(); });
}

void SimBench::unplug(int board) {
  {
    std::lock_guard lock(mutex_);
    // A board that is already out stops here, so its removal is not announced twice.
    if (board < 0 || board >= static_cast<int>(slots_.size()) || !slots_[board].plugged) return;
    slots_[board].plugged = false;
  }
  for (SimulatedUsbLibrary* library : listeners())
    library->runOnNotifier([library, board] { library->boardLeft(board); });
}

SimulatedUsbLibrary::SimulatedUsbLibrary(Clock& clock, BoardFirmware& firmware, bool plugged)
    : clock_(clock), ownBench_(std::make_unique<SimBench>()), bench_(ownBench_.get()),
      vendorId_(CORVANE_DEFAULT_VENDOR_ID) {
  ownBench_->addBoard(firmware, plugged);
}

SimulatedUsbLibrary::SimulatedUsbLibrary(Clock& clock, SimBench& bench)
    : clock_(clock), bench_(&bench), vendorId_(CORVANE_DEFAULT_VENDOR_ID) {}

SimulatedUsbLibrary::~SimulatedUsbLibrary() {
  // Off the listener list first, so that later plugs no longer reach this object; then the thread
  // is stopped and joined before the members it uses are destroyed.
  leaveBench();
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
      // Tests the queue, not the stop flag: work queued before the stop is still run, which
      // releases the callers waiting for it in runOnNotifier.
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
  // The notifier thread must not queue work for itself and wait, since nobody would be left to run
  // it; its own calls run in place below.
  if (std::this_thread::get_id() != notifierId_.load()) {
    std::lock_guard lock(queueMutex_);
    // Once a stop is asked for, nothing new is queued: the thread may already be gone.
    if (notifierRunning_ && !stopNotifier_) {
      // Capturing locals by reference holds only because this function waits for done before it
      // returns.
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
  // Callers must not hold mutex_ here, because the work takes it on the other thread and the wait
  // would not end.
  finished.wait();
}

void SimulatedUsbLibrary::leaveBench() {
  std::lock_guard lock(mutex_);
  std::lock_guard benchLock(bench_->mutex_);
  auto& listeners = bench_->listeners_;
  listeners.erase(std::remove(listeners.begin(), listeners.end(), this), listeners.end());
  for (auto& slot : bench_->slots_)
    if (slot.holder == this) slot.holder = nullptr;
}

void SimulatedUsbLibrary::releaseClaim(int board) {
  std::lock_guard benchLock(bench_->mutex_);
  // Clears the claim only if this library holds it; a board refused as busy stays with its holder.
  if (board >= 0 && board < static_cast<int>(bench_->slots_.size()) && bench_->slots_[board].holder == this)
    bench_->slots_[board].holder = nullptr;
}

// With no board in use, offers the plugged boards in port-path order until one is
// accepted; one that another library holds is skipped with a line on standard error.
void SimulatedUsbLibrary::offerBoards() {
  std::string choice;
  {
    std::lock_guard lock(mutex_);
    if (!initialised_ || !matches_ || device_ != 0) return;
    choice = boardChoice_;
  }
  for (int k = 0; k < bench_->boardCount(); ++k) {
    std::string path;
    {
      std::lock_guard benchLock(bench_->mutex_);
      const SimBench::Slot& slot = bench_->slots_[k];
      if (!slot.plugged || !BoardNamed(choice, slot.path, slot.serial)) continue;
      path = slot.path;
    }
    std::function<bool(UsbHandle)> handler;
    UsbHandle device = 0;
    {
      std::lock_guard lock(mutex_);
      // Checked again for each board, because the lock was dropped since the last look and the
      // handler may have changed the state.
      if (!initialised_ || device_ != 0) return;
      // The device becomes current before the handler runs, so that the handler can already select
      // the interface and transfer. Each offer uses a new handle number, so one kept from an
      // earlier attachment no longer matches.
      device = device_ = nextHandle_++;
      board_ = k;
      interfaceSelected_ = false;
      claimBusy_ = false;
      handler = events_.attach;
    }
    const bool accepted = handler ? handler(device) : false;
    bool held = false;
    {
      std::lock_guard lock(mutex_);
      // Acceptance counts only while the handle is still current: a transfer made inside the
      // handler can trigger the unplug fault, which runs boardLeft on this same thread and clears
      // device_.
      if (accepted && device_ == device) {
        lastBoard_ = k;
        return;
      }
      // A refused board is let go completely, claim included, before the next one is offered.
      if (device_ == device) {
        device_ = 0;
        board_ = -1;
        interfaceSelected_ = false;
        releaseClaim(k);
      }
      // SetInterface sets claimBusy_ when the handler meets another library's claim, which tells a
      // held board from one refused for other reasons.
      held = claimBusy_;
      if (held) heldText_ = BoardHeldText(path);
    }
    if (held) {
      std::fprintf(stderr, "%s\n", BoardHeldText(path).c_str());
      std::fflush(stderr);
    }
  }
}

void SimulatedUsbLibrary::boardLeft(int board) {
  std::function<void(UsbHandle)> handler;
  UsbHandle device = 0;
  {
    std::lock_guard lock(mutex_);
    // Every listener hears of each removal, but only the library attached to this very board acts
    // on it.
    if (!initialised_ || device_ == 0 || board_ != board) return;
    device = device_;
    // Cleared before the handler is called, so transfers the handler tries with the old handle get
    // InvalidHandle.
    device_ = 0;
    board_ = -1;
    interfaceSelected_ = false;
    releaseClaim(board);
    handler = events_.detach;
  }
  if (handler) handler(device);
}

std::uint32_t SimulatedUsbLibrary::Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) {
  {
    std::lock_guard lock(mutex_);
    // A repeated Init returns the existing driver handle and keeps the first call's match and
    // handlers.
    if (initialised_) {
      if (driver) *driver = driver_;
      return usbstatus::Success;
    }
    initialised_ = true;
    // A mismatch does not fail Init; the library comes up, but offerBoards then returns without
    // offering a board.
    matches_ = match.vendorId == vendorId_ && match.productId == kBoardProductId;
    boardChoice_ = match.board;
    heldText_.clear();
    events_ = events;
    driver_ = nextHandle_++;
    if (driver) *driver = driver_;
  }
  {
    std::lock_guard lock(queueMutex_);
    // Reset before the thread starts, since a stop flag left from an earlier Uninit would end the
    // loop at once.
    stopNotifier_ = false;
    notifierRunning_ = true;
  }
  if (!notifier_.joinable()) {
    notifier_ = std::thread([this] { notifierLoop(); });
    notifierId_ = notifier_.get_id();
  }
  {
    std::lock_guard lock(bench_->mutex_);
    // Listed before the enumeration below, so a board plugged in between is not missed; if both
    // offer it, the second finds device_ set and returns.
    bench_->listeners_.push_back(this);
  }
  // Enumeration: a board already present is announced before Init returns.
  runOnNotifier([this] { offerBoards(); });
  return usbstatus::Success;
}

bool SimulatedUsbLibrary::deviceUsable(UsbHandle device) const { return usableFirmware(device) != nullptr; }

BoardFirmware* SimulatedUsbLibrary::usableFirmware(UsbHandle device) const {
  if (!initialised_ || device == 0 || device != device_) return nullptr;
  std::lock_guard benchLock(bench_->mutex_);
  if (board_ < 0 || board_ >= static_cast<int>(bench_->slots_.size())) return nullptr;
  const SimBench::Slot& slot = bench_->slots_[static_cast<std::size_t>(board_)];
  // The bench marks a slot unplugged before boardLeft runs, so a handle stops working at the pull
  // even while the detach notification is still waiting.
  return slot.plugged ? slot.firmware : nullptr;
}

std::uint32_t SimulatedUsbLibrary::SetInterface(UsbHandle device, std::uint32_t interfaceNum,
                                                std::uint32_t alternateSetting) {
  std::lock_guard lock(mutex_);
  if (!deviceUsable(device)) return usbstatus::InvalidHandle;
  if (faults_.refuseInterface || interfaceNum != 0 || alternateSetting != 0) return usbstatus::InterfaceRefused;
  {
    std::lock_guard benchLock(bench_->mutex_);
    SimBench::Slot& slot = bench_->slots_[board_];
    // Selecting again on a board this library already holds succeeds; only another library's claim
    // is busy.
    if (slot.holder != nullptr && slot.holder != this) {
      claimBusy_ = true;
      return usbstatus::Busy;
    }
    slot.holder = this;
  }
  interfaceSelected_ = true;
  return usbstatus::Success;
}

std::uint32_t SimulatedUsbLibrary::GetDeviceInfo(UsbHandle device, UsbHandle* deviceInfo) {
  std::lock_guard lock(mutex_);
  // Zeroed first, so that the caller gets no stale handle on the failing paths.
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
  BoardFirmware* firmware = nullptr;
  {
    std::lock_guard lock(mutex_);
    firmware = usableFirmware(device);
    if (firmware == nullptr || !interfaceSelected_) return usbstatus::InvalidHandle;
    // Counts down to the pull and then disarms itself: with 2, two transfers pass, the third finds
    // 0 and pulls the board, and the value rests at -1.
    if (faults_.unplugAfterTransfers >= 0) pullOut = faults_.unplugAfterTransfers-- == 0;
    if (pullOut && faults_.replugAfterMs >= 0) replugAtMs_ = clock_.nowMs() + faults_.replugAfterMs;
    // The faults are copied while locked, because the sleeps and the firmware call below run
    // unlocked; a change made meanwhile applies from the next transfer.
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
    // Must run without mutex_, as it waits for the detach handler, which may call this library.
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
  // USB endpoint addresses have the top bit set for IN, so 129 is a read pipe and 1 a write pipe;
  // a pipe that disagrees with the read flag fails.
  const bool in = pipe >= 128;
  if (in != read) return usbstatus::Failed;
  const auto endpoint = static_cast<std::uint8_t>(pipe);
  if (!read) {
    firmware->commandReceived(endpoint, buffer, length);
    if (bytesDone) *bytesDone = length;
    return usbstatus::Success;
  }
  // The reply lands in room of its own first: a short reply leaves the rest of the
  // host's buffer as it was.
  std::array<std::uint8_t, 512> room;
  std::vector<std::uint8_t> largeRoom;
  std::uint8_t* into = room.data();
  // Requests up to 512 bytes use the stack; only longer ones allocate.
  if (length > room.size()) {
    largeRoom.resize(length);
    into = largeRoom.data();
  }
  const auto got = firmware->replyRequested(endpoint, into, length);
  // No reply from the firmware counts as a device that stays silent, so the full time-out passes
  // first.
  if (!got) {
    clock_.sleepMs(timeoutMs);
    return usbstatus::Timeout;
  }
  std::size_t n = std::min<std::size_t>(*got, length);
  // A short reply is still a success: 64 bytes with a limit of 10 deliver 10, and a limit of 0
  // delivers none. Callers must look at bytesDone.
  if (shortReply >= 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(shortReply));
  if (n > 0 && buffer) std::memcpy(buffer, into, n);
  if (bytesDone) *bytesDone = static_cast<std::uint32_t>(n);
  return usbstatus::Success;
}

std::uint32_t SimulatedUsbLibrary::ResetDevice(UsbHandle device) {
  std::lock_guard lock(mutex_);
  // Only checks the handle; the claim and the selected interface survive a reset.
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
  // Joined with no lock held, because work still in the queue may need mutex_ to finish.
  if (notifier_.joinable()) notifier_.join();
  // Thread ids can be reused after a join, so an old one could make an unrelated thread pass for
  // the notifier.
  notifierId_ = std::thread::id();
  {
    std::lock_guard lock(queueMutex_);
    notifierRunning_ = false;
  }
  // Called before the lock below, since it takes mutex_ itself and that mutex is not recursive.
  leaveBench();
  std::lock_guard lock(mutex_);
  initialised_ = false;
  driver_ = 0;
  // The device is dropped without a call to the detach handler.
  device_ = 0;
  board_ = -1;
  interfaceSelected_ = false;
  deviceInfos_.clear();
  events_ = {};
  return usbstatus::Success;
}

void SimulatedUsbLibrary::plug() {
  const int board = controlledBoard();
  bench_->plug(board);
  // A library that is down hears nothing from the bench; it finds the board at Init.
}

void SimulatedUsbLibrary::unplug() { bench_->unplug(controlledBoard()); }

void SimulatedUsbLibrary::offerBoardsAgain() {
  {
    std::lock_guard lock(mutex_);
    if (replugAtMs_ < 0 || clock_.nowMs() < replugAtMs_) return;
    // Cleared before plugging, so that one pull brings the board back once.
    replugAtMs_ = -1;
  }
  plug();
}

int SimulatedUsbLibrary::boardInUse() const {
  std::lock_guard lock(mutex_);
  return device_ != 0 ? board_ : -1;
}

int SimulatedUsbLibrary::controlledBoard() const {
  std::lock_guard lock(mutex_);
  // After an unplug no device is in use, so the last accepted board is what lets plug bring the
  // same one back.
  return device_ != 0 && board_ >= 0 ? board_ : lastBoard_;
}

std::string SimulatedUsbLibrary::boardOpenFailure() const {
  std::lock_guard lock(mutex_);
  return heldText_;
}

std::uint32_t SimulatedUsbLibrary::ListBoards(const UsbMatch& match, std::vector<UsbBoardListing>* boards) {
  if (boards) boards->clear();
  std::uint16_t vendorId = 0;
  {
    std::lock_guard lock(mutex_);
    vendorId = vendorId_;
  }
  // A match for other hardware is not an error: the call succeeds with an empty list.
  if (match.vendorId != vendorId || match.productId != kBoardProductId) return usbstatus::Success;
  std::lock_guard benchLock(bench_->mutex_);
  for (std::size_t k = 0; k < bench_->slots_.size(); ++k) {
    const SimBench::Slot& slot = bench_->slots_[k];
    if (!slot.plugged) continue;
    UsbBoardListing board;
    board.path = slot.path;
    board.bus = 0;
    board.address = static_cast<int>(k) + 1;
    board.serial = slot.serial;
    // True for a claim by any library, this one included.
    board.held = slot.holder != nullptr;
    if (boards) boards->push_back(board);
  }
  return usbstatus::Success;
}

std::string SimulatedUsbLibrary::boardPath(UsbHandle device) const {
  std::lock_guard lock(mutex_);
  if (device == 0 || device != device_) return {};
  return bench_->path(board_);
}

std::string SimulatedUsbLibrary::boardSerial(UsbHandle device) const {
  std::lock_guard lock(mutex_);
  if (device == 0 || device != device_) return {};
  return bench_->serial(board_);
}

int SimulatedUsbLibrary::boardsPresent() const {
  int n = 0;
  // The bench is locked anew for each board, so the count is not one snapshot if boards move
  // meanwhile.
  for (int k = 0; k < bench_->boardCount(); ++k) n += bench_->plugged(k) ? 1 : 0;
  return n;
}

UsbFaults SimulatedUsbLibrary::currentFaults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

void SimulatedUsbLibrary::changeFaults(const std::function<void(UsbFaults&)>& change) {
  std::lock_guard lock(mutex_);
  // Runs with mutex_ held, so the change must not call library methods that lock it, or the thread
  // would block on itself.
  change(faults_);
}

bool SimulatedUsbLibrary::plugged() const { return bench_->plugged(controlledBoard()); }

void SimulatedUsbLibrary::setVendorId(std::uint16_t vendorId) {
  std::lock_guard lock(mutex_);
  // Init compares the ID once, so a running library keeps its match until it is initialised again;
  // ListBoards uses the new ID at once.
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
