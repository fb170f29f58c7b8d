// The board link's own code over the libusb backend and the emulated board: start-up
// and late arrival, register and GPIO exchanges, a time-out, unplug during use and
// plugging back in, release and re-initialisation, and a shutdown that leaves nothing.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EmulatedRig.h"
#include "libusb/LibusbLog.h"
#include "boardlink/Link.h"
#include "boardlink/LinkBench.h"
#include "boardlink/Transfers.h"
#include "boardlink/frmGPIO.h"
#include "core/UiDispatcher.h"
#include "support/TestServices.h"
#include "support/RecordingDialogs.h"
#include "support/ScriptedPump.h"

namespace corvane::test {
namespace {

using namespace std::chrono_literals;

const QString kDetachMessage =
    QStringLiteral("Device has been disconnected, reconnect and re-initialize all registers");

// Like SimRig, with the libusb backend on the emulated board and a real clock.
struct LinkRig : EmulatedRig, TestServices {
  explicit LinkRig(bool plugged = true) : EmulatedRig(plugged) {
    wire(program, usb, clock);
    forms.wire(program);
  }
  // The handlers capture the Program: the library goes down before it does.
  ~LinkRig() { UsbShutdown(program); }

  // Runs handed-over UI work until `done`, with a bound.
  bool settleUntil(const std::function<bool()>& done) {
    return eventually([&] {
      settle();
      return done();
    });
  }
  void bringUp() {
    UsbInit(program);
    UsbOpen(program);
    program.link.KeepLinkOpen = true;
  }
  int lamp(const char* name) { return forms.currentLamp(name); }
  QString text(const QString& name) { return forms.current.text(name); }

  Program program;
  LinkForms forms;
};

void writeRow(LinkRig& rig, int row, const char* hex) {
  rig.forms.current.setText(arrayName(QStringLiteral("txtRegHex"), row), QString::fromLatin1(hex));
  WriteRegisterRow(rig.program, row);
}

QString readRow(LinkRig& rig, int row) {
  ReadRegisterRow(rig.program, row);
  return rig.text(arrayName(QStringLiteral("txtRegRd"), row));
}

TEST(LibusbLinkTest, StartFindsTheBoardSelectsItsInterfaceAndOpensTheLink) {
  LinkRig rig;
  Program& p = rig.program;
  UsbInit(p);
  EXPECT_EQ(rig.forms.startupLamp("Shp_USB_Init"), p.colours.ClrOk);
  EXPECT_TRUE(p.link.UsbAttached);  // the board present at start is announced by then
  EXPECT_EQ(p.link.UsbUserData.AttachStatus.load(), usbstatus::Success);
  EXPECT_EQ(rig.device.claimedInterfaces(), 1);

  UsbOpen(p);
  EXPECT_TRUE(p.link.UsbLinkReady);
  EXPECT_NE(p.link.pDeviceInfo, 0u);
  EXPECT_EQ(p.link.hUsbDevice, p.link.UsbUserData.hDevice.load());
  EXPECT_EQ(rig.forms.startupLamp("Shp_USB_Info"), p.colours.ClrOk);
  EXPECT_TRUE(rig.settleUntil([&] { return rig.lamp("ShpAttach") == p.colours.ClrOk; }));
  LibusbLibrary::DeviceInfo info;
  ASSERT_TRUE(rig.usb.describe(p.link.pDeviceInfo, &info));
  EXPECT_EQ(info.productId, kBoardProductId);
}

TEST(LibusbLinkTest, BoardPluggedInAfterStartLightsTheAttachLampByItself) {
  LinkRig rig(false);
  Program& p = rig.program;
  UsbInit(p);
  // The open waits its bounded time, then fails the device information. How long it
  // waits is not this test's point: the wait runs on a fake clock.
  FakeClock waitClock;
  p.env.clock = &waitClock;
  UsbOpen(p);
  p.env.clock = &rig.clock;
  EXPECT_FALSE(p.link.UsbAttached);
  EXPECT_FALSE(p.link.UsbLinkReady);
  EXPECT_EQ(rig.forms.startupLamp("Shp_USB_Info"), p.colours.ClrFail);
  EXPECT_EQ(rig.lamp("ShpAttach"), p.colours.ClrFail);

  rig.device.plug();
  EXPECT_TRUE(rig.settleUntil([&] { return rig.lamp("ShpAttach") == p.colours.ClrOk; }));
  EXPECT_TRUE(p.link.UsbAttached);
  EXPECT_EQ(rig.forms.startupLamp("Shp_USB_Info"), p.colours.ClrOff);
  EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), p.colours.ClrOff);

  UsbOpen(p);
  EXPECT_TRUE(p.link.UsbLinkReady);
  p.link.KeepLinkOpen = true;
  writeRow(rig, 4, "3C");
  EXPECT_EQ(readRow(rig, 4), QStringLiteral("3C"));
}

TEST(LibusbLinkTest, RegisterDataWordAndGpioExchangesRoundTripThroughTheBoard) {
  LinkRig rig;
  Program& p = rig.program;
  rig.bringUp();

  writeRow(rig, 4, "1A5");  // the low byte goes out
  EXPECT_EQ(rig.board.chipRegister(4), 0xA5);
  EXPECT_EQ(rig.lamp("ShpAttach"), p.colours.ClrOk);
  rig.forms.current.setText(QStringLiteral("txtRegHex_4"), QStringLiteral("A5"));
  EXPECT_EQ(readRow(rig, 4), QStringLiteral("A5"));
  EXPECT_EQ(p.tx.LastStatusByte, 1);
  EXPECT_EQ(p.tx.RegReadShadow[4], 0xA5);
  EXPECT_EQ(rig.lamp("ShpIndrd_4"), p.colours.ClrOk);
  EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), p.colours.ClrOk);

  rig.board.setChipRegister(2, 0x34);
  rig.board.setChipRegister(3, 0x12);
  std::int32_t count = 0;
  ReadAdcWord(p, count);
  EXPECT_EQ(count, 0x1234);
  EXPECT_EQ(p.tx.LastStatusByte, 2);
  EXPECT_FALSE(rig.forms.current.isVisible(QStringLiteral("LblCommTest")));

  // Port B: LED pin driven high; port C: bits 0 and 1 enabled, bit 1 set.
  p.gpio.GpioShadow = {0x40, 0x03, 0x40, 0x02};
  frmGPIO& gpio = EnsureGpioForm(p);
  gpio.cmdGPIO_Write_Click();
  ASSERT_FALSE(rig.board.gpioCommands().empty());
  EXPECT_EQ(rig.board.gpioCommands().back(), (std::vector<std::uint8_t>{0x40, 0x02, 0x40, 0x03}));
  // Undriven pins read high.
  EXPECT_EQ(gpio.text(QStringLiteral("txtPCHexData_1")), QStringLiteral("FF"));
  EXPECT_EQ(gpio.text(QStringLiteral("txtPCHexData_3")), QStringLiteral("FE"));
  EXPECT_EQ(gpio.text(QStringLiteral("txtPCHex_1")), QStringLiteral("40"));
  EXPECT_EQ(gpio.text(QStringLiteral("txtPCHex_3")), QStringLiteral("03"));
  EXPECT_EQ(gpio.lampColour(QStringLiteral("shpGpioWr_2")), p.colours.ClrOk);
  EXPECT_EQ(gpio.lampColour(QStringLiteral("shpGpioWr_3")), p.colours.ClrOk);
  EXPECT_EQ(gpio.lampColour(QStringLiteral("shpGpioWr_4")), p.colours.ClrAlt);
  EXPECT_TRUE(p.tx.UsbTransferOk);
}

// Passes every call on, transfers with their time-out cut to `cutMs`; keeps the time-outs
// the link asked for.
class ShortTimeouts : public RecordingUsb {
 public:
  ShortTimeouts(UsbLibrary& inner, std::uint32_t cutMs) : RecordingUsb(inner), cutMs_(cutMs) {}
  std::uint32_t Transfer(UsbHandle device, std::uint32_t pipe, bool read, std::uint8_t* buffer, std::uint32_t length,
                         std::uint32_t* done, std::uint32_t timeoutMs) override {
    {
      std::lock_guard lock(mutex_);
      asked_.push_back(timeoutMs);
    }
    return RecordingUsb::Transfer(device, pipe, read, buffer, length, done, std::min(timeoutMs, cutMs_));
  }
  std::vector<std::uint32_t> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::uint32_t cutMs_;
  std::mutex mutex_;
  std::vector<std::uint32_t> asked_;
};

// The link asks for its time-out on every transfer; the backend's own test proves a
// time-out is kept, so here the wait is cut short instead of waited out.
TEST(LibusbLinkTest, ReadThatTimesOutFailsWithinTheTimeOutAndTheNextReadWorks) {
  LinkRig rig;
  Program& p = rig.program;
  ShortTimeouts shortened(rig.usb, 250);
  p.env.usb = &shortened;
  struct Restore {
    Program& p;
    UsbLibrary& usb;
    ~Restore() { p.env.usb = &usb; }
  } restore{p, rig.usb};
  rig.bringUp();
  writeRow(rig, 5, "77");

  rig.device.holdNextReplies(1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(readRow(rig, 5), QStringLiteral("00"));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 225ms);
  EXPECT_LT(took, 900ms);
  ASSERT_FALSE(shortened.asked().empty());
  for (const std::uint32_t asked : shortened.asked()) EXPECT_EQ(asked, kTransferTimeoutMs);
  EXPECT_EQ(p.link.UsbStatus.load(), static_cast<std::int32_t>(usbstatus::Timeout));
  EXPECT_FALSE(p.tx.UsbTransferOk);
  EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), p.colours.ClrFail);

  EXPECT_EQ(readRow(rig, 5), QStringLiteral("77"));
  EXPECT_EQ(p.link.UsbStatus.load(), 0);
  EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), p.colours.ClrOk);
}

TEST(LibusbLinkTest, UnplugDuringUseNotifiesOnceFailsLaterAccessCleanlyAndPlugsBackIn) {
  LinkRig rig;
  Program& p = rig.program;
  rig.bringUp();
  writeRow(rig, 4, "5A");
  p.measure.CollectRunning = true;

  rig.device.unplug();
  EXPECT_TRUE(rig.settleUntil([&] { return rig.dialogs.count(kDetachMessage) == 1; }));
  EXPECT_FALSE(p.link.UsbAttached);
  EXPECT_TRUE(p.link.UsbDetached);
  EXPECT_FALSE(p.link.UsbLinkReady);
  EXPECT_FALSE(p.measure.CollectRunning);
  EXPECT_EQ(rig.lamp("ShpAttach"), p.colours.ClrFail);
  EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), p.colours.ClrOff);
  EXPECT_EQ(rig.forms.startupLamp("Shp_USB_Info"), p.colours.ClrOff);
  EXPECT_TRUE(eventually([&] { return rig.usb.openDevices() == 0; }));

  // Register access now refuses before sending anything.
  const auto urbsBefore = rig.device.urbs().size();
  ReadRegisterRow(p, 4);
  EXPECT_EQ(rig.dialogs.count(QStringLiteral("USB is not Connected")), 1);
  EXPECT_EQ(rig.device.urbs().size(), urbsBefore);
  // A transfer on the handle of the board that went fails at once.
  const auto start = std::chrono::steady_clock::now();
  PrepareTransfer(p, kPipeSensorIn, 6);
  UsbReadPacket(p);
  EXPECT_FALSE(p.tx.UsbTransferOk);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), p.colours.ClrFail);

  // The link is kept open: the board that comes back is taken over by the link
  // itself, with no open and no "Test Comm".
  const UsbHandle goneDevice = p.link.hUsbDevice;
  rig.device.plug();
  EXPECT_TRUE(rig.settleUntil([&] { return p.link.UsbLinkReady.load(); }));
  EXPECT_EQ(rig.lamp("ShpAttach"), p.colours.ClrOk);
  EXPECT_EQ(rig.forms.startupLamp("Shp_USB_Info"), p.colours.ClrOk);
  EXPECT_TRUE(p.link.UsbAttached);
  EXPECT_FALSE(p.link.UsbDetached);
  EXPECT_NE(p.link.hUsbDevice, goneDevice);
  EXPECT_EQ(p.link.hUsbDevice, p.link.UsbUserData.hDevice.load());
  EXPECT_EQ(rig.usb.heldDeviceInfos(), 1);
  // The board came back with its power-on registers; the link works again.
  writeRow(rig, 4, "5A");
  EXPECT_EQ(readRow(rig, 4), QStringLiteral("5A"));
  rig.settle();
  EXPECT_EQ(rig.dialogs.count(kDetachMessage), 1);
}

TEST(LibusbLinkTest, StalledReadClearsItsPipesHaltSoTheNextReadWorks) {
  LinkRig rig;
  Program& p = rig.program;
  rig.bringUp();
  writeRow(rig, 5, "3C");
  rig.device.haltEndpoint(0x82);
  EXPECT_EQ(readRow(rig, 5), QStringLiteral("00"));
  EXPECT_EQ(static_cast<std::uint32_t>(p.link.UsbStatus.load()), usbstatus::Stall);
  EXPECT_EQ(rig.lamp("Shp_USB_Transfer"), p.colours.ClrFail);
  EXPECT_EQ(rig.device.clearHalts(), 1);
  for (int n = 0; n < 2; ++n) {
    EXPECT_EQ(readRow(rig, 5), QStringLiteral("3C"));
    EXPECT_EQ(p.link.UsbStatus.load(), 0);
  }
  EXPECT_EQ(rig.device.clearHalts(), 1);  // a healthy pipe is left alone
}

// Root opens a file whatever its mode; without CAP_DAC_OVERRIDE it is refused as any
// user the udev rule does not cover. Threads started meanwhile (the backend's) inherit
// the reduced set; the calling thread gets its own back at the end.
class WithoutModeOverride {
 public:
  WithoutModeOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2];
    std::memcpy(reduced, saved_, sizeof reduced);
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header_, reduced);
  }
  ~WithoutModeOverride() { syscall(SYS_capset, &header_, saved_); }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
};

TEST(LibusbLinkTest, BoardThatCannotBeOpenedIsNamedWithTheReasonAndTheUdevRule) {
  LinkRig rig(false);
  Program& p = rig.program;
  rig.device.setDenyOpen(true);
  rig.device.plug();
  testing::internal::CaptureStderr();
  {
    WithoutModeOverride notRoot;
    UsbInit(p);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(p.link.UsbAttached);
  for (const char* part : {"A board was found", "could not be opened: Access denied", "--udev-rule --vendor-id 0xC0A1",
                           "60-corvane-als.rules"})
    EXPECT_NE(said.find(part), std::string::npos) << part << " in: " << said;
  EXPECT_EQ(rig.usb.boardOpenFailure(), said.substr(0, said.find('\n')));
  ExpectLibusbLogged({"couldn't open USB device", "requires write access"});

  ReadRegisterRow(p, 1);
  ASSERT_EQ(rig.dialogs.messages.size(), 1);
  EXPECT_TRUE(rig.dialogs.messages[0].startsWith(QStringLiteral("USB is not Connected\n\nA board was found")))
      << rig.dialogs.messages[0].toStdString();

  // With access, the next plug opens and the reason is gone.
  UsbShutdown(p);
  rig.device.unplug();
  rig.device.setDenyOpen(false);
  rig.device.plug();
  UsbInit(p);
  EXPECT_TRUE(p.link.UsbAttached);
  EXPECT_EQ(rig.usb.boardOpenFailure(), "");
}

// Threads of this process.
int countOf(const char* folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

// The emulator's own listening sockets, by inode: one per device node it answers for.
// The node of an earlier plug keeps its socket while the host may still hold the node
// open, until the next plug finds it closed: it belongs to the rig, not to the link.
std::set<std::string> emulatorListeners() {
  std::set<std::string> inodes;
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, references, protocol, flags, type, state, inode, path;
    fields >> slot >> references >> protocol >> flags >> type >> state >> inode >> path;
    constexpr unsigned long kListening = 0x10000;
    if ((std::stoul(flags, nullptr, 16) & kListening) != 0 && path.find("/ioctl/") != std::string::npos)
      inodes.insert(inode);
  }
  return inodes;
}

// What this process holds open, as the system names each descriptor (a file's path,
// "socket:[inode]", "anon_inode:[eventfd]" ...), the emulator's listening sockets left
// out. The listing's own descriptor is one of them.
std::vector<std::string> openDescriptors() {
  const std::set<std::string> listeners = emulatorListeners();
  std::vector<std::string> open;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (target.starts_with("socket:[") && listeners.count(target.substr(8, target.size() - 9)) > 0) continue;
    open.push_back(target);
  }
  return open;
}

std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += "\n  " + name;
  return out;
}

// The short endurance run: twenty unplugs during a collection, each told once, each
// ending the collection, the link working again after every replug, and nothing
// piling up in descriptors or threads.
TEST(LibusbLinkTest, TwentyUnplugsDuringACollectionLeaveTheLinkWorkingAndNothingBehind) {
  LinkRig rig;
  Program& p = rig.program;
  rig.bringUp();
  std::vector<std::string> fds;
  int threads = 0;
  for (int cycle = 1; cycle <= 20; ++cycle) {
    SCOPED_TRACE(cycle);
    p.measure.CollectRunning = true;
    rig.device.unplug();
    ASSERT_TRUE(rig.settleUntil([&] { return rig.dialogs.count(kDetachMessage) == cycle; }));
    EXPECT_FALSE(p.measure.CollectRunning);
    rig.device.plug();
    ASSERT_TRUE(rig.settleUntil([&] { return p.link.UsbLinkReady.load(); }));
    const char* value = cycle % 2 ? "A5" : "5A";
    writeRow(rig, 4, value);
    ASSERT_EQ(readRow(rig, 4), QString::fromLatin1(value));
    ASSERT_TRUE(eventually([&] { return rig.device.openClients() == 1; }));
    if (cycle == 2) {
      fds = openDescriptors();
      threads = countOf("/proc/self/task");
    }
  }
  // A descriptor or thread of the last replug may still be closing on the backend's side:
  // wait for the counts to come back, so only what stays open counts as left behind.
  EXPECT_TRUE(rig.settleUntil([&] { return openDescriptors().size() <= fds.size(); }))
      << "after the second replug:" << listed(fds) << "\nafter the last:" << listed(openDescriptors());
  EXPECT_TRUE(rig.settleUntil([&] { return countOf("/proc/self/task") <= threads; }))
      << countOf("/proc/self/task") << " > " << threads;
  rig.settle();
  EXPECT_EQ(rig.dialogs.count(kDetachMessage), 20);
}

TEST(LibusbLinkTest, ReleasedLinkInitialisesTheLibraryAgainOnTheNextOpen) {
  LinkRig rig;
  Program& p = rig.program;
  rig.bringUp();
  const UsbHandle firstDevice = p.link.hUsbDevice;
  UsbClose(p);
  EXPECT_EQ(rig.device.resets(), 1);
  EXPECT_FALSE(rig.usb.eventThreadRunning());
  EXPECT_EQ(rig.usb.openDevices(), 0);
  EXPECT_EQ(p.link.hDriver.load(), 0u);

  UsbOpen(p);
  EXPECT_TRUE(p.link.UsbLinkReady);
  EXPECT_TRUE(rig.usb.eventThreadRunning());
  EXPECT_NE(p.link.hUsbDevice, firstDevice);
  writeRow(rig, 6, "C3");
  EXPECT_EQ(readRow(rig, 6), QStringLiteral("C3"));
}

TEST(LibusbLinkTest, ShutdownLeavesNoThreadRunningAndNoHandleOpen) {
  LinkRig rig;
  Program& p = rig.program;
  rig.bringUp();
  ASSERT_EQ(rig.usb.heldDeviceInfos(), 1);
  UsbShutdown(p);
  EXPECT_EQ(rig.device.clearHalts(), 2);  // pipes 1 and 2; the board has no endpoint 3
  EXPECT_FALSE(rig.usb.eventThreadRunning());
  EXPECT_EQ(rig.usb.openDevices(), 0);
  EXPECT_EQ(rig.usb.heldDeviceInfos(), 0);
  EXPECT_EQ(rig.device.claimedInterfaces(), 0);
  EXPECT_TRUE(eventually([&] { return rig.device.openClients() == 0; }));
  EXPECT_EQ(p.link.hDriver.load(), 0u);
  rig.settle();
  EXPECT_EQ(rig.dialogs.count(kDetachMessage), 0);
}

}  // namespace
}  // namespace corvane::test
