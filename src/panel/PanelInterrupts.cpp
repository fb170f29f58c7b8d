// Interrupt frame: thresholds, persistence, the status bit and the interrupt pin.
#include "boardlink/Link.h"
#include "core/TextRules.h"
#include "boardlink/Transfers.h"
#include "boardlink/frmGPIO.h"
#include "chip/RegisterMap.h"
#include "core/DialogService.h"
#include "panel/ThresholdFormat.h"
#include "panel/frmLXQ6540.h"

namespace corvane {

namespace {

QString rangeMessage(const QString& which, const QString& reenter, const PanelConfig& cfg) {
  return which + QStringLiteral(" must be within ") + SignedText(cfg.ScaleMinValue) + QStringLiteral(" Min and ") +
         SignedText(cfg.ScaleMaxValue) + QStringLiteral(" Max. Re-enter ") + reenter;
}

}  // namespace

// Reads registers 4 to 7 one at a time through the register row's own read handler, then fills
// both the decimal and the hex threshold boxes. The link is opened here only when it isn't being
// kept open.
void frmLXQ6540::cmdReadILimits_Click() {
  if (!p_.link.KeepLinkOpen) {
    UsbOpen(p_);
    letEventsRun();
  }
  std::uint8_t b[8] = {};
  for (int i = 4; i <= 7; ++i) {
    cmdRDReg_Click(i);
    b[i] = ReplyByte(p_, 1);
  }
  // With access deferred, the bytes gathered above are not used: the pending flag is set and the
  // threshold boxes keep their text.
  if (p_.tx.AccessDeferred) {
    p_.intr.LimitsReadPending = true;
    return;
  }
  p_.intr.LimitsReadPending = false;

  // The low byte sits in the lower register number: 0x34 in register 4 and 0x12 in register 5 give
  // 0x12 * 256 + 0x34 = 4660.
  const auto low = static_cast<std::uint16_t>(b[5] * 256 + b[4]);
  const auto high = static_cast<std::uint16_t>(b[7] * 256 + b[6]);
  const bool single = p_.panel.SinglePolarity;
  const int bits = p_.panel.AdcBits;
  surface_.setText(arrayName(QStringLiteral("txtILow"), 0), PlainText(DecodeThreshold(low, single, bits)));
  surface_.setText(arrayName(QStringLiteral("txtIHigh"), 0), PlainText(DecodeThreshold(high, single, bits)));

  // The hex boxes join the text of two register rows, high byte first, so they read as one 16-bit
  // number.
  const auto rd = [this](int i) { return surface_.text(arrayName(QStringLiteral("txtRegRd"), i)); };
  surface_.setText(arrayName(QStringLiteral("txtIHigh"), 1), rd(7) + rd(6));
  surface_.setText(arrayName(QStringLiteral("txtILow"), 1), rd(5) + rd(4));

  if (!p_.link.KeepLinkOpen) {
    UsbClose(p_);
    letEventsRun();
  }
}

void frmLXQ6540::cmdWrtILimits_Click() {
  if (!p_.link.KeepLinkOpen) {
    UsbOpen(p_);
    letEventsRun();
  }
  const PanelConfig& cfg = p_.panel;
  const double lowEntry = LeadingNumber(surface_.text(arrayName(QStringLiteral("txtILow"), 0)));
  const double highEntry = LeadingNumber(surface_.text(arrayName(QStringLiteral("txtIHigh"), 0)));
  // The entry is rounded half to even before the test, so with a maximum of 100 an entry of 100.5
  // rounds to 100 and passes, while 101 fails.
  const auto inRange = [&cfg](double entry) {
    const std::int32_t n = RoundHalfEven(entry);
    return n >= cfg.ScaleMinValue && n <= cfg.ScaleMaxValue;
  };
  const bool lowOk = inRange(lowEntry);
  if (!lowOk && p_.env.dialogs)
    p_.env.dialogs->message(rangeMessage(QStringLiteral("Low Limit"), QStringLiteral("Low Limit"), cfg));
  // Checked even when the low limit has failed, so one click can report both; nothing is written
  // unless both pass.
  const bool highOk = inRange(highEntry);
  if (!highOk && p_.env.dialogs)
    p_.env.dialogs->message(rangeMessage(QStringLiteral("High Limit"), QStringLiteral("High Limt"), cfg));

  if (lowOk && highOk) {
    const ThresholdBytes lowBytes = EncodeThreshold(lowEntry, cfg.AdcBits);
    const ThresholdBytes highBytes = EncodeThreshold(highEntry, cfg.AdcBits);
    // Ordered as registers 4 to 7, which is why the loop below indexes with i - 4.
    const std::uint8_t bytes[4] = {lowBytes.low, lowBytes.high, highBytes.low, highBytes.high};
    for (int i = 4; i <= 7; ++i) surface_.setText(arrayName(QStringLiteral("txtRegHex"), i), Hex2(bytes[i - 4]));
    for (int i = 4; i <= 7; ++i) WriteRegisterRow(p_, i);
    const auto hex = [this](int i) { return surface_.text(arrayName(QStringLiteral("txtRegHex"), i)); };
    surface_.setText(arrayName(QStringLiteral("txtIHigh"), 1), hex(7) + hex(6));
    surface_.setText(arrayName(QStringLiteral("txtILow"), 1), hex(5) + hex(4));
  }

  if (!p_.link.KeepLinkOpen) {
    UsbClose(p_);
    letEventsRun();
  }
}

void frmLXQ6540::optINTP_Click(int index) {
  // The four persistence choices are 0 to 3; any other index leaves the shadow and the device
  // untouched.
  if (index < 0 || index > 3) return;
  auto& shadow = p_.tx.RegWriteShadow;
  // Starts from the shadowed value of register 0, because the row written below holds more than
  // this one choice.
  shadow[0] = regmap::Persistence.with(shadow[0], index);
  letEventsRun();
  showRegisterHex(0);
  WriteRegisterRow(p_, 1);
  WriteRegisterRow(p_, 0);
}

void frmLXQ6540::cmdSampleIIIntr_Click() { cmdRDReg_Click(0); }

// Leaves its result in the reply buffer, where cmdSampleInterrupt_Click picks up byte 0 straight
// afterwards.
void frmLXQ6540::Sample_PortB() {
  if (!p_.link.KeepLinkOpen) UsbOpen(p_);
  EnsureGpioForm(p_).cmdGPIO_Write_Click();
  if (!p_.link.KeepLinkOpen) UsbClose(p_);
}

void frmLXQ6540::cmdSampleInterrupt_Click() {
  Sample_PortB();
  const std::uint8_t portB = ReplyByte(p_, 0);
  const QString pinLamp = QStringLiteral("ShpINTexternal");
  // Tests the top bit of the port byte: 0x80 and above means the line is high and idle, 0x7F and
  // below means it is asserted.
  if (portB >= 128) {
    surface_.setLampColour(pinLamp, p_.colours.ClrOff);
    p_.intr.ExtIntActive = false;
  } else {
    // The interrupt line is active low; beep once per activation.
    surface_.setLampColour(pinLamp, p_.colours.ClrFail);
    // The flag must be tested before it is set: a line that stays low over several samples beeps
    // on the first one only, and a high sample rearms it.
    if (!p_.intr.ExtIntActive && p_.env.dialogs) p_.env.dialogs->beep();
    p_.intr.ExtIntActive = true;
  }
  static const QString activity = arrayName(QStringLiteral("ShpIndrd"), 9);
  // Swaps colour on each call so that repeated sampling is visible; a lamp in any colour other
  // than ClrOk goes to ClrOk first.
  surface_.setLampColour(activity,
                         surface_.lampColour(activity) == p_.colours.ClrOk ? p_.colours.ClrAlt : p_.colours.ClrOk);
}

}  // namespace corvane
