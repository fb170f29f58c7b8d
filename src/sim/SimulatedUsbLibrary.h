#pragma once
// The simulated board's USB side: the UsbLibrary interface in-process, with
// enumeration and attach/detach notifications from a thread of its own, plug and
// unplug on demand, and faults for tests.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "core/Clock.h"
#include "core/UsbLibrary.h"
#include "sim/BoardFirmware.h"

namespace corvane::sim {

struct UsbFaults {
  bool refuseInterface = false;      // SetInterface fails
  int timeoutNextTransfers = 0;      // the next N transfers time out (after the time-out passes)
  int shortReplyBytes = -1;          // >= 0: IN transfers deliver at most this many bytes
  int latencyMs = 0;                 // every transfer takes this long; over its time-out, it times out
  bool failDeviceInfo = false;       // GetDeviceInfo fails
  bool withholdReplies = false;      // IN transfers time out (after the time-out passes)
  int unplugAfterTransfers = -1;     // >= 0: the board is pulled out after this many more transfers
};

class SimulatedUsbLibrary : public UsbLibrary {
 public:
  SimulatedUsbLibrary(Clock& clock, BoardFirmware& firmware, bool plugged = true);
  ~SimulatedUsbLibrary() override;

  std::uint32_t Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) override;
  std::uint32_t SetInterface(UsbHandle device, std::uint32_t interfaceNum, std::uint32_t alternateSetting) override;
  std::uint32_t GetDeviceInfo(UsbHandle device, UsbHandle* deviceInfo) override;
  void PutDeviceInfo(UsbHandle deviceInfo) override;
  std::uint32_t Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer, std::uint32_t length,
                         std::uint32_t* bytesDone, std::uint32_t timeoutMs) override;
  std::uint32_t ResetDevice(UsbHandle device) override;
  std::uint32_t ResetPipe(UsbHandle device, std::uint32_t pipe) override;
  std::uint32_t Uninit(UsbHandle driver) override;

  // Plug and unplug the board. When the library is up, the notification runs on the
  // library's thread and these return once the handler has returned.
  void plug();
  void unplug();
  bool plugged() const;

  // Vendor ID the simulated board reports; a match table with another ID sees no board.
  void setVendorId(std::uint16_t vendorId);

  UsbFaults& faults() { return faults_; }
  // The same faults for a running board: read and changed under the library's lock, so
  // they may change while another thread transfers.
  UsbFaults currentFaults() const;
  void changeFaults(const std::function<void(UsbFaults&)>& change);
  bool notificationThreadRunning() const;
  int openDeviceInfos() const;
  UsbHandle currentDevice() const;

 private:
  void runOnNotifier(std::function<void()> work);
  void notifierLoop();
  void attachNow();   // on the notifier thread
  void detachNow();   // on the notifier thread
  bool deviceUsable(UsbHandle device) const;  // with mutex_ held

  Clock& clock_;
  BoardFirmware& firmware_;
  UsbFaults faults_;

  mutable std::mutex mutex_;
  bool plugged_;
  std::uint16_t vendorId_;
  bool initialised_ = false;
  bool matches_ = false;
  UsbHandle driver_ = 0;
  UsbEventTable events_;
  UsbHandle device_ = 0;           // handle of the attached device, 0 when none
  bool interfaceSelected_ = false;
  UsbHandle nextHandle_ = 0x100;
  std::set<UsbHandle> deviceInfos_;

  std::thread notifier_;            // started by Init, joined by Uninit (UI thread only)
  std::atomic<std::thread::id> notifierId_{};
  std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::deque<std::function<void()>> queue_;
  bool stopNotifier_ = false;
  bool notifierRunning_ = false;  // with queueMutex_: work queued now will be run
};

}  // namespace corvane::sim
