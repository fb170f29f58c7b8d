#pragma once
// The libusb backend on the emulated board: the simulated board's firmware behind a
// umockdev testbed, real libusb-1.0 on top. The testbed comes first, so libusb only
// ever sees the emulated bus. libusb time-outs are real time, so the clock is too.
#include <gtest/gtest.h>
#include <umockdev.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "boardlink/libusb/LibusbLibrary.h"
#include "core/Clock.h"
#include "libusb/EmulatedBoard.h"
#include "sim/SimBoard.h"

namespace corvane::test {

// How long a wait for something that normally takes milliseconds may last: generous,
// so a slow or loaded machine does not fail a test that is right.
constexpr std::chrono::milliseconds kWaitBound = std::chrono::seconds(10);

// Waits for `done` with a bound; true when it came true in time.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds bound = kWaitBound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Attach and detach notifications as the backend thread delivers them.
class NotificationLog {
 public:
  std::function<bool(UsbHandle)> onAttach;  // runs on the backend thread; default accepts

  UsbEventTable table() {
    UsbEventTable t;
    t.attach = [this](UsbHandle h) {
      const bool accept = onAttach ? onAttach(h) : true;
      record(attached_, h);
      return accept;
    };
    t.detach = [this](UsbHandle h) { record(detached_, h); };
    return t;
  }
  bool waitAttaches(std::size_t n) { return waitFor(attached_, n); }
  bool waitDetaches(std::size_t n) { return waitFor(detached_, n); }
  std::vector<UsbHandle> attached() {
    std::lock_guard lock(mutex_);
    return attached_;
  }
  std::vector<UsbHandle> detached() {
    std::lock_guard lock(mutex_);
    return detached_;
  }
  bool onOtherThread() {
    std::lock_guard lock(mutex_);
    return notifiedOnOtherThread_;
  }

 private:
  void record(std::vector<UsbHandle>& list, UsbHandle h) {
    {
      std::lock_guard lock(mutex_);
      list.push_back(h);
      if (std::this_thread::get_id() != creator_) notifiedOnOtherThread_ = true;
    }
    changed_.notify_all();
  }
  bool waitFor(std::vector<UsbHandle>& list, std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWaitBound, [&] { return list.size() >= n; });
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<UsbHandle> attached_, detached_;
  std::thread::id creator_ = std::this_thread::get_id();
  bool notifiedOnOtherThread_ = false;
};

struct EmulatedRig {
  explicit EmulatedRig(bool plugged = true) : board(clock, quietScene()), device(board) {
    // With the testbed up, /sys and /dev are the emulated ones.
    EXPECT_TRUE(umockdev_in_mock_environment());
    if (plugged) device.plug();
  }
  static sim::SimScene quietScene() {
    sim::SimScene s;
    s.vary = false;
    return s;
  }
  static UsbMatch boardMatch() {
    UsbMatch m;
    m.vendorId = CORVANE_DEFAULT_VENDOR_ID;
    m.productId = kBoardProductId;
    return m;
  }

  SteadyClock clock;
  sim::SimBoard board;
  EmulatedBoard device;  // before the library: the testbed must exist when libusb starts
  LibusbLibrary usb;
};

}  // namespace corvane::test
