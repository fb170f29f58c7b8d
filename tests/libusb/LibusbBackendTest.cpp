// The libusb backend through real libusb-1.0 on the emulated board: enumeration and
// hot-plug, interface selection, device information, transfers by declared endpoint
// type, the mapping of failures to status codes, resets, and a clean shutdown.
#include <gtest/gtest.h>

#include <linux/usbdevice_fs.h>

#include <future>
#include <libusb.h>

#include "EmulatedRig.h"
#include "libusb/LibusbLog.h"
#include "libusb/TwiceReported.h"

namespace corvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Each test calls init() itself, so it can first arrange the board's state, such as a refused
// interface or a bound kernel driver, which Init then meets.
class BackendTest : public ::testing::Test {
 protected:
  explicit BackendTest(bool plugged = true) : rig(plugged) {}
  // The handlers use the log and this fixture, which go before the library would:
  // its thread is stopped first.
  ~BackendTest() override {
    // driver stays 0 until Init fills it in, so a test that stopped before that has no session to
    // shut down.
    if (driver != 0) rig.usb.Uninit(driver);
  }

  // Init with handlers that select interface 0 / alternate setting 0 like the link does.
  std::uint32_t init() {
    // Set before Init, because a board already present is offered while Init runs. The handler's
    // answer decides the board's fate: on false the backend closes it again, as the refused-claim
    // test checks.
    log.onAttach = [this](UsbHandle h) {
      interfaceStatus = rig.usb.SetInterface(h, 0, 0);
      return interfaceStatus == 0;
    };
    return rig.usb.Init(&driver, EmulatedRig::boardMatch(), log.table());
  }
  // Gives the id of the newest arrival, even if that board has left or the session has ended,
  // since the log keeps its entries. Tests use this to try stale ids. With no arrival it gives 0,
  // which Transfer answers with InvalidHandle.
  UsbHandle device() {
    auto list = log.attached();
    return list.empty() ? 0 : list.back();
  }
  // Takes the packet by value because Transfer wants a writable buffer in both directions.
  std::uint32_t send(std::uint32_t pipe, Bytes bytes) {
    std::uint32_t done = 0;
    const auto status = rig.usb.Transfer(device(), pipe, false, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                         &done, kTransferTimeoutMs);
    // A successful send must have moved the whole packet. After a failure the count is left
    // unchecked and the caller judges the status.
    if (status == 0) {
      EXPECT_EQ(done, bytes.size());
    }
    return status;
  }
  // The size of `into` is the length asked for. A short read is not noticed here, so a test that
  // cares passes `done` and checks it.
  std::uint32_t receive(std::uint32_t pipe, Bytes& into, std::uint32_t* done = nullptr) {
    std::uint32_t got = 0;
    const auto status = rig.usb.Transfer(device(), pipe, true, into.data(), static_cast<std::uint32_t>(into.size()),
                                         &got, kTransferTimeoutMs);
    if (done) *done = got;
    return status;
  }

  // Members are destroyed in reverse order, so the log goes before the rig. A member that the
  // attach handler uses depends on the destructor's Uninit in the same way.
  EmulatedRig rig;
  NotificationLog log;
  UsbHandle driver = 0;
  // Starts nonzero, so a handler that never ran cannot pass for a selected interface. Atomic
  // because the backend's thread writes it and the test's thread reads it.
  std::atomic<std::uint32_t> interfaceStatus{0xFFFFFFFF};
};

class UnpluggedBackendTest : public BackendTest {
 protected:
  UnpluggedBackendTest() : BackendTest(false) {}
};

// The log is read straight after Init with no wait, so the attach handler must have finished by
// the time Init returns. Only later arrivals need waitAttaches.
TEST_F(BackendTest, BoardPresentAtInitIsOfferedBeforeInitReturnsAndItsInterfaceSelected) {
  ASSERT_EQ(init(), usbstatus::Success);
  EXPECT_NE(driver, 0u);
  ASSERT_EQ(log.attached().size(), 1u);
  EXPECT_NE(device(), 0u);
  EXPECT_NE(device(), driver);
  EXPECT_TRUE(log.onOtherThread());  // the backend's own thread, not the caller's
  EXPECT_EQ(interfaceStatus.load(), usbstatus::Success);
  EXPECT_EQ(rig.device.claimedInterfaces(), 1);
  EXPECT_EQ(rig.usb.openDevices(), 1);
  EXPECT_TRUE(rig.usb.eventThreadRunning());
}

// One board reported twice (the registration's enumeration and an arrival racing it) is
// one board: opened once, offered once, and told once when it leaves.
TEST_F(BackendTest, BoardReportedTwiceIsAttachedOnce) {
  ReportArrivalsTwice(true);
  const std::uint32_t status = init();
  // Switched off before the first ASSERT, which would leave the test on failure and could carry
  // the doubling into later tests.
  ReportArrivalsTwice(false);
  ASSERT_EQ(status, usbstatus::Success);
  ASSERT_EQ(log.attached().size(), 1u);
  EXPECT_EQ(rig.usb.openDevices(), 1);
  EXPECT_EQ(rig.device.claimedInterfaces(), 1);
  // The backend's own count must be right at once, while the emulator's count of open clients is
  // given time to settle.
  EXPECT_TRUE(eventually([&] { return rig.device.openClients() == 1; }));
  ASSERT_EQ(send(kPipeSensorOut, {1, 0x89, 0}), usbstatus::Success);
  Bytes reply(6);
  EXPECT_EQ(receive(kPipeSensorIn, reply), usbstatus::Success);

  rig.device.unplug();
  ASSERT_TRUE(log.waitDetaches(1));
  EXPECT_TRUE(eventually([&] { return rig.usb.openDevices() == 0; }));
  // Comparing the whole lists checks both that one detach was told and that it carries the id
  // given at attach.
  EXPECT_EQ(log.detached(), log.attached());
  EXPECT_EQ(log.attached().size(), 1u);
}

TEST_F(BackendTest, DeviceInformationHoldsTheDescriptorsUntilReleased) {
  ASSERT_EQ(init(), usbstatus::Success);
  UsbHandle info = 0;
  ASSERT_EQ(rig.usb.GetDeviceInfo(device(), &info), usbstatus::Success);
  ASSERT_NE(info, 0u);
  LibusbLibrary::DeviceInfo d;
  ASSERT_TRUE(rig.usb.describe(info, &d));
  EXPECT_EQ(d.vendorId, CORVANE_DEFAULT_VENDOR_ID);
  EXPECT_EQ(d.productId, kBoardProductId);
  EXPECT_EQ(d.configurationValue, 1);
  EXPECT_EQ(d.interfaces, 1);
  // These are 0x01 and 0x81 for GPIO and 0x02 and 0x82 for the sensor, the same four addresses the
  // transfer-type test sees in use.
  EXPECT_EQ(d.endpoints, 4);
  EXPECT_EQ(rig.usb.heldDeviceInfos(), 1);

  rig.usb.PutDeviceInfo(info);
  EXPECT_EQ(rig.usb.heldDeviceInfos(), 0);
  EXPECT_FALSE(rig.usb.describe(info, &d));
  rig.usb.PutDeviceInfo(info);  // a second release is harmless
  // Starts at a nonzero value, so the check below proves that the failed call wrote 0 and did not
  // just leave the variable alone.
  UsbHandle none = 123;
  EXPECT_EQ(rig.usb.GetDeviceInfo(0xDEAD, &none), usbstatus::InvalidHandle);
  EXPECT_EQ(none, 0u);
}

TEST_F(BackendTest, PacketsReachTheFirmwareWithTheTransferTypeEachEndpointDeclares) {
  ASSERT_EQ(init(), usbstatus::Success);
  // Register write, then read back: the sensor pipes are bulk.
  ASSERT_EQ(send(kPipeSensorOut, {0, 0x88, 4, 0xA5}), usbstatus::Success);
  // The third byte picks the register, here 4, and the first byte comes back at the head of the
  // reply: reply[0] is 1 and reply[1] is the 0xA5 just written.
  ASSERT_EQ(send(kPipeSensorOut, {1, 0x89, 4}), usbstatus::Success);
  Bytes reply(6);
  std::uint32_t done = 0;
  ASSERT_EQ(receive(kPipeSensorIn, reply, &done), usbstatus::Success);
  EXPECT_EQ(done, 6u);
  EXPECT_EQ(reply[0], 1);
  EXPECT_EQ(reply[1], 0xA5);
  EXPECT_EQ(rig.board.chipRegister(4), 0xA5);

  // The GPIO pipes are interrupt endpoints.
  ASSERT_EQ(send(kPipeGpioOut, {0x40, 0x02, 0x40, 0x03}), usbstatus::Success);
  Bytes ports(25);
  ASSERT_EQ(receive(kPipeGpioIn, ports), usbstatus::Success);
  // The third and fourth bytes of the command come back at the same positions in the port report.
  EXPECT_EQ(ports[2], 0x40);
  EXPECT_EQ(ports[3], 0x03);
  ASSERT_EQ(rig.board.gpioCommands().size(), 1u);
  EXPECT_EQ(rig.board.gpioCommands()[0], (Bytes{0x40, 0x02, 0x40, 0x03}));

  struct Seen {
    std::uint8_t endpoint;
    int type;
    int length;
  };
  // One entry per transfer above, in order. The caller passes only pipe and direction, so the type
  // has to come from the endpoint's descriptor. Bit 0x80 of an address marks the IN direction:
  // 0x82 is endpoint 2 towards the host.
  const std::vector<Seen> expected = {{0x02, USBDEVFS_URB_TYPE_BULK, 4},      {0x02, USBDEVFS_URB_TYPE_BULK, 3},
                                      {0x82, USBDEVFS_URB_TYPE_BULK, 6},      {0x01, USBDEVFS_URB_TYPE_INTERRUPT, 4},
                                      {0x81, USBDEVFS_URB_TYPE_INTERRUPT, 25}};
  const auto urbs = rig.device.urbs();
  ASSERT_EQ(urbs.size(), expected.size());
  for (std::size_t i = 0; i < urbs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(urbs[i].endpoint, expected[i].endpoint);
    EXPECT_EQ(urbs[i].type, expected[i].type);
    EXPECT_EQ(urbs[i].length, expected[i].length);
  }
}

TEST_F(BackendTest, UnansweredReadTimesOutWithinItsTimeOutAndTheNextExchangeWorks) {
  ASSERT_EQ(init(), usbstatus::Success);
  ASSERT_EQ(send(kPipeSensorOut, {2, 0x89, 2}), usbstatus::Success);
  rig.device.holdNextReplies(1);
  Bytes reply(3);
  // Preset to 99 so that the 0 expected after the time-out must have been written by the call.
  std::uint32_t done = 99;
  // The time-out the caller gives, not the link's usual second (the link's own test
  // waits that one out).
  constexpr std::uint32_t kTimeoutMs = 250;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(rig.usb.Transfer(device(), kPipeSensorIn, true, reply.data(), static_cast<std::uint32_t>(reply.size()),
                             &done, kTimeoutMs),
            usbstatus::Timeout);
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound leaves a tenth of the 250 ms for timer tolerance. The upper one stays below
  // the link's usual second, so a backend that ignored the caller's value would fail here.
  EXPECT_GE(took, 225ms);
  EXPECT_LT(took, 900ms);
  EXPECT_EQ(done, 0u);

  rig.board.setChipRegister(2, 0x34);
  rig.board.setChipRegister(3, 0x12);
  ASSERT_EQ(send(kPipeSensorOut, {2, 0x89, 2}), usbstatus::Success);
  ASSERT_EQ(receive(kPipeSensorIn, reply), usbstatus::Success);
  // The leading 2 is the request's first byte, followed by register 2 (0x34) and register 3
  // (0x12). An answer left over from the timed-out exchange must not get in the way.
  EXPECT_EQ(reply, (Bytes{2, 0x34, 0x12}));
}

TEST_F(BackendTest, FailuresMapToTheLibraryStatusCodes) {
  ASSERT_EQ(init(), usbstatus::Success);
  Bytes buf(6);
  std::uint32_t done = 0;
  struct Case {
    const char* what;
    // Runs only in the loop below and captures by reference, so device() and driver are read at
    // that moment. All cases share one session, so no failure may spoil the next case.
    std::function<std::uint32_t()> call;
    std::uint32_t status;
  };
  const std::vector<Case> cases = {
      {"unknown device id", [&] { return rig.usb.Transfer(0xDEAD, kPipeSensorIn, true, buf.data(), 6, &done, 1000); },
       usbstatus::InvalidHandle},
      {"no handle", [&] { return rig.usb.Transfer(0, kPipeSensorIn, true, buf.data(), 6, &done, 1000); },
       usbstatus::InvalidHandle},
      {"read on an OUT pipe", [&] { return rig.usb.Transfer(device(), kPipeSensorOut, true, buf.data(), 6, &done, 1000); },
       usbstatus::Failed},
      {"endpoint the board lacks", [&] { return rig.usb.Transfer(device(), 3, false, buf.data(), 6, &done, 1000); },
       usbstatus::Failed},
      {"reset of a pipe the board lacks", [&] { return rig.usb.ResetPipe(device(), 3); }, usbstatus::Failed},
      {"reset pipe, unknown id", [&] { return rig.usb.ResetPipe(0xDEAD, 1); }, usbstatus::InvalidHandle},
      {"reset device, unknown id", [&] { return rig.usb.ResetDevice(0xDEAD); }, usbstatus::InvalidHandle},
      {"interface, unknown id", [&] { return rig.usb.SetInterface(0xDEAD, 0, 0); }, usbstatus::InvalidHandle},
      {"interface the board lacks", [&] { return rig.usb.SetInterface(device(), 1, 0); }, usbstatus::InterfaceRefused},
      {"alternate setting the board lacks", [&] { return rig.usb.SetInterface(device(), 0, 1); },
       usbstatus::InterfaceRefused},
      {"uninit, wrong driver handle", [&] { return rig.usb.Uninit(driver + 1000); }, usbstatus::InvalidHandle},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.status) << c.what;
  // The last case passed a wrong driver handle to Uninit, which must not have stopped the running
  // session.
  EXPECT_TRUE(rig.usb.eventThreadRunning());
  // The endpoint the board lacks is the one failure libusb itself reports.
  ExpectLibusbLogged({"submiturb failed, errno=2"});
}

TEST_F(BackendTest, StalledEndpointReportsAStallUntilItsPipeIsReset) {
  ASSERT_EQ(init(), usbstatus::Success);
  // Only the IN side is halted, so the request below still goes out on 0x02 and its reply waits
  // behind the stall.
  rig.device.haltEndpoint(0x82);
  ASSERT_EQ(send(kPipeSensorOut, {1, 0x89, 0}), usbstatus::Success);
  Bytes reply(6);
  EXPECT_EQ(receive(kPipeSensorIn, reply), usbstatus::Stall);
  // The second read shows that the backend does not clear a halt by itself; that is left to
  // ResetPipe.
  EXPECT_EQ(receive(kPipeSensorIn, reply), usbstatus::Stall);

  EXPECT_EQ(rig.usb.ResetPipe(device(), kPipeSensorIn), usbstatus::Success);
  EXPECT_EQ(rig.device.clearHalts(), 1);
  // No new request is sent: the reply to the one above must survive both stalls and the pipe
  // reset.
  ASSERT_EQ(receive(kPipeSensorIn, reply), usbstatus::Success);
  EXPECT_EQ(reply[0], 1);
}

TEST_F(BackendTest, ResetDeviceKeepsTheInterfaceClaimedAndTheLinkWorking) {
  ASSERT_EQ(init(), usbstatus::Success);
  EXPECT_EQ(rig.usb.ResetDevice(device()), usbstatus::Success);
  EXPECT_EQ(rig.device.resets(), 1);
  EXPECT_EQ(rig.device.claimedInterfaces(), 1);
  // Uses the id from before the reset without selecting the interface again, so the claim has to
  // carry over.
  ASSERT_EQ(send(kPipeSensorOut, {1, 0x89, 0}), usbstatus::Success);
  Bytes reply(6);
  EXPECT_EQ(receive(kPipeSensorIn, reply), usbstatus::Success);
}

TEST_F(BackendTest, KernelDriverHoldingTheInterfaceIsDetachedBeforeTheClaim) {
  rig.device.setKernelDriverBound(true);
  ASSERT_EQ(init(), usbstatus::Success);
  EXPECT_EQ(interfaceStatus.load(), usbstatus::Success);
  EXPECT_EQ(rig.device.kernelDriverDetaches(), 1);
  EXPECT_EQ(rig.device.claimedInterfaces(), 1);
}

TEST_F(BackendTest, BoardWhoseInterfaceCannotBeClaimedIsRefusedAndClosed) {
  rig.device.setRefuseInterface(true);
  // Init succeeds although its only board is turned down: a refused board is not a failure of the
  // library.
  ASSERT_EQ(init(), usbstatus::Success);
  ASSERT_EQ(log.attached().size(), 1u);
  EXPECT_EQ(interfaceStatus.load(), usbstatus::InterfaceRefused);
  EXPECT_EQ(rig.usb.openDevices(), 0);
  EXPECT_TRUE(eventually([&] { return rig.device.openClients() == 0; }));
  Bytes buf(6);
  std::uint32_t done = 0;
  // The log recorded the refused board too, so device() gives its id here, and that id must no
  // longer reach anything.
  EXPECT_EQ(rig.usb.Transfer(device(), kPipeSensorIn, true, buf.data(), 6, &done, 1000), usbstatus::InvalidHandle);
  ExpectLibusbLogged({"claim interface failed, errno=5"});
}

TEST_F(UnpluggedBackendTest, BoardPluggedInLaterArrivesAndLeavesWithOneNotificationEach) {
  ASSERT_EQ(init(), usbstatus::Success);
  EXPECT_TRUE(log.attached().empty());

  rig.device.plug();
  ASSERT_TRUE(log.waitAttaches(1));
  const UsbHandle first = device();
  EXPECT_EQ(interfaceStatus.load(), usbstatus::Success);
  ASSERT_EQ(send(kPipeSensorOut, {1, 0x89, 0}), usbstatus::Success);

  rig.device.unplug();
  ASSERT_TRUE(log.waitDetaches(1));
  EXPECT_EQ(log.detached(), std::vector<UsbHandle>{first});
  // The detach notice can come before the device is closed, so the count is polled.
  EXPECT_TRUE(eventually([&] { return rig.usb.openDevices() == 0; }));
  Bytes reply(6);
  EXPECT_EQ(receive(kPipeSensorIn, reply), usbstatus::InvalidHandle);  // the stale id finds nothing

  rig.device.plug();
  ASSERT_TRUE(log.waitAttaches(2));
  // A new id for each plug keeps a handle held from the earlier one from reaching the returned
  // board.
  EXPECT_NE(device(), first);
  ASSERT_EQ(send(kPipeSensorOut, {1, 0x89, 0}), usbstatus::Success);
  EXPECT_EQ(receive(kPipeSensorIn, reply), usbstatus::Success);
  EXPECT_EQ(log.detached().size(), 1u);
}

// A bus has 126 device addresses; the rig hands them out again and keeps no answering
// node per plug, so endurance runs can plug the board far more often than that.
TEST_F(UnpluggedBackendTest, BoardPluggedMoreOftenThanTheBusHasAddressesKeepsAttaching) {
  ASSERT_EQ(init(), usbstatus::Success);
  constexpr std::size_t kPlugs = 300;
  for (std::size_t n = 1; n <= kPlugs; ++n) {
    rig.device.plug();
    // Each step is waited for before the next, and a miss ends the test, since it would put every
    // later count out by one.
    ASSERT_TRUE(log.waitAttaches(n)) << "plug " << n;
    rig.device.unplug();
    ASSERT_TRUE(log.waitDetaches(n)) << "unplug " << n;
  }
  // With 126 addresses, plugs 1, 127 and 253 all take address 2. Plug 300 is 47 further on, which
  // gives 49.
  EXPECT_EQ(rig.device.devNode(), "/dev/bus/usb/001/049");  // 300 plugs over addresses 2 to 127
  rig.device.plug();
  ASSERT_TRUE(log.waitAttaches(kPlugs + 1));
  ASSERT_EQ(send(kPipeSensorOut, {1, 0x89, 0}), usbstatus::Success);
  Bytes reply(6);
  EXPECT_EQ(receive(kPipeSensorIn, reply), usbstatus::Success);
  EXPECT_LE(rig.device.openClients(), 1);
}

TEST_F(BackendTest, UnplugDuringAWaitingReadEndsItAtOnceAsNoDevice) {
  ASSERT_EQ(init(), usbstatus::Success);
  ASSERT_EQ(send(kPipeSensorOut, {1, 0x89, 0}), usbstatus::Success);
  rig.device.holdNextReplies(1);
  // The read blocks, so it runs on its own thread while this one pulls the board.
  auto reading = std::async(std::launch::async, [&] {
    Bytes reply(6);
    return receive(kPipeSensorIn, reply);
  });
  // The two URBs are the send and the waiting read. Unplugging before the read is submitted would
  // test a different case.
  ASSERT_TRUE(eventually([&] { return rig.device.urbs().size() == 2; }));
  const auto start = std::chrono::steady_clock::now();
  rig.device.unplug();
  // A bounded wait comes first because get() would block for as long as the read does.
  ASSERT_EQ(reading.wait_for(kWaitBound), std::future_status::ready);
  EXPECT_EQ(reading.get(), usbstatus::NoDevice);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
  ASSERT_TRUE(log.waitDetaches(1));
  EXPECT_TRUE(eventually([&] { return rig.usb.openDevices() == 0; }));
}

TEST_F(BackendTest, UninitStopsTheThreadClosesEverythingAndCanStartAgain) {
  ASSERT_EQ(init(), usbstatus::Success);
  const UsbHandle first = device();
  // Deliberately not given back with PutDeviceInfo: Uninit has to drop it, as the count of 0 below
  // checks.
  UsbHandle info = 0;
  ASSERT_EQ(rig.usb.GetDeviceInfo(first, &info), usbstatus::Success);

  EXPECT_EQ(rig.usb.Uninit(driver), usbstatus::Success);
  EXPECT_FALSE(rig.usb.eventThreadRunning());
  EXPECT_EQ(rig.usb.openDevices(), 0);
  EXPECT_EQ(rig.usb.heldDeviceInfos(), 0);
  EXPECT_EQ(rig.device.claimedInterfaces(), 0);
  EXPECT_TRUE(eventually([&] { return rig.device.openClients() == 0; })) << rig.device.openClients();
  EXPECT_TRUE(log.detached().empty());  // shutting down is not an unplug
  // driver still holds the ended session's handle, and a second Uninit with it must be refused.
  EXPECT_EQ(rig.usb.Uninit(driver), usbstatus::InvalidHandle);
  Bytes reply(6);
  EXPECT_EQ(receive(kPipeSensorIn, reply), usbstatus::InvalidHandle);

  // A fresh session finds the board again, under new ids.
  const UsbHandle oldDriver = driver;
  ASSERT_EQ(init(), usbstatus::Success);
  EXPECT_NE(driver, oldDriver);
  // The log is not cleared between sessions, so the count covers the first arrival and the new
  // one.
  ASSERT_EQ(log.attached().size(), 2u);
  EXPECT_NE(device(), first);
  ASSERT_EQ(send(kPipeSensorOut, {1, 0x89, 0}), usbstatus::Success);
  EXPECT_EQ(receive(kPipeSensorIn, reply), usbstatus::Success);
}

// The count the end of every test holds against zero: a reference taken with the list
// and kept after it is one held, until it is given back.
TEST(LibusbReferenceCount, AReferenceKeptPastItsListIsHeldUntilGivenBack) {
  EmulatedRig rig;
  libusb_context* ctx = nullptr;
  ASSERT_EQ(libusb_init(&ctx), LIBUSB_SUCCESS);
  libusb_device** list = nullptr;
  ASSERT_GE(libusb_get_device_list(ctx, &list), 1);
  // Taken while the list still holds the device. Freeing the list with 1 as second argument drops
  // the list's own reference on each entry, which leaves just this one.
  libusb_device* kept = libusb_ref_device(list[0]);
  libusb_free_device_list(list, 1);
  EXPECT_EQ(HeldDeviceReferences(), 1);
  libusb_unref_device(kept);
  EXPECT_EQ(HeldDeviceReferences(), 0);
  libusb_exit(ctx);
}

TEST(BackendMatchTest, BoardOfAnotherVendorIsNotOffered) {
  NotificationLog log;  // outlives the library and its thread
  EmulatedRig rig;
  UsbMatch other = EmulatedRig::boardMatch();
  // Flipping bits guarantees a different id whatever the board's is: 0xC0A1, for instance, becomes
  // 0xC1A0.
  other.vendorId = static_cast<std::uint16_t>(other.vendorId ^ 0x0101);
  UsbHandle driver = 0;
  ASSERT_EQ(rig.usb.Init(&driver, other, log.table()), usbstatus::Success);
  EXPECT_TRUE(log.attached().empty());
  EXPECT_EQ(rig.device.openClients(), 0);
}

}  // namespace
}  // namespace corvane::test
