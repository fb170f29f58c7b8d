// The simulated board's USB side: notifications on its own thread, and shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "core/Clock.h"
#include "sim/SimBoard.h"
#include "sim/SimulatedUsbLibrary.h"

namespace corvane::test {
namespace {

// Member order matters: the board is built on the clock and the library on both, and destruction
// runs in reverse, so the library goes before what it refers to.
struct UsbSide {
  // Brings the library up; the board's device, its interface selected as it arrives.
  UsbHandle up() {
    UsbHandle device = 0;
    UsbEventTable events;
    events.attach = [this, &device](UsbHandle h) {
      device = h;
      // Selecting the interface inside the handler leaves the device ready for transfers as soon
      // as up() returns.
      return usb.SetInterface(h, 0, 0) == usbstatus::Success;
    };
    UsbMatch match;
    match.vendorId = CORVANE_DEFAULT_VENDOR_ID;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. Callers check for
    // a handle of 0 instead, which is what they get if no board was announced.
    EXPECT_EQ(usb.Init(&driver, match, events), usbstatus::Success);
    return device;
  }
  FakeClock clock;
  sim::SimBoard board{clock};
  sim::SimulatedUsbLibrary usb{clock, board};
  UsbHandle driver = 0;
};

TEST(SimulatedUsbTest, NotificationsRunOnTheLibrarysThreadAndCannotTakeItDown) {
  UsbSide side;
  std::thread::id handlerThread;
  std::uint32_t uninitFromHandler = 0;
  UsbEventTable events;
  // The handler writes plain locals that the test reads without a lock or a wait. That works
  // because the attach notification has finished by the time Init returns.
  events.attach = [&](UsbHandle) {
    handlerThread = std::this_thread::get_id();
    // Shutting down includes stopping the thread this handler runs on, so the call has to be
    // refused here. The same call from the test's thread succeeds further down.
    uninitFromHandler = side.usb.Uninit(side.driver);
    return true;
  };
  UsbMatch match;
  match.vendorId = CORVANE_DEFAULT_VENDOR_ID;
  ASSERT_EQ(side.usb.Init(&side.driver, match, events), usbstatus::Success);
  EXPECT_NE(handlerThread, std::this_thread::get_id());
  EXPECT_NE(uninitFromHandler, usbstatus::Success);
  EXPECT_TRUE(side.usb.notificationThreadRunning());

  EXPECT_EQ(side.usb.Uninit(side.driver), usbstatus::Success);
  EXPECT_FALSE(side.usb.notificationThreadRunning());
  // Plugging and unplugging with the library down notifies nobody and returns at once.
  side.usb.unplug();
  side.usb.plug();
  // The board is plugged in again, but it has a device handle only while the library is up.
  EXPECT_EQ(side.usb.currentDevice(), 0u);
}

TEST(SimulatedUsbTest, TheLibraryComesBackAfterUninitWithAFreshDevice) {
  UsbSide side;
  std::vector<UsbHandle> attached;
  UsbEventTable events;
  events.attach = [&](UsbHandle h) {
    attached.push_back(h);
    return side.usb.SetInterface(h, 0, 0) == usbstatus::Success;
  };
  UsbMatch match;
  match.vendorId = CORVANE_DEFAULT_VENDOR_ID;
  ASSERT_EQ(side.usb.Init(&side.driver, match, events), usbstatus::Success);
  ASSERT_EQ(side.usb.Uninit(side.driver), usbstatus::Success);
  // The board stayed plugged in across Uninit, so the second Init announces it again without a
  // plug() call. The same event table serves both, and the vector collects one handle from each.
  ASSERT_EQ(side.usb.Init(&side.driver, match, events), usbstatus::Success);
  ASSERT_EQ(attached.size(), 2u);
  EXPECT_NE(attached[0], attached[1]);
  EXPECT_EQ(side.usb.currentDevice(), attached[1]);
  side.usb.unplug();
  // No wait is needed: the handle is gone when unplug() returns.
  EXPECT_EQ(side.usb.currentDevice(), 0u);
  EXPECT_EQ(side.usb.Uninit(side.driver), usbstatus::Success);
}

TEST(SimulatedUsbTest, LatencyOverTheTransfersTimeOutEndsAsATimeOutAtTheTimeOut) {
  const struct {
    int latencyMs;
    std::uint32_t status;
    std::int64_t tookMs;  // each transfer, on the clock
  } cases[] = {{0, usbstatus::Success, 0},
               {400, usbstatus::Success, 400},
               {1000, usbstatus::Success, 1000},
               {1001, usbstatus::Timeout, 1000},
               {1500, usbstatus::Timeout, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latencyMs);
    UsbSide side;
    const UsbHandle device = side.up();
    ASSERT_NE(device, 0u);
    // Set only after up(), so that bringing the library up is not slowed. The log is cleared next
    // so that it counts this row's command alone.
    side.usb.faults().latencyMs = c.latencyMs;
    side.board.clearCommandLog();

    std::uint8_t command[] = {1, 0x89, 6};
    std::uint8_t reply[2] = {};
    // A value no transfer here produces, so a 0 after a time-out shows that the count was written.
    std::uint32_t done = 99;
    std::int64_t start = side.clock.nowMs();
    EXPECT_EQ(side.usb.Transfer(device, kPipeSensorOut, false, command, 3, &done, 1000), c.status);
    EXPECT_EQ(side.clock.nowMs() - start, c.tookMs);
    const bool arrives = c.status == usbstatus::Success;
    EXPECT_EQ(done, arrives ? 3u : 0u);
    EXPECT_EQ(side.board.sensorCommands().size(), arrives ? 1u : 0u);  // a timed-out command never arrives

    start = side.clock.nowMs();
    // The reply is two bytes, status and one register. In the time-out rows no command arrived,
    // and the read still ends at the time-out.
    EXPECT_EQ(side.usb.Transfer(device, kPipeSensorIn, true, reply, 2, &done, 1000), c.status);
    EXPECT_EQ(side.clock.nowMs() - start, c.tookMs);
    EXPECT_EQ(done, arrives ? 2u : 0u);
    EXPECT_EQ(side.usb.Uninit(side.driver), usbstatus::Success);
  }
}

// What an IN transfer leaves in the host's buffer: the reply padded with zeros to the
// request, however long the request; a short reply writes only its bytes.
TEST(SimulatedUsbTest, InTransfersFillTheRequestOrOnlyTheShortReplysBytes) {
  const struct {
    std::uint32_t length;
    int shortReply;
    std::uint32_t done;
  } cases[] = {{6, -1, 6}, {600, -1, 600}, {6, 2, 2}, {600, 3, 3}, {6, 0, 0}};
  // A shortReply of -1 leaves the reply whole, while 0 is a real short reply: the transfer
  // succeeds with no bytes. 600 bytes goes far beyond the three that carry data.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " bytes, short reply " << c.shortReply);
    UsbSide side;
    side.board.setChipRegister(4, 0xA4);
    side.board.setChipRegister(5, 0xA5);
    const UsbHandle device = side.up();
    ASSERT_NE(device, 0u);
    side.usb.faults().shortReplyBytes = c.shortReply;

    std::uint8_t command[] = {2, 0x89, 4};
    std::uint32_t done = 0;
    ASSERT_EQ(side.usb.Transfer(device, kPipeSensorOut, false, command, 3, &done, 1000), usbstatus::Success);
    // The fill differs from zero and from every reply byte, so padding can be told apart from
    // bytes left untouched.
    std::vector<std::uint8_t> buffer(c.length, 0x5A);
    EXPECT_EQ(side.usb.Transfer(device, kPipeSensorIn, true, buffer.data(), c.length, &done, 1000), usbstatus::Success);
    EXPECT_EQ(done, c.done);
    // Built in two layers: first the whole reply padded with zeros, then the fill value from
    // c.done on. For 6 bytes cut to 2 this gives 2, 0xA4 and four times 0x5A; cut to 0, all six
    // stay 0x5A. Every length must be at least 3 for the assignments below.
    std::vector<std::uint8_t> expected(c.length, 0);
    expected[0] = 2;
    expected[1] = 0xA4;
    expected[2] = 0xA5;
    std::fill(expected.begin() + c.done, expected.end(), std::uint8_t{0x5A});  // never written
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(side.usb.Uninit(side.driver), usbstatus::Success);
  }
}

// A board pulled out after a given number of transfers: those go through, the next one
// finds no board and the detach has been announced by then.
TEST(SimulatedUsbTest, UnplugAfterTransfersPullsTheBoardOutAtThatTransfer) {
  UsbSide side;
  UsbHandle device = 0;
  int detaches = 0;
  UsbEventTable events;
  events.attach = [&](UsbHandle h) {
    device = h;
    return side.usb.SetInterface(h, 0, 0) == usbstatus::Success;
  };
  events.detach = [&](UsbHandle) { ++detaches; };
  UsbMatch match;
  match.vendorId = CORVANE_DEFAULT_VENDOR_ID;
  ASSERT_EQ(side.usb.Init(&side.driver, match, events), usbstatus::Success);
  // Set after Init, with the board attached, so the count covers just the transfers below.
  side.usb.faults().unplugAfterTransfers = 3;
  std::uint8_t command[] = {1, 0x89, 6};
  std::uint32_t done = 0;
  for (int k = 0; k < 3; ++k) EXPECT_EQ(side.usb.Transfer(device, kPipeSensorOut, false, command, 3, &done, 1000), usbstatus::Success) << k;
  EXPECT_EQ(detaches, 0);
  // The fourth transfer pulls the board itself, without a call to unplug(). Its detach handler has
  // run before Transfer returns, which is why the plain counter can be read straight away.
  EXPECT_EQ(side.usb.Transfer(device, kPipeSensorOut, false, command, 3, &done, 1000), usbstatus::InvalidHandle);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(detaches, 1);
  EXPECT_FALSE(side.usb.plugged());
  EXPECT_EQ(side.usb.currentDevice(), 0u);
  // The log outlives the unplug and holds the three good commands; the fourth never reached the
  // board.
  EXPECT_EQ(side.board.sensorCommands().size(), 3u);
  // Shutting down still succeeds with the board already out.
  EXPECT_EQ(side.usb.Uninit(side.driver), usbstatus::Success);
}

}  // namespace
}  // namespace corvane::test
