#pragma once
// The simulated board's USB side: the UsbLibrary interface in-process, with
// enumeration and attach/detach notifications from a thread of its own, plug and
// unplug on demand, and faults for tests.
//
// Boards sit on a bench (`SimBench`), "sim-1" to "sim-N" in port-path order. Several
// libraries (programs) may share one bench: each takes one board at a time, the first
// free one (or the one its match names), and a board another library has claimed
// answers busy, as on a real bus.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "core/UsbLibrary.h"
#include "sim/BoardFirmware.h"

namespace corvane::sim {

class SimulatedUsbLibrary;

class SimBench {
 public:
  // Adds the next board: path "sim-N", serial number "SIM-N", N counting from 1.
  // Returns its index (N - 1).
  int addBoard(BoardFirmware& firmware, bool plugged = true);
  int boardCount() const;
  std::string path(int board) const;
  std::string serial(int board) const;
  bool plugged(int board) const;
  // Every library that is up hears of it on its own notification thread; these return
  // once their handlers have returned. A board that arrives is offered to each library
  // that has none.
  void plug(int board);
  void unplug(int board);

 private:
  friend class SimulatedUsbLibrary;
  struct Slot {
    BoardFirmware* firmware = nullptr;
    std::string path;
    std::string serial;
    bool plugged = false;
    const SimulatedUsbLibrary* holder = nullptr;  // the library whose claim holds it
  };
  std::vector<SimulatedUsbLibrary*> listeners() const;

  // Never held while a library's own lock is taken after it: a library locks its own
  // state first, then the bench.
  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
  std::vector<SimulatedUsbLibrary*> listeners_;  // libraries that are up
};

struct UsbFaults {
  bool refuseInterface = false;      // SetInterface fails
  int timeoutNextTransfers = 0;      // the next N transfers time out (after the time-out passes)
  int shortReplyBytes = -1;          // >= 0: IN transfers deliver at most this many bytes
  int latencyMs = 0;                 // every transfer takes this long; over its time-out, it times out
  bool failDeviceInfo = false;       // GetDeviceInfo fails
  bool withholdReplies = false;      // IN transfers time out (after the time-out passes)
  int unplugAfterTransfers = -1;     // >= 0: the board is pulled out after this many more transfers
  int replugAfterMs = -1;            // >= 0: a board pulled out so comes back this long after
};

class SimulatedUsbLibrary : public UsbLibrary {
 public:
  // One board of its own, "sim-1".
  SimulatedUsbLibrary(Clock& clock, BoardFirmware& firmware, bool plugged = true);
  // The boards of a bench, which may be shared with other libraries; it outlives this.
  SimulatedUsbLibrary(Clock& clock, SimBench& bench);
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
  std::string boardOpenFailure() const override;
  std::uint32_t ListBoards(const UsbMatch& match, std::vector<UsbBoardListing>* boards) override;
  std::string boardPath(UsbHandle device) const override;
  std::string boardSerial(UsbHandle device) const override;
  int boardsPresent() const override;
  // A board the unplug fault pulled out is plugged in again once its time has come: a
  // waiting program's look for boards (once a second) finds it back.
  void offerBoardsAgain() override;

  // Plug and unplug the board this library controls: the one in use, else the one it
  // used last (the first at the start). When the library is up, the notification runs
  // on the library's thread and these return once the handler has returned.
  void plug();
  void unplug();
  bool plugged() const;
  // The bench index of the board in use (-1: none), and of the board plug and unplug act on.
  int boardInUse() const;
  int controlledBoard() const;
  SimBench& bench() { return *bench_; }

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
  friend class SimBench;
  void runOnNotifier(std::function<void()> work);
  void notifierLoop();
  void offerBoards();            // on the notifier thread
  void boardLeft(int board);     // on the notifier thread
  bool deviceUsable(UsbHandle device) const;  // with mutex_ held
  // The attached board's firmware while `device` can be used, else null (mutex_ held).
  BoardFirmware* usableFirmware(UsbHandle device) const;
  void releaseClaim(int board);  // with mutex_ held
  void leaveBench();

  Clock& clock_;
  std::unique_ptr<SimBench> ownBench_;
  SimBench* bench_;
  UsbFaults faults_;
  std::int64_t replugAtMs_ = -1;  // when the board the unplug fault pulled out comes back

  mutable std::mutex mutex_;
  std::uint16_t vendorId_;
  bool initialised_ = false;
  bool matches_ = false;
  std::string boardChoice_;
  UsbHandle driver_ = 0;
  UsbEventTable events_;
  UsbHandle device_ = 0;           // handle of the attached device, 0 when none
  int board_ = -1;                 // bench index of the attached device
  int lastBoard_ = 0;
  bool interfaceSelected_ = false;
  bool claimBusy_ = false;         // the last interface selection found the board held
  std::string heldText_;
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
