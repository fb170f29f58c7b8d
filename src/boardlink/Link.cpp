#include "boardlink/Link.h"

#include <memory>
#include <utility>

#include "core/Clock.h"
#include "boardlink/Lamps.h"
#include "core/ControlSurface.h"
#include "core/DialogService.h"
#include "core/EventPump.h"
#include "core/ProgramEvents.h"
#include "core/UiDispatcher.h"

namespace corvane {

namespace {

const QString kDetachMessage =
    QStringLiteral("Device has been disconnected, reconnect and re-initialize all registers");


// From the notification thread: the work runs on the UI thread, in posting order,
// and only while the Program that posted it still exists.
void postToUi(Program& p, std::function<void()> work) {
  if (!p.env.ui) {
    work();
    return;
  }
  std::weak_ptr<const bool> guard = p.link.UiWorkGuard;
  p.env.ui->post([guard = std::move(guard), work = std::move(work)] {
    if (guard.lock()) work();
  });
}

void postCurrentLamp(Program& p, const QString& lamp, int colour) {
  postToUi(p, [&p, lamp, colour] { PaintCurrentLamp(p, lamp, colour); });
}

void postStartupLamp(Program& p, const QString& lamp, int colour) {
  postToUi(p, [&p, lamp, colour] { PaintStartupLamp(p, lamp, colour); });
}

// Waits for the attach notification: ends as soon as a board is attached, after
// kAttachWaitPasses passes, or after kAttachWaitMs, whichever comes first.
void waitForAttach(Program& p) {
  const std::int64_t start = p.env.clock ? p.env.clock->nowMs() : 0;
  std::int64_t lastOffer = 0;
  for (int pass = 0; pass < kAttachWaitPasses; ++pass) {
    LetEventsRun(p);
    if (p.link.UsbAttached) {
      PaintCurrentLamp(p, kShpAttach, p.colours.ClrOk);
      return;
    }
    if (!p.env.clock) continue;
    const std::int64_t waited = p.env.clock->nowMs() - start;
    if (waited >= kAttachWaitMs || StopRequested(p)) return;
    // Once a second the boards passed over are offered again: one another program has
    // let go meanwhile is taken.
    if (p.env.usb && waited / 1000 > lastOffer) {
      lastOffer = waited / 1000;
      p.env.usb->offerBoardsAgain();
    }
    p.env.clock->sleepMs(1);  // a real clock is not spun
  }
}

// The device information of the attached board; a released or missing handle is
// reported as failed without reaching the library.
std::int32_t fetchDeviceInfo(Program& p) {
  // Each open takes fresh information; the previous one is given back first so
  // repeated opens do not pile up descriptors in the library.
  if (p.link.pDeviceInfo != 0 && p.link.hDriver != 0 && p.env.usb) p.env.usb->PutDeviceInfo(p.link.pDeviceInfo);
  p.link.pDeviceInfo = 0;
  if (p.link.hDriver == 0 || !p.env.usb) return static_cast<std::int32_t>(usbstatus::NotInitialised);
  if (p.link.hUsbDevice == 0) return static_cast<std::int32_t>(usbstatus::InvalidHandle);
  UsbHandle info = 0;
  const auto status = static_cast<std::int32_t>(p.env.usb->GetDeviceInfo(p.link.hUsbDevice, &info));
  if (status == 0) p.link.pDeviceInfo = info;
  return status;
}

// The link has taken the board behind hUsbDevice: remember its path.
void noteBoard(Program& p) {
  if (!p.env.usb || p.link.hUsbDevice == 0) return;
  const std::string path = p.env.usb->boardPath(p.link.hUsbDevice);
  if (path.empty() || path == p.link.BoardPath) return;
  p.link.BoardPath = path;
  p.link.BoardSerial = p.env.usb->boardSerial(p.link.hUsbDevice);
  if (p.link.BoardChanged) p.link.BoardChanged();
}

// A board that comes back while the link is kept open is taken over at once, as
// UsbOpen takes it: its handle and fresh device information, so the next access works
// without a new open. Runs on the UI thread, the only writer of the link's handle.
void adoptReturningBoard(Program& p, UsbHandle device) {
  if (!p.link.KeepLinkOpen || p.link.hDriver == 0 || !p.link.UsbAttached) return;
  if (p.link.UsbUserData.hDevice != device) return;  // gone again, or another board since
  if (p.link.hUsbDevice == device && p.link.UsbLinkReady) return;
  p.link.hUsbDevice = device;
  const std::int32_t status = fetchDeviceInfo(p);
  p.link.UsbStatus = status;
  PaintStartupLamp(p, kShpUsbInfo, status == 0 ? p.colours.ClrOk : p.colours.ClrFail);
  p.link.UsbLinkReady = status == 0;
  if (status == 0) noteBoard(p);
}

// One detach message at a time: a box already on screen stands for the detaches
// that come while it is open.
void showDetachMessage(Program& p) {
  if (!p.env.dialogs || p.link.DetachMessageOpen) return;
  p.link.DetachMessageOpen = true;
  p.env.dialogs->message(kDetachMessage);
  p.link.DetachMessageOpen = false;
}

}  // namespace

QString NotConnectedText(const Program& p, const QString& message) {
  const std::string failure = p.env.usb ? p.env.usb->boardOpenFailure() : std::string();
  if (failure.empty()) return message;
  return message + QStringLiteral("\n\n") + QString::fromStdString(failure);
}

QString BoardTitleSuffix(const Program& p) {
  if (p.link.BoardPath.empty() || !p.env.usb) return {};
  if (p.env.board.empty() && p.env.usb->boardsPresent() <= 1) return {};
  return QStringLiteral(" - board ") + QString::fromStdString(p.link.BoardPath);
}

void UsbInit(Program& p) {
  p.link.UsbUserData.InterfaceNum = 0;
  p.link.UsbUserData.AlternateSetting = 0;
  UsbMatch match;
  match.vendorId = p.env.vendorId;
  match.productId = kBoardProductId;
  match.board = p.env.board;
  UsbEventTable events;
  events.attach = [&p](UsbHandle device) { return DeviceAttach(p, device); };
  events.detach = [&p](UsbHandle device) { DeviceDetach(p, device); };

  UsbHandle driver = 0;
  std::uint32_t status = usbstatus::NotInitialised;
  if (p.env.usb) status = p.env.usb->Init(&driver, match, events);
  p.link.UsbStatus = static_cast<std::int32_t>(status);
  p.link.hDriver = status == 0 ? driver : 0;
  PaintStartupLamp(p, kShpUsbInit, status == 0 ? p.colours.ClrOk : p.colours.ClrFail);
}

void UsbOpen(Program& p) {
  if (p.link.LibraryReleased) {
    // The library was released by UsbClose: bring it up again and wait for the
    // attach of the fresh session, not the one that came before the release.
    p.link.LibraryReleased = false;
    p.link.UsbAttached = false;
    UsbInit(p);
  }
  p.link.UsbLinkReady = false;
  PaintCurrentLamp(p, kShpAttach, p.colours.ClrFail);
  waitForAttach(p);

  p.link.hUsbDevice = p.link.UsbUserData.hDevice;
  const std::int32_t status = fetchDeviceInfo(p);
  p.link.UsbStatus = status;
  if (status == 0) {
    noteBoard(p);
    PaintStartupLamp(p, kShpUsbInfo, p.colours.ClrOk);
    LetEventsRun(p);
    p.link.UsbLinkReady = true;
    LetEventsRun(p);
  } else {
    PaintStartupLamp(p, kShpUsbInfo, p.colours.ClrFail);
  }
}

void UsbClose(Program& p) {
  if (p.link.hDriver == 0 || !p.env.usb) return;
  if (p.link.hUsbDevice != 0) p.env.usb->ResetDevice(p.link.hUsbDevice);
  p.env.usb->Uninit(p.link.hDriver);
  p.link.hDriver = 0;
  // Uninit released the device handle and its information with the library.
  p.link.hUsbDevice = 0;
  p.link.pDeviceInfo = 0;
  p.link.UsbUserData.hDevice = 0;
  p.link.LibraryReleased = true;
  SleepMs(p, 100);
  LetEventsRun(p);
  p.link.UsbLinkReady = false;
  LetEventsRun(p);
  LetEventsRun(p);
}

void UsbShutdown(Program& p) {
  if (!p.env.usb) return;
  const UsbHandle device = p.link.UsbUserData.hDevice;
  if (p.link.hDriver != 0 && device != 0) {
    // The board has no endpoint 3, so the last reset fails even on a healthy board;
    // the release below must not depend on it.
    for (std::uint32_t pipe : {1u, 2u, 3u}) p.env.usb->ResetPipe(device, pipe);
  }
  if (p.link.pDeviceInfo != 0 && p.link.hDriver != 0) p.env.usb->PutDeviceInfo(p.link.pDeviceInfo);
  p.link.pDeviceInfo = 0;
  if (p.link.hDriver != 0) {
    p.env.usb->Uninit(p.link.hDriver);
    p.link.hDriver = 0;
    p.link.hUsbDevice = 0;
    p.link.UsbUserData.hDevice = 0;
  }
}

bool DeviceAttach(Program& p, UsbHandle device) {
  p.link.UsbAttached = false;
  postCurrentLamp(p, kShpAttach, p.colours.ClrFail);
  postCurrentLamp(p, kShpUsbTransfer, p.colours.ClrOff);
  postStartupLamp(p, kShpUsbInfo, p.colours.ClrOff);

  p.link.UsbUserData.hDevice = device;
  const std::uint32_t status =
      p.env.usb ? p.env.usb->SetInterface(device, p.link.UsbUserData.InterfaceNum, p.link.UsbUserData.AlternateSetting)
                : usbstatus::NotInitialised;
  p.link.UsbUserData.AttachStatus = status;
  if (status != 0) {
    p.link.UsbUserData.hDevice = 0;
    p.link.UsbAttached = false;
    return false;
  }
  p.link.UsbDetached = false;
  p.link.UsbAttached = true;
  postCurrentLamp(p, kShpAttach, p.colours.ClrOk);
  postCurrentLamp(p, kShpUsbTransfer, p.colours.ClrOff);
  postToUi(p, [&p, device] { adoptReturningBoard(p, device); });
  // Events cannot be let run from the library's thread; the UI thread runs the
  // posted lamp changes the next time it processes its events.
  return true;
}

void DeviceDetach(Program& p, UsbHandle) {
  p.link.UsbAttached = false;
  p.link.UsbDetached = true;
  p.link.UsbLinkReady = false;
  p.measure.CollectRunning = false;
  postCurrentLamp(p, kShpAttach, p.colours.ClrFail);
  postCurrentLamp(p, kShpUsbTransfer, p.colours.ClrOff);
  postStartupLamp(p, kShpUsbInfo, p.colours.ClrOff);
  postToUi(p, [&p] { showDetachMessage(p); });
}

}  // namespace corvane
