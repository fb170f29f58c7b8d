// The simulated board's USB side: notifications on its own thread, and shutdown.
#include <gtest/gtest.h>

#include <thread>

#include "core/Clock.h"
#include "sim/SimBoard.h"
#include "sim/SimulatedUsbLibrary.h"

namespace corvane::test {
namespace {

struct UsbSide {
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
  events.attach = [&](UsbHandle) {
    handlerThread = std::this_thread::get_id();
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
  ASSERT_EQ(side.usb.Init(&side.driver, match, events), usbstatus::Success);
  ASSERT_EQ(attached.size(), 2u);
  EXPECT_NE(attached[0], attached[1]);
  EXPECT_EQ(side.usb.currentDevice(), attached[1]);
  side.usb.unplug();
  EXPECT_EQ(side.usb.currentDevice(), 0u);
  EXPECT_EQ(side.usb.Uninit(side.driver), usbstatus::Success);
}

}  // namespace
}  // namespace corvane::test
