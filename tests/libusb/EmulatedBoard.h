#pragma once
// The evaluation board as an emulated USB device at the kernel interface: a umockdev
// testbed holds its sysfs entry and /dev/bus/usb node, and the node's usbfs requests
// (URB submit, reap and discard, claim and release, set interface, clear halt,
// reset, capability and driver queries) are answered by a board firmware. Real
// libusb-1.0 runs unmodified on top, in this process or in a child started under
// the umockdev preload library with this process's UMOCKDEV_DIR.
//
// The testbed must exist before libusb is initialised: only then are /sys and /dev
// redirected, so libusb never sees the host's real USB.
//
// Several boards may share one bus (one testbed): each sits on a port path of its own
// ("1-2", "1-4.2" behind a hub at "1-4"), and interface 0 is claimed per open device
// node, as the kernel does: while one client (this process or another) holds the
// claim, a claim through any other answers EBUSY, and closing the node gives it back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/BoardFirmware.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace corvane::test {

// Bus 1 of the testbed: its root hub, the hubs the boards' port paths need, and the
// device addresses, so two boards never share one.
class EmulatedBus {
 public:
  EmulatedBus();
  ~EmulatedBus();
  EmulatedBus(const EmulatedBus&) = delete;
  EmulatedBus& operator=(const EmulatedBus&) = delete;

  UMockdevTestbed* testbed() const;
  // The sysfs device path for a board at `portPath`, its hubs added first.
  std::string devicePath(const std::string& portPath);
  // The address after `last` (2 to 127, round again) that no other holder has;
  // `own` are the addresses `holder` itself may take again.
  int takeAddress(const void* holder, int last, const std::vector<int>& own);
  void giveBackAddress(const void* holder, int address);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One URB as the device saw it at submit time.
struct UrbRecord {
  std::uint8_t endpoint = 0;
  int type = 0;  // USBDEVFS_URB_TYPE_*
  int length = 0;
};

class EmulatedBoard {
 public:
  // A bus of its own, the board on port 1-1.
  explicit EmulatedBoard(sim::BoardFirmware& firmware, std::uint16_t vendorId = CORVANE_DEFAULT_VENDOR_ID,
                         std::uint16_t productId = 0x2005);
  // On a shared bus (which outlives it), at a port path. The board has no serial number
  // string: the emulator answers no control requests.
  EmulatedBoard(EmulatedBus& bus, sim::BoardFirmware& firmware, std::string portPath,
                std::uint16_t vendorId = CORVANE_DEFAULT_VENDOR_ID, std::uint16_t productId = 0x2005);
  ~EmulatedBoard();
  EmulatedBoard(const EmulatedBoard&) = delete;
  EmulatedBoard& operator=(const EmulatedBoard&) = delete;

  // Plugging gives the board a new device number each time, like a real bus does.
  void plug();
  void unplug();
  bool plugged() const;

  // Faults.
  void setRefuseInterface(bool refuse);    // claiming interface 0 fails (EIO)
  void setKernelDriverBound(bool bound);   // a kernel driver holds interface 0 until detached
  // From the next plug on, the device node has no permissions: a host without the
  // power to override file modes (not root, or root without CAP_DAC_OVERRIDE) cannot
  // open it.
  void setDenyOpen(bool deny);
  void haltEndpoint(std::uint8_t endpoint);  // URBs there end with a STALL until a clear halt
  void holdNextReplies(int count);         // the next IN URBs get no answer (the host times out)

  // What the device saw.
  std::vector<UrbRecord> urbs() const;
  int openClients() const;       // device node opened and not yet closed
  int claimedInterfaces() const;
  int resets() const;
  int clearHalts() const;
  int kernelDriverDetaches() const;
  std::string devNode() const;   // /dev/bus/usb/BBB/DDD of the current (or last) plug
  std::string portPath() const;
  int claimsRefusedBusy() const;  // claims answered EBUSY because another client held it
  int claimsGranted() const;      // claims of interface 0 answered with success

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::test
