// Link lifecycle against the simulated board: start with and without a board, plug
// and unplug, refused interface, release and re-open, shutdown.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "LinkBench.h"
#include "boardlink/Link.h"
#include "boardlink/Transfers.h"
#include "support/SimFixture.h"

namespace corvane::test {
namespace {

// The tests count dialogs by this exact text, so it has to stay in step with the wording the
// detach path shows. A count of zero would also pass on a stale text; only the counts of one prove
// the match.
const QString kDetachMessage =
    QStringLiteral("Device has been disconnected, reconnect and re-initialize all registers");

// The fixture wires the forms but does not start the link, so a test can set faults, a vendor id
// or a recording library before UsbInit runs.
class LinkTest : public ::testing::Test {
 protected:
  explicit LinkTest(bool plugged = true) : rig(plugged) { forms.wire(p()); }
  Program& p() { return rig.program; }
  const Colours& c() { return rig.program.colours; }
  // KeepLinkOpen is left alone here. Tests that transfer data or expect a returning board to be
  // taken over set it themselves.
  void bringUp() {
    UsbInit(p());
    UsbOpen(p());
  }
  // The program holds plain pointers to the forms, the library and the dialogs, so the link is
  // shut down while the members still live. A test that has already shut down may come through
  // here again, because a second shutdown makes no library call.
  void TearDown() override { UsbShutdown(p()); }

  SimRig rig;
  LinkForms forms;
};

// Starts with the board unplugged. A test can still plug it in later through rig.usb.
class LinkWithoutBoardTest : public LinkTest {
 protected:
  LinkWithoutBoardTest() : LinkTest(false) {}
};

TEST_F(LinkTest, StartWithBoardLightsTheLampsAndMakesTheLinkReady) {
  UsbInit(p());
  EXPECT_EQ(forms.startupLamp("Shp_USB_Init"), c().ClrOk);
  EXPECT_NE(p().link.hDriver.load(), 0u);
  EXPECT_EQ(p().link.UsbStatus.load(), 0);

  // UsbInit alone yields the driver handle. The device information, and with it UsbLinkReady,
  // comes from the open.
  UsbOpen(p());
  EXPECT_TRUE(p().link.UsbAttached);
  EXPECT_FALSE(p().link.UsbDetached);
  EXPECT_TRUE(p().link.UsbLinkReady);
  EXPECT_EQ(p().link.hUsbDevice, rig.usb.currentDevice());
  EXPECT_NE(p().link.pDeviceInfo, 0u);
  EXPECT_EQ(forms.currentLamp("ShpAttach"), c().ClrOk);
  EXPECT_EQ(forms.startupLamp("Shp_USB_Info"), c().ClrOk);
  // Lamps of the start-up form stay off the current form and the other way round.
  EXPECT_FALSE(forms.current.lamps.contains(QStringLiteral("Shp_USB_Info")));
  EXPECT_FALSE(forms.startup.lamps.contains(QStringLiteral("ShpAttach")));
}

// The wait is measured on the rig's clock and has two limits, elapsed time and number of event
// passes.
TEST_F(LinkWithoutBoardTest, OpenWithoutBoardGivesUpWithinTheTimeBoundAndFailsTheInfoLamp) {
  UsbInit(p());
  EXPECT_EQ(forms.startupLamp("Shp_USB_Init"), c().ClrOk);
  const std::int64_t start = rig.clock.nowMs();
  UsbOpen(p());
  const std::int64_t waited = rig.clock.nowMs() - start;
  EXPECT_GE(waited, kAttachWaitMs - 1);
  EXPECT_LE(waited, kAttachWaitMs + 10);
  // The pump counts from the rig's creation, so passes made during UsbInit would be included and
  // the bound is slightly stricter than the wait alone.
  EXPECT_LE(rig.pump.calls, kAttachWaitPasses);
  EXPECT_FALSE(p().link.UsbAttached);
  EXPECT_FALSE(p().link.UsbLinkReady);
  EXPECT_NE(p().link.UsbStatus.load(), 0);
  EXPECT_EQ(forms.currentLamp("ShpAttach"), c().ClrFail);
  EXPECT_EQ(forms.startupLamp("Shp_USB_Info"), c().ClrFail);
}

TEST_F(LinkWithoutBoardTest, BoardPluggedInLaterIsAttachedWithoutUserActionAndOpensNext) {
  bringUp();
  ASSERT_FALSE(p().link.UsbAttached);

  // The flags are checked before settle() and the lamps after it: the notification writes link
  // state directly, but hands painting over to the UI thread.
  rig.usb.plug();
  EXPECT_TRUE(p().link.UsbAttached);  // written on the library's thread
  EXPECT_NE(p().link.UsbUserData.hDevice.load(), 0u);
  rig.settle();
  EXPECT_EQ(forms.currentLamp("ShpAttach"), c().ClrOk);
  EXPECT_EQ(forms.startupLamp("Shp_USB_Info"), c().ClrOff);  // black until the next open
  EXPECT_EQ(forms.currentLamp("Shp_USB_Transfer"), c().ClrOff);

  // This open finds the board already attached and only now fetches its information, which turns
  // the lamp from off to ok.
  UsbOpen(p());
  EXPECT_TRUE(p().link.UsbLinkReady);
  EXPECT_EQ(forms.startupLamp("Shp_USB_Info"), c().ClrOk);
  EXPECT_EQ(p().link.hUsbDevice, rig.usb.currentDevice());
}

TEST_F(LinkTest, UnplugDuringUseStopsTheCollectionAndTellsTheUserOnce) {
  bringUp();
  // Without this the read could release the link after its last transfer, and the unplug would
  // then find no running library to report it.
  p().link.KeepLinkOpen = true;
  std::int32_t count = 0;
  ReadAdcWord(p(), count);
  // The transfer lamp must be lit first, otherwise its change to ClrOff below would prove nothing.
  ASSERT_EQ(forms.currentLamp("Shp_USB_Transfer"), c().ClrOk);
  p().measure.CollectRunning = true;

  rig.usb.unplug();
  EXPECT_FALSE(p().link.UsbAttached);
  EXPECT_TRUE(p().link.UsbDetached);
  EXPECT_FALSE(p().link.UsbLinkReady);
  // The collection is stopped in the notification itself, before settle(), so it does not depend
  // on the UI thread getting round to it.
  EXPECT_FALSE(p().measure.CollectRunning);
  EXPECT_EQ(rig.dialogs.count(kDetachMessage), 0);  // handed to the UI thread, not shown there

  rig.settle();
  // The second settle() shows that the message is not queued again once it has been shown.
  rig.settle();
  EXPECT_EQ(rig.dialogs.count(kDetachMessage), 1);
  EXPECT_EQ(forms.currentLamp("ShpAttach"), c().ClrFail);
  EXPECT_EQ(forms.currentLamp("Shp_USB_Transfer"), c().ClrOff);
  EXPECT_EQ(forms.startupLamp("Shp_USB_Info"), c().ClrOff);
}

// A message box is modal: while it is open, the UI thread goes on running handed-over
// work, as the box's own event loop does.
class ModalDialogs : public RecordingDialogs {
 public:
  explicit ModalDialogs(std::function<void()> whileOpen) : whileOpen_(std::move(whileOpen)) {}
  // The text is recorded first, then the callback runs as if inside the box's event loop. A nested
  // box raises depth to 2 and so shows in maxDepth.
  MessageResult message(const QString& text, MessageButtons buttons) override {
    const MessageResult result = RecordingDialogs::message(text, buttons);
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    // Only the outermost box runs the callback. If a nested box ran it too, a failing test would
    // recurse instead of ending with a wrong maxDepth.
    if (whileOpen_ && depth == 1) whileOpen_();
    --depth;
    return result;
  }
  int depth = 0;
  int maxDepth = 0;

 private:
  // May be empty, in which case the box closes at once.
  std::function<void()> whileOpen_;
};

TEST_F(LinkTest, QuickUnplugsShowOneDetachMessageAtATimeAndTheLampsTheRest) {
  bringUp();
  p().link.KeepLinkOpen = true;
  // While the first box is open, the board is pulled and put back thirty times.
  ModalDialogs dialogs([this] {
    for (int i = 0; i < 30; ++i) {
      rig.usb.plug();
      rig.usb.unplug();
      // Settling inside the open box runs the handed-over detach work there, which is where a
      // second box would appear.
      rig.settle();
    }
  });
  p().env.dialogs = &dialogs;
  rig.usb.unplug();
  rig.settle();
  // There were 31 unplugs, the first and thirty inside the box, yet one message. The lamp below
  // carries the final state.
  EXPECT_EQ(dialogs.count(kDetachMessage), 1);
  EXPECT_EQ(dialogs.maxDepth, 1);
  EXPECT_EQ(forms.currentLamp("ShpAttach"), c().ClrFail);

  // Once the box is closed, the next unplug has its own message.
  ModalDialogs later({});
  // A fresh object starts its count at zero, so the message counted below can only come from the
  // unplug after the first box closed.
  p().env.dialogs = &later;
  rig.usb.plug();
  rig.settle();
  rig.usb.unplug();
  rig.settle();
  EXPECT_EQ(later.count(kDetachMessage), 1);
  // Both dialog objects are locals and are gone by the time TearDown runs, so the pointer goes
  // back to the rig's own.
  p().env.dialogs = &rig.dialogs;
}

TEST_F(LinkTest, BoardBackWhileTheLinkIsKeptOpenIsTakenOverWithoutAnOpen) {
  bringUp();
  p().link.KeepLinkOpen = true;
  // There is no settle() between the two, so the work of both notifications is pending together
  // when the UI thread runs.
  rig.usb.unplug();
  rig.usb.plug();
  EXPECT_FALSE(p().link.UsbLinkReady);  // taken over on the UI thread, not the library's
  rig.settle();
  EXPECT_TRUE(p().link.UsbLinkReady);
  EXPECT_EQ(p().link.hUsbDevice, rig.usb.currentDevice());
  // One open information means the old board's was given back and not merely overwritten by the
  // new one.
  EXPECT_EQ(rig.usb.openDeviceInfos(), 1);
  EXPECT_EQ(forms.startupLamp("Shp_USB_Info"), c().ClrOk);

  // Not kept open: the board waits for the next open, as before.
  p().link.KeepLinkOpen = false;
  rig.usb.unplug();
  rig.usb.plug();
  rig.settle();
  EXPECT_FALSE(p().link.UsbLinkReady);
  // The link still holds a handle that is not the new board's, which is why readiness has to be
  // checked before it is used.
  EXPECT_NE(p().link.hUsbDevice, rig.usb.currentDevice());
}

// A board that comes back but whose device information is refused is attached, not ready:
// the information lamp fails, and the next access gets no stale handle's success.
TEST_F(LinkTest, BoardBackWhoseDeviceInformationFailsIsNotMarkedReady) {
  bringUp();
  p().link.KeepLinkOpen = true;
  ASSERT_TRUE(p().link.UsbLinkReady);
  rig.usb.unplug();
  // The detach work is applied before the fault is set, so what follows results from the return of
  // the board alone.
  rig.settle();
  rig.usb.changeFaults([](sim::UsbFaults& f) { f.failDeviceInfo = true; });
  rig.usb.plug();
  rig.settle();
  EXPECT_TRUE(p().link.UsbAttached);
  EXPECT_FALSE(p().link.UsbLinkReady);
  EXPECT_NE(p().link.UsbStatus.load(), 0);
  // The old information was released and the refused one gave nothing to hold, so both the link's
  // handle and the library's count are zero.
  EXPECT_EQ(p().link.pDeviceInfo, 0u);
  EXPECT_EQ(rig.usb.openDeviceInfos(), 0);
  EXPECT_EQ(forms.startupLamp("Shp_USB_Info"), c().ClrFail);
  // Attachment and readiness are separate: this lamp is ok while the information lamp fails.
  EXPECT_EQ(forms.currentLamp("ShpAttach"), c().ClrOk);

  // Once the information is given again, the next open makes the link ready.
  rig.usb.changeFaults([](sim::UsbFaults& f) { f.failDeviceInfo = false; });
  UsbOpen(p());
  EXPECT_TRUE(p().link.UsbLinkReady);
  EXPECT_EQ(forms.startupLamp("Shp_USB_Info"), c().ClrOk);
}

TEST_F(LinkTest, LampsHandedOverByTheNotificationGoToTheFormCurrentWhenTheyAreApplied) {
  bringUp();
  FakeSurface later;
  later.add(QStringLiteral("ShpAttach"));
  // Starts as ok so that the change to fail is visible.
  later.lamps[QStringLiteral("ShpAttach")] = c().ClrOk;
  rig.usb.unplug();
  // The form is swapped after the notification has queued its lamps and before settle() applies
  // them.
  p().link.CurrentForm = &later;
  rig.settle();
  EXPECT_EQ(later.lampColour(QStringLiteral("ShpAttach")), c().ClrFail);
  // The former form keeps the colour it got from the open.
  EXPECT_EQ(forms.currentLamp("ShpAttach"), c().ClrOk);
}

TEST_F(LinkTest, RepeatedOpensHoldOneDeviceInformationAtATime) {
  bringUp();
  UsbOpen(p());
  UsbOpen(p());
  EXPECT_TRUE(p().link.UsbLinkReady);
  // Three opens have run, counting the one in bringUp. Without a release before each new request
  // the count would be 3.
  EXPECT_EQ(rig.usb.openDeviceInfos(), 1);
}

TEST_F(LinkTest, BoardWhoseInterfaceIsRefusedStaysUnattached) {
  // Set before UsbInit, because the interface is selected while the board is being attached, and
  // that already happens during initialisation.
  rig.usb.faults().refuseInterface = true;
  UsbInit(p());
  EXPECT_FALSE(p().link.UsbAttached);
  EXPECT_NE(p().link.UsbUserData.AttachStatus.load(), 0u);
  EXPECT_EQ(p().link.UsbUserData.hDevice.load(), 0u);
  rig.settle();
  EXPECT_EQ(forms.currentLamp("ShpAttach"), c().ClrFail);
}

// A library whose initialisation fails: it sees no board and starts no thread.
class InitFailingUsb : public RecordingUsb {
 public:
  using RecordingUsb::RecordingUsb;
  // The call is neither logged nor passed on, so anything in the recorder's list means the program
  // went on using a library that had failed to start.
  std::uint32_t Init(UsbHandle* driver, const UsbMatch&, const UsbEventTable&) override {
    if (driver) *driver = 0;
    return usbstatus::Failed;
  }
};

TEST_F(LinkTest, FailedInitialisationOrDeviceInformationShowsOnlyOnTheLampsAndStatus) {
  const struct {
    const char* name;
    bool initFails;
    bool infoFails;
  } cases[] = {{"library does not initialise", true, false}, {"device information refused", false, true}};
  // The loop variable hides the fixture's c(), so colours are read through clr in this body.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own rig, since the handles, flags and lamps of one would carry over into
    // the next.
    SimRig local(true);
    LinkForms localForms;
    localForms.wire(local.program);
    InitFailingUsb failing(local.usb);
    RecordingUsb passing(local.usb);
    RecordingUsb& recorder = c.initFails ? static_cast<RecordingUsb&>(failing) : passing;
    local.program.env.usb = &recorder;
    local.usb.faults().failDeviceInfo = c.infoFails;
    const Colours& clr = local.program.colours;

    UsbInit(local.program);
    EXPECT_EQ(localForms.startupLamp("Shp_USB_Init"), c.initFails ? clr.ClrFail : clr.ClrOk);
    EXPECT_EQ(local.program.link.hDriver.load() == 0, c.initFails);
    UsbOpen(local.program);
    local.settle();
    EXPECT_NE(local.program.link.UsbStatus.load(), 0);
    EXPECT_FALSE(local.program.link.UsbLinkReady);
    EXPECT_EQ(local.program.link.pDeviceInfo, 0u);
    EXPECT_EQ(localForms.startupLamp("Shp_USB_Info"), clr.ClrFail);
    EXPECT_EQ(localForms.currentLamp("ShpAttach"), c.initFails ? clr.ClrFail : clr.ClrOk);
    // Without a library nothing is asked of it; a refused information is not given back.
    for (const auto& call : recorder.calls()) {
      // The failed start should leave the list empty, so this check fails once for every call it
      // finds and names it.
      EXPECT_FALSE(c.initFails) << call.name;
      EXPECT_NE(call.name, "PutDeviceInfo");
    }

    // The recorder, forms and rig end with this pass, so the link is shut down here and not left
    // to TearDown, which only knows the fixture's rig.
    UsbShutdown(local.program);
    EXPECT_FALSE(local.usb.notificationThreadRunning());
    EXPECT_EQ(local.usb.openDeviceInfos(), 0);
  }
}

TEST_F(LinkTest, BoardOfAnotherVendorIsNotSeen) {
  // The id is one off the one the program looks for. Initialisation still succeeds with status 0;
  // there is simply no match to attach.
  rig.usb.setVendorId(static_cast<std::uint16_t>(p().env.vendorId + 1));
  UsbInit(p());
  EXPECT_EQ(p().link.UsbStatus.load(), 0);
  EXPECT_FALSE(p().link.UsbAttached);
}

TEST_F(LinkTest, CloseReleasesTheLibraryAndASecondCloseDoesNothing) {
  bringUp();
  UsbClose(p());
  EXPECT_EQ(p().link.hDriver.load(), 0u);
  EXPECT_FALSE(p().link.UsbLinkReady);
  EXPECT_TRUE(p().link.UsbAttached);  // kept as it was
  EXPECT_FALSE(rig.usb.notificationThreadRunning());

  // An unchanged pump count and clock show that the second close neither runs events nor waits.
  const int pumpCalls = rig.pump.calls;
  const std::int64_t now = rig.clock.nowMs();
  UsbClose(p());
  EXPECT_EQ(rig.pump.calls, pumpCalls);
  EXPECT_EQ(rig.clock.nowMs(), now);
}

TEST_F(LinkTest, TransfersAfterCloseFailWithoutReachingTheLibrary) {
  RecordingUsb recorder(rig.usb);
  p().env.usb = &recorder;
  bringUp();
  // With the link kept open an access does not open it by itself, so the closed state is what the
  // transfers meet.
  p().link.KeepLinkOpen = true;
  UsbClose(p());
  // The calls made by the start and the close are dropped, so whatever is recorded from here on
  // comes from the two register accesses.
  recorder.clear();
  rig.board.clearCommandLog();

  forms.current.setText(QStringLiteral("txtRegHex_1"), QStringLiteral("12"));
  WriteRegisterRow(p(), 1);
  EXPECT_NE(p().link.UsbStatus.load(), 0);
  EXPECT_FALSE(p().tx.UsbTransferOk);
  EXPECT_EQ(forms.currentLamp("ShpAttach"), c().ClrFail);

  ReadRegisterRow(p(), 1);
  EXPECT_FALSE(p().tx.UsbTransferOk);
  EXPECT_EQ(forms.currentLamp("Shp_USB_Transfer"), c().ClrFail);
  EXPECT_EQ(forms.current.text(QStringLiteral("txtRegRd_1")), QStringLiteral("00"));

  EXPECT_TRUE(recorder.calls().empty());
  EXPECT_TRUE(rig.board.sensorCommands().empty());
  // TearDown still uses env.usb, and the recorder does not outlive this body.
  p().env.usb = &rig.usb;
}

TEST_F(LinkTest, OpenAfterCloseBringsTheLinkBackWithAFreshHandle) {
  bringUp();
  const UsbHandle first = p().link.hUsbDevice;
  UsbClose(p());

  // The open starts the library again by itself; no UsbInit call is needed after a close.
  UsbOpen(p());
  EXPECT_NE(p().link.hDriver.load(), 0u);
  EXPECT_TRUE(p().link.UsbLinkReady);
  EXPECT_NE(p().link.hUsbDevice, first);
  EXPECT_EQ(p().link.hUsbDevice, rig.usb.currentDevice());
  EXPECT_EQ(forms.startupLamp("Shp_USB_Init"), c().ClrOk);

  p().link.KeepLinkOpen = true;
  WriteRegisterRow(p(), 0);
  EXPECT_TRUE(p().tx.UsbTransferOk);
  // The packet reaching the board shows that the fresh handle works, not just that the flags look
  // right.
  EXPECT_EQ(rig.board.sensorCommands().size(), 1u);
}

TEST_F(LinkWithoutBoardTest, OpenAfterCloseWithoutBoardFailsWithoutTheOldHandle) {
  rig.usb.plug();
  RecordingUsb recorder(rig.usb);
  p().env.usb = &recorder;
  bringUp();
  UsbClose(p());
  // The library was already released by the close, so no detach notification comes and UsbAttached
  // still holds its old value. The open has to find out afresh.
  rig.usb.unplug();
  recorder.clear();

  UsbOpen(p());
  EXPECT_FALSE(p().link.UsbAttached);
  EXPECT_FALSE(p().link.UsbLinkReady);
  EXPECT_EQ(forms.startupLamp("Shp_USB_Info"), c().ClrFail);
  // Asking for device information would mean that the handle from before the close had been used.
  for (const auto& call : recorder.calls()) EXPECT_NE(call.name, "GetDeviceInfo");
  UsbShutdown(p());
  p().env.usb = &rig.usb;
}

TEST_F(LinkTest, ShutdownReleasesEverythingWithOrWithoutABoard) {
  for (bool plugged : {true, false}) {
    SCOPED_TRACE(plugged ? "board present" : "no board");
    SimRig local(plugged);
    LinkForms localForms;
    localForms.wire(local.program);
    RecordingUsb recorder(local.usb);
    local.program.env.usb = &recorder;
    UsbInit(local.program);
    UsbOpen(local.program);

    UsbShutdown(local.program);
    EXPECT_EQ(local.program.link.hDriver.load(), 0u);
    EXPECT_FALSE(local.usb.notificationThreadRunning());
    EXPECT_EQ(local.usb.openDeviceInfos(), 0);
    const auto calls = recorder.calls();
    ASSERT_FALSE(calls.empty());
    // The driver is released last, after the pipes have been reset and the information given back,
    // since those calls need a live library.
    EXPECT_EQ(calls.back().name, "Uninit");
    int resets = 0;
    for (const auto& call : calls) resets += call.name == "ResetPipe";
    // With a board three pipes are reset; without one there is no device handle to reset them on.
    EXPECT_EQ(resets, plugged ? 3 : 0);

    recorder.clear();
    UsbShutdown(local.program);
    // A silent second shutdown is the property that lets TearDown follow tests which have already
    // shut down.
    EXPECT_TRUE(recorder.calls().empty());
  }
}

}  // namespace
}  // namespace corvane::test
