/*
 * Sends command packets to the board and reads its replies, for register rows and for the ADC
 * word. Each routine fills the one shared packet buffer with PrepareTransfer, sends it, prepares
 * the buffer again for the reply and reads that back. The outcome of a transfer stays in p.tx and
 * p.link until the next one overwrites it, so it must be used or saved before then. Row accesses
 * also hold BusBusy, because events run in the middle of them and may ask for another row. Results
 * go to the controls and lamps of CurrentForm, if there is one.
 */
#include "boardlink/Transfers.h"

#include <algorithm>

#include "boardlink/Link.h"
#include "chip/RegisterMap.h"
#include "core/Clock.h"
#include "core/TextRules.h"
#include "boardlink/Lamps.h"
#include "core/ControlSurface.h"
#include "core/DialogService.h"
#include "core/EventPump.h"
#include "core/ProgramEvents.h"
#include "core/CountConversion.h"

namespace corvane {

namespace {

const QString kLblCommTest = QStringLiteral("LblCommTest");
const QString kPicture3 = QStringLiteral("Picture3");
constexpr int kRows = 16;


QString currentText(Program& p, const QString& name) {
  return p.link.CurrentForm ? p.link.CurrentForm->text(name) : QString();
}

void setCurrentText(Program& p, const QString& name, const QString& text) {
  if (p.link.CurrentForm) p.link.CurrentForm->setText(name, text);
}

// One transfer of TxLength bytes of TxBuf on TxPipe. Released or missing handles are
// reported as failed without reaching the library.
void transfer(Program& p, bool read) {
  // The library is handed a raw pointer and TxLength, so the buffer must hold at least that many
  // bytes.
  if (p.tx.TxBuf.size() < p.tx.TxLength) p.tx.TxBuf.resize(p.tx.TxLength, 0);
  std::uint32_t status = usbstatus::NotInitialised;
  // Cleared before the checks, so after a refused transfer ReplyByte gives 0 instead of bytes from
  // an earlier reply.
  p.tx.TxBytesDone = 0;
  if (p.env.usb && p.link.hDriver != 0) {
    status = p.link.hUsbDevice == 0
                 ? usbstatus::InvalidHandle
                 : p.env.usb->Transfer(p.link.hUsbDevice, p.tx.TxPipe, read, p.tx.TxBuf.data(), p.tx.TxLength,
                                       &p.tx.TxBytesDone, kTransferTimeoutMs);
  }
  // A halted endpoint stays halted until its halt is cleared: clear it now, so the
  // transfer after this failed one can work.
  if (status == usbstatus::Stall) p.env.usb->ResetPipe(p.link.hUsbDevice, p.tx.TxPipe);
  p.link.UsbStatus = static_cast<std::int32_t>(status);
  p.tx.UsbTransferOk = status == 0;
  if (status != 0) ++p.tx.FailedTransfers;
  // A read reports on the transfer lamp, a write on the attach lamp.
  PaintCurrentLamp(p, read ? kShpUsbTransfer : kShpAttach, status == 0 ? p.colours.ClrOk : p.colours.ClrFail);
}

// Each access flips an activity lamp between light green and green.
void flipActivityLamp(Program& p, const QString& lamp) {
  if (!p.link.CurrentForm) return;
  const int now = p.link.CurrentForm->lampColour(lamp);
  // Any colour other than ClrOk becomes ClrOk, so a lamp left at ClrFail recovers on the next
  // access.
  p.link.CurrentForm->setLampColour(lamp, now == p.colours.ClrOk ? p.colours.ClrAlt : p.colours.ClrOk);
}

// A register access without a board also ends a running collection.
void handleNotAttached(Program& p) {
  if (p.link.CurrentForm) {
    ShowNotConnected(p, *p.link.CurrentForm);
  } else if (p.env.dialogs) {
    p.env.dialogs->message(NotConnectedText(p, QStringLiteral("USB is not Connected")));
  }
  p.measure.CollectRunning = false;
}

bool validRow(int row) { return row >= 0 && row < kRows; }

// Brightness of the indicator for a count: full scale maps to 255, more saturates.
int indicatorLevel(const Program& p, std::int32_t count, int factor) {
  // Guards the division below; without a usable full scale the indicator is simply at its
  // brightest.
  if (p.panel.AdcFullScale <= 0) return 255;
  // With a full scale of 1020, a count of 204 gives 0.25 * 204 = 51, or 102 with factor 2. The
  // clamp comes before the rounding, so the result always fits a colour channel.
  const double level = 255.0 / p.panel.AdcFullScale * (static_cast<double>(factor) * count);
  return RoundHalfEven(std::clamp(level, 0.0, 255.0));
}

}  // namespace

// Drops whatever the buffer held, so a routine must be done with one reply before it prepares the
// next packet.
void PrepareTransfer(Program& p, std::uint32_t pipe, std::uint32_t length) {
  p.tx.TxPipe = pipe;
  p.tx.TxLength = length;
  p.tx.TxBuf.assign(length, 0);
}

void UsbWritePacket(Program& p) { transfer(p, false); }

void UsbReadPacket(Program& p) { transfer(p, true); }

namespace {

// The start of a register-row access, shared by read and write: refused without a
// board, deferred and marked pending while another access runs, otherwise the bus
// is taken and the link opened when it is not kept open.
bool beginRowAccess(Program& p, int row, std::array<bool, 16>& pending) {
  if (!validRow(row)) return false;
  if (!p.link.UsbAttached) {
    handleNotAttached(p);
    return false;
  }
  const auto index = static_cast<std::size_t>(row);
  // Reached when an event handler asks for a row while another access is letting events run.
  // Nothing is sent now; the row's pending flag keeps the request, and the caller returns at once.
  if (p.tx.BusBusy) {
    p.tx.AccessDeferred = true;
    pending[index] = true;
    return false;
  }
  pending[index] = false;
  // Taken before UsbOpen, which lets events run while it waits for the board. When this function
  // returns true, the caller has to clear BusBusy.
  p.tx.BusBusy = true;
  if (!p.link.KeepLinkOpen) {
    UsbOpen(p);
    LetEventsRun(p);
  }
  return true;
}

}  // namespace

void ReadRegisterRow(Program& p, int row) {
  if (!beginRowAccess(p, row, p.tx.ReadPending)) return;
  const auto index = static_cast<std::size_t>(row);

  p.tx.ReadCount = 1;
  PrepareTransfer(p, static_cast<std::uint32_t>(p.tx.I2cEndpoint), 3);
  p.tx.TxBuf[0] = static_cast<std::uint8_t>(p.tx.ReadCount);
  p.tx.TxBuf[1] = p.tx.I2cAddrRead;
  p.tx.TxBuf[2] = static_cast<std::uint8_t>(row);
  UsbWritePacket(p);

  // Adding 128 sets the direction bit of a USB endpoint address: endpoint 1 is written as 1 and
  // read as 129. With ReadCount 1 the reply is 6 bytes long.
  PrepareTransfer(p, static_cast<std::uint32_t>(p.tx.I2cEndpoint) + 128, static_cast<std::uint32_t>(p.tx.ReadCount) + 5);
  UsbReadPacket(p);

  // An incomplete reply still fills the box and the shadow, with 0 if byte 1 did not arrive; the
  // lamp below marks it as failed.
  const bool complete = ReplyComplete(p);
  p.tx.LastStatusByte = complete ? ReplyByte(p, 0) : 0;
  const std::uint8_t value = ReplyByte(p, 1);
  const QString readBox = arrayName(QStringLiteral("txtRegRd"), row);
  setCurrentText(p, readBox, Hex2(value));
  p.tx.RegReadShadow[index] = value;

  const QString lamp = arrayName(QStringLiteral("ShpIndrd"), row);
  flipActivityLamp(p, lamp);
  // Painted over the flip just made: the lamp shows failure for a short reply and also when the
  // value read differs from the text in the row's write box. The comparison is between texts, not
  // numbers.
  if (!complete || currentText(p, readBox) != currentText(p, arrayName(QStringLiteral("txtRegHex"), row))) {
    PaintCurrentLamp(p, lamp, p.colours.ClrFail);
  }

  if (!p.link.KeepLinkOpen) {
    UsbClose(p);
    LetEventsRun(p);
  }
  // Released only after the link is closed, and before events run, so a handler can start the next
  // access.
  p.tx.BusBusy = false;
  LetEventsRun(p);
}

void WriteRegisterRow(Program& p, int row) {
  if (!beginRowAccess(p, row, p.tx.WritePending)) return;
  const auto index = static_cast<std::size_t>(row);

  // The mask keeps the low byte, so 0x1C3 goes out as 0xC3.
  const auto value = static_cast<std::uint8_t>(HexVal(currentText(p, arrayName(QStringLiteral("txtRegHex"), row))) & 0xFF);
  PrepareTransfer(p, static_cast<std::uint32_t>(p.tx.I2cEndpoint), 4);
  p.tx.TxBuf[0] = 0;
  p.tx.TxBuf[1] = p.tx.I2cAddrWrite;
  p.tx.TxBuf[2] = static_cast<std::uint8_t>(row);
  p.tx.TxBuf[3] = value;
  p.tx.RegWriteShadow[index] = value;
  UsbWritePacket(p);
  // Stamped after the transfer has returned, and only for these two registers.
  if ((row == regmap::kOperationReg || row == regmap::kControlReg) && p.env.clock)
    p.tx.ControlWrittenUs = p.env.clock->nowUs();

  p.tx.BusBusy = false;
  LetEventsRun(p);
  flipActivityLamp(p, arrayName(QStringLiteral("ShpIndwr"), row));
  if (!p.link.KeepLinkOpen) UsbClose(p);
}

void ReadAdcWord(Program& p, std::int32_t& count) {
  PrepareTransfer(p, static_cast<std::uint32_t>(p.tx.I2cEndpoint), 3);
  p.tx.TxBuf[0] = 2;
  p.tx.TxBuf[1] = p.tx.I2cAddrRead;
  p.tx.TxBuf[2] = 2;
  UsbWritePacket(p);
  // Saved here because the read below overwrites UsbTransferOk.
  const bool commandSent = p.tx.UsbTransferOk;

  PrepareTransfer(p, static_cast<std::uint32_t>(p.tx.I2cEndpoint) + 128, 3);
  UsbReadPacket(p);

  p.tx.LastStatusByte = ReplyComplete(p) ? ReplyByte(p, 0) : 0;
  // A good reply begins with 2, the count asked for in the command. A short reply was turned into
  // 0 above, so it counts as failed too.
  if (!commandSent || p.tx.LastStatusByte != 2) ++p.tx.FailedWordReads;
  const int factor = SignedCountPath(p.panel) ? 2 : 1;
  count = ConvertCount(p, ReplyByte(p, 2), ReplyByte(p, 1));

  if (p.link.CurrentForm) {
    const int level = count >= 1 ? indicatorLevel(p, count, factor) : 0;
    p.link.CurrentForm->setBackColour(kPicture3, QColor(level, 0, 0));
    // Hidden on every word, then shown again below if this one failed, so an old "Fail" goes away
    // with the first good reply.
    p.link.CurrentForm->setVisible(kLblCommTest, false);
  }
  if (p.tx.LastStatusByte != 2) ShowCommFail(p);
}

void ShowCommFail(ControlSurface& form) {
  form.setVisible(kLblCommTest, true);
  form.setBackColour(kLblCommTest, QColor(255, 0, 0));
  form.setForeColour(kLblCommTest, QColor(255, 255, 255));
  form.setText(kLblCommTest, QStringLiteral("Fail"));
}

void ShowCommFail(Program& p) {
  if (p.link.CurrentForm) ShowCommFail(*p.link.CurrentForm);
}

void ShowNotConnected(Program& p, ControlSurface& form) {
  ShowCommFail(form);
  form.setChecked(arrayName(QStringLiteral("OptMode"), 2), false);
  if (p.env.dialogs) p.env.dialogs->message(NotConnectedText(p, QStringLiteral("USB is not Connected")));
}

}  // namespace corvane
