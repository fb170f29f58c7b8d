// Register table: nine rows of write box, write button and lamp, read-back box, read
// button and lamp, and "Read All". The transfers and the row painting are the board
// link's; these handlers add the checks around them.
#include "boardlink/Link.h"
#include "core/TextRules.h"
#include "boardlink/Transfers.h"
#include "chip/RegisterMap.h"
#include "core/DialogService.h"
#include "panel/frmLXQ6540.h"

namespace corvane {

namespace {

constexpr int kRows = 9;
constexpr int kEnterKey = 13;

bool isRow(int i) { return i >= 0 && i < kRows; }
bool isDataWordRow(int i) { return i == 2 || i == 3; }

QString hexBox(int i) { return arrayName(QStringLiteral("txtRegHex"), i); }
QString readBox(int i) { return arrayName(QStringLiteral("txtRegRd"), i); }
QString readLamp(int i) { return arrayName(QStringLiteral("ShpIndrd"), i); }

void flipLamp(WidgetControlSurface& s, const Colours& c, const QString& lamp) {
  s.setLampColour(lamp, s.lampColour(lamp) == c.ClrOk ? c.ClrAlt : c.ClrOk);
}

}  // namespace

void frmLXQ6540::cmdWrtReg_Click(int i) {
  if (!isRow(i)) return;
  WriteRegisterRow(p_, i);
}

void frmLXQ6540::cmdRDReg_Click(int i) {
  if (!isRow(i)) return;
  const Colours& c = p_.colours;
  ReadRegisterRow(p_, i);

  if (!isDataWordRow(i)) {
    if (surface_.text(readBox(i)) != surface_.text(hexBox(i))) surface_.setLampColour(readLamp(i), c.ClrFail);
  } else {
    // The data word's write box stays "00", so a mismatch is no fault here.
    flipLamp(surface_, c, readLamp(i));
  }

  if (i == 0) {
    const std::uint8_t value = ReplyByte(p_, 1);
    surface_.setLampColour(QStringLiteral("ShpINt"), regmap::InterruptStatus.get(value) ? c.ClrFail : c.ClrOff);
    flipLamp(surface_, c, readLamp(10));
  }

  if (!p_.link.KeepLinkOpen) {
    UsbClose(p_);
    letEventsRun();
  }
  surface_.setVisible(QStringLiteral("LblCommTest"), false);
  if (p_.tx.LastStatusByte != 1) {
    surface_.setLampColour(readLamp(i), c.ClrFail);
    ShowCommFail(surface_);
  }
}

void frmLXQ6540::cmdReadAllRegs_Click() {
  for (int i = 0; i < kRows; ++i) {
    if (!p_.link.UsbAttached) {
      ShowNotConnected(p_, surface_);
      return;
    }
    cmdRDReg_Click(i);
    letEventsRun();
  }
}

void frmLXQ6540::txtRegHex_KeyPress(int i, int keyCode) {
  if (!isRow(i) || keyCode != kEnterKey) return;
  const QString box = hexBox(i);
  surface_.setText(box, surface_.text(box).toUpper());
  const std::int16_t value = HexVal(surface_.text(box));
  if (value < 0 || value > 255) surface_.setText(box, QStringLiteral("00"));

  if (i == 0) {
    // Power down or a one-time conversion (the box holds 00 to FF by now).
    const auto typed = static_cast<std::uint8_t>(HexVal(surface_.text(box)));
    p_.panel.SingleShotMode = !regmap::op::IsContinuous(regmap::Operation.get(typed));
    cmdWrtReg_Click(0);
  } else if (!isDataWordRow(i)) {
    cmdWrtReg_Click(i);
  }
}

void frmLXQ6540::txtRegHex_LostFocus(int i) {
  if (!isRow(i)) return;
  const QString box = hexBox(i);
  surface_.setText(box, surface_.text(box).toUpper().left(2));
}

}  // namespace corvane
