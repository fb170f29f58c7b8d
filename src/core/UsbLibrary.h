#pragma once
// The USB library the board link talks to. One call per library operation the link
// relies on; every call returns a 32-bit status, 0 for success. Two backends implement
// it: libusb-1.0 (boardlink/libusb) and the in-process simulated board (sim/).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

using UsbHandle = std::uint32_t;  // opaque; 0 = none. Never a pointer, so a stale handle is harmless.

namespace usbstatus {
constexpr std::uint32_t Success = 0;
constexpr std::uint32_t Failed = 0x20000001;         // generic failure
constexpr std::uint32_t InvalidHandle = 0x20000002;  // handle unknown or already released
constexpr std::uint32_t NotInitialised = 0x20000003; // library down
constexpr std::uint32_t Timeout = 0x20000004;        // transfer not done within its time-out
constexpr std::uint32_t Stall = 0x20000005;          // endpoint halted
constexpr std::uint32_t NoDevice = 0x20000006;       // device went away
constexpr std::uint32_t InterfaceRefused = 0x20000007;
constexpr std::uint32_t Overflow = 0x20000008;       // device sent more than was asked for
constexpr std::uint32_t Busy = 0x20000009;           // another program holds the board
}  // namespace usbstatus

constexpr std::uint16_t kBoardProductId = 0x2005;
constexpr std::uint32_t kTransferTimeoutMs = 1000;

// Pipes: endpoint number, plus 128 for IN.
constexpr std::uint32_t kPipeGpioOut = 1;
constexpr std::uint32_t kPipeSensorOut = 2;
constexpr std::uint32_t kPipeGpioIn = 129;
constexpr std::uint32_t kPipeSensorIn = 130;

struct UsbMatch {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = kBoardProductId;
  // class, subclass and protocol: 0 = any
  // Only this board: its port path as listed ("1-4.2") or its serial number. Empty:
  // any board, the first free one in port-path order.
  std::string board;
};

// One matching board as the library sees it, for the board list.
struct UsbBoardListing {
  std::string path;    // bus and port path, "1-4.2"
  int bus = 0;
  int address = 0;
  std::string serial;  // empty when the board has none
  bool held = false;   // another program has claimed it
  std::string problem; // why it could not be looked at (not opened), empty when it could
};

// True when `board` (a --board value) names this board: its path or its serial number.
inline bool BoardNamed(const std::string& board, const std::string& path, const std::string& serial) {
  return board.empty() || board == path || (!serial.empty() && board == serial);
}

// Port paths in bus and port order: "1-2" < "1-4.2" < "1-10", "sim-2" < "sim-10".
bool PortPathBefore(const std::string& a, const std::string& b);

// Standard error's line for a board that is not taken because another program holds it.
std::string BoardHeldText(const std::string& path);

// Notification handlers. The library calls them on a thread of its own.
struct UsbEventTable {
  std::function<bool(UsbHandle device)> attach;  // true accepts the device
  std::function<void(UsbHandle device)> detach;
};

class UsbLibrary {
 public:
  virtual ~UsbLibrary() = default;

  // Registers the handlers; attach then arrives by itself for each matching board,
  // present now or plugged in later.
  virtual std::uint32_t Init(UsbHandle* driver, const UsbMatch& match, const UsbEventTable& events) = 0;
  virtual std::uint32_t SetInterface(UsbHandle device, std::uint32_t interfaceNum, std::uint32_t alternateSetting) = 0;
  virtual std::uint32_t GetDeviceInfo(UsbHandle device, UsbHandle* deviceInfo) = 0;
  virtual void PutDeviceInfo(UsbHandle deviceInfo) = 0;
  // Blocks until done or time-out. `bytesDone` receives the bytes moved.
  virtual std::uint32_t Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer,
                                 std::uint32_t length, std::uint32_t* bytesDone, std::uint32_t timeoutMs) = 0;
  virtual std::uint32_t ResetDevice(UsbHandle device) = 0;
  virtual std::uint32_t ResetPipe(UsbHandle device, std::uint32_t pipe) = 0;
  // After this the driver handle and every device handle are released; no thread is left running.
  virtual std::uint32_t Uninit(UsbHandle driver) = 0;

  // Why the last matching board that was found could not be opened, with what to do
  // about it; empty when none was found that could not be opened.
  virtual std::string boardOpenFailure() const { return {}; }

  // Every board matching the vendor and product ID of `match` that is attached now (its
  // `board` is not looked at), in port-path order. Needs no Init.
  virtual std::uint32_t ListBoards(const UsbMatch& match, std::vector<UsbBoardListing>* boards) {
    (void)match;
    if (boards) boards->clear();
    return usbstatus::Failed;
  }
  // The port path of the board behind an attached device handle; empty when unknown.
  virtual std::string boardPath(UsbHandle device) const {
    (void)device;
    return {};
  }
  // The serial number of the board behind an attached device handle; empty when it has
  // none or is unknown.
  virtual std::string boardSerial(UsbHandle device) const {
    (void)device;
    return {};
  }
  // How many matching boards are plugged in now, taken or not; 0 when unknown.
  virtual int boardsPresent() const { return 0; }

  // With no board taken, offers the boards present again (on the library's own thread), so
  // a board another program has let go since it was passed over is taken. The library is
  // told only of boards that arrive, not of boards released.
  virtual void offerBoardsAgain() {}
};

}  // namespace corvane
