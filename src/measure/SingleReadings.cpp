/*
 * Takes one-off readings over the USB link and shows them on the form. ReadAdcRegisters fetches
 * the two data bytes as they stand, while MeasureProxIr starts its own conversions through
 * convertOnce, in the order set by IrChoiceOf, and subtracts the IR count from the proximity
 * count. Both work through the transfer state in p.tx, so a reply is taken before the next
 * transfer. Each opens and closes the link itself unless KeepLinkOpen is set.
 */
#include "measure/SingleReadings.h"

#include "boardlink/Link.h"
#include "measure/SampleStatus.h"
#include "core/TextRules.h"
#include "boardlink/Transfers.h"
#include "chip/RegisterMap.h"
#include "core/ProgramEvents.h"

namespace corvane {

namespace {

QString member(const char* array, int index) { return arrayName(QString::fromLatin1(array), index); }

// Flipping shows that a read took place even when the value stays the same; a lamp in any other
// colour turns to ClrOk first.
void flipLamp(Program& p, ControlSurface& form, const QString& lamp) {
  form.setLampColour(lamp, form.lampColour(lamp) == p.colours.ClrOk ? p.colours.ClrAlt : p.colours.ClrOk);
}

// A non-numeric box counts as 0.
std::int32_t wholeMs(const ControlSurface& form, const char* box) {
  return RoundHalfEven(LeadingNumber(form.text(QString::fromLatin1(box))));
}

// Register 0 := command (not recorded in the register table), the sampling delay,
// then `reads` data-word reads; the caller takes the bytes of the last reply.
void convertOnce(Program& p, std::uint8_t command, std::int32_t delayMs, int reads) {
  PrepareTransfer(p, static_cast<std::uint32_t>(p.tx.I2cEndpoint), 4);
  p.tx.TxBuf[0] = 0;
  p.tx.TxBuf[1] = p.tx.I2cAddrWrite;
  p.tx.TxBuf[2] = 0;
  p.tx.TxBuf[3] = command;
  UsbWritePacket(p);
  // The conversion needs this time before its data word is read; a delay of 0 or less reads at
  // once.
  if (delayMs > 0) SleepMs(p, delayMs);
  std::int32_t unused = 0;
  for (int k = 0; k < reads; ++k) ReadAdcWord(p, unused);
}

// The low byte comes first in the reply: low 0x34 and high 0x12 give 18 * 256 + 52 = 4660.
std::int32_t wordOfReply(const Program& p) { return ReplyByte(p, 2) * 256 + ReplyByte(p, 1); }

}  // namespace

void ReadAdcRegisters(Program& p, ControlSurface& form) {
  if (!p.link.KeepLinkOpen) {
    UsbOpen(p);
    LetEventsRun(p);
  }
  p.tx.ReadCount = 2;
  PrepareTransfer(p, static_cast<std::uint32_t>(p.tx.I2cEndpoint), 3);
  p.tx.TxBuf[0] = static_cast<std::uint8_t>(p.tx.ReadCount);
  p.tx.TxBuf[1] = p.tx.I2cAddrRead;
  // The read starts at register 2, and the count of 2 takes in register 3.
  p.tx.TxBuf[2] = 2;
  UsbWritePacket(p);
  // Adding 128 sets the direction bit of the USB endpoint address, which selects the IN side.
  PrepareTransfer(p, static_cast<std::uint32_t>(p.tx.I2cEndpoint) + 128, 5);
  UsbReadPacket(p);

  form.setText(member("txtRegRd", 2), Hex2(ReplyByte(p, 1)));
  form.setText(member("txtRegRd", 3), Hex2(ReplyByte(p, 2)));
  flipLamp(p, form, member("ShpIndrd", 2));
  flipLamp(p, form, member("ShpIndrd", 3));
  if (!p.link.KeepLinkOpen) UsbClose(p);
}

IrChoice IrChoiceOf(const ControlSurface& form) {
  // With no button checked the choice falls through to Before.
  if (form.isChecked(member("OptProxE", 2))) return IrChoice::Average;
  if (form.isChecked(member("OptProxE", 1))) return IrChoice::After;
  return IrChoice::Before;
}

std::int32_t IrValueFor(IrChoice choice, std::int32_t before, std::int32_t after) {
  switch (choice) {
    case IrChoice::Before: return before;
    case IrChoice::After: return after;
    // Widening to double first keeps the half and avoids integer overflow: 4 and 5 give 4.5 and so
    // 4, while 5 and 6 give 5.5 and so 6.
    case IrChoice::Average: return RoundHalfEven((static_cast<double>(before) + after) / 2.0);
  }
  return before;
}

void MeasureProxIr(Program& p, ControlSurface& form) {
  auto& m = p.measure;
  const std::int32_t delay = wholeMs(form, "txtSampling_Delay");

  // Bits 4:1 of the operation register are kept; the operation bits and bit 0 are the command's own.
  const std::uint8_t base =
      regmap::Operation.with(regmap::ProxSchemeFlag.with(p.tx.RegWriteShadow[0], 0), regmap::op::PowerDown);
  m.IrCommand = regmap::Operation.with(base, regmap::op::IrOnce);
  // Only this command can carry the scheme bit, set when IrScheme is 1; the IR command keeps it at
  // 0.
  m.ProxCommand =
      regmap::ProxSchemeFlag.with(regmap::Operation.with(base, regmap::op::ProxOnce), p.panel.IrScheme == 1 ? 1 : 0);

  p.tx.BusBusy = true;
  if (!p.link.KeepLinkOpen) UsbOpen(p);
  m.ProxLoopDelay = LeadingNumber(form.text(QStringLiteral("txtPLoopDelay")));

  const IrChoice choice = IrChoiceOf(form);
  if (choice == IrChoice::Before || choice == IrChoice::Average) {
    m.IrHigh = m.IrLow = 0;
    convertOnce(p, m.IrCommand, delay, 1);
    m.IrHigh = ReplyByte(p, 2);
    m.IrLow = ReplyByte(p, 1);
    m.IrBefore = wordOfReply(p);
    form.setText(member("lblIR1", 0), SignedText(m.IrBefore));
  }

  m.ProxHigh = m.ProxLow = 0;
  convertOnce(p, m.ProxCommand, delay, 1);
  m.ProxHigh = ReplyByte(p, 2);
  m.ProxLow = ReplyByte(p, 1);

  if (choice == IrChoice::After || choice == IrChoice::Average) {
    // The data word is read twice; the second reply counts.
    convertOnce(p, m.IrCommand, delay, 2);
    // With Average these bytes replace those of the first IR conversion, so the hexadecimal boxes
    // show the later reading while IrValue is the mean.
    m.IrHigh = ReplyByte(p, 2);
    m.IrLow = ReplyByte(p, 1);
    m.IrAfter = wordOfReply(p);
    form.setText(member("lblIR1", 1), SignedText(m.IrAfter));
  }

  form.setText(member("txtProx_IR", 0), Hex2(m.ProxHigh));
  form.setText(member("txtProx_IR", 1), Hex2(m.ProxLow));
  form.setText(member("txtProx_IR", 2), Hex2(m.IrHigh));
  form.setText(member("txtProx_IR", 3), Hex2(m.IrLow));

  m.IrValue = IrValueFor(choice, m.IrBefore, m.IrAfter);
  if (choice == IrChoice::Average) form.setText(member("lblIR1", 2), SignedText(m.IrValue));

  m.ProxValue = m.ProxHigh * 256 + m.ProxLow;
  m.ProxMinusIr = m.ProxValue - m.IrValue;
  form.setText(member("txtProx_IR", 4), PlainText(m.ProxValue));
  form.setText(member("txtProx_IR", 5), PlainText(m.IrValue));
  form.setText(member("txtProx_IR", 6), PlainText(m.ProxMinusIr));

  // A count at full scale is over range: no difference can be given.
  const auto overRange = [&](std::int32_t value, int lamp) {
    if (!IsOverRange(value, p.panel.AdcFullScale)) {
      form.setLampColour(member("ShpOVRange", lamp), p.colours.ClrOk);
      return;
    }
    form.setLampColour(member("ShpOVRange", lamp), p.colours.ClrFail);
    form.setText(member("txtProx_IR", 6), QStringLiteral("NA"));
    m.ProxMinusIr = -9999;
  };
  // Runs after the difference is shown, because it may overwrite both the text and ProxMinusIr.
  overRange(m.ProxValue, 0);
  overRange(m.IrValue, 1);
  // The -9999 of an over-range count is negative, so the lamp goes off for it as for a real
  // negative difference.
  form.setLampColour(member("ShpOVRange", 2), m.ProxMinusIr >= 0 ? p.colours.ClrOk : p.colours.ClrOff);

  if (!p.link.KeepLinkOpen) {
    UsbClose(p);
    LetEventsRun(p);
  }
  p.tx.BusBusy = false;
  // The pause comes after BusBusy is cleared, so the bus is not marked busy while it lasts.
  if (m.ProxLoopDelay > 0) SleepMs(p, RoundHalfEven(m.ProxLoopDelay));
}

}  // namespace corvane
