// Operation, range, resolution and IR-scheme option groups, and the "Test Comm" link test.
#include <QApplication>
#include <QPalette>

#include "boardlink/Link.h"
#include "core/TextRules.h"
#include "boardlink/Transfers.h"
#include "boardlink/frmGPIO.h"
#include "chip/RegisterMap.h"
#include "core/DialogService.h"
#include "panel/frmLXQ6540.h"

namespace corvane {

namespace {

// The txtScale pair can show lux while an ALS operation is selected; the txtScale2 pair stays in
// ADC counts.
const QString kTxtScale = QStringLiteral("txtScale");
const QString kTxtScaleMin = QStringLiteral("txtScaleMin");
const QString kTxtScale2 = QStringLiteral("txtScale2");
const QString kTxtScaleMin2 = QStringLiteral("txtScaleMin2");

// What one operation button changes on the panel. A null text or Unchanged leaves whatever the
// previously selected operation put there, so a row must state everything it depends on.
struct OperationRow {
  int operation;  // the Operation field's code
  enum Kind { None, Als, Prox, ProxIrExt } kind;
  const char* label16;  // nullptr: unchanged
  enum Raw { Unchanged, Shown, Hidden } raw;
  const char* valueUnit;  // nullptr: both units unchanged
  const char* rawUnit;
  const char* frame3;
};

// Indexed by the button's number, so the order is fixed: OptMeasure_Click takes 0 to 4 as
// single-shot and 5 to 7 as continuous, and tests 0, 3 and 7 by number. Rows 3 and 4 send the same
// ProxOnce code and differ only in kind and captions.
const OperationRow kOperations[8] = {
    {regmap::op::PowerDown, OperationRow::None, nullptr, OperationRow::Unchanged, nullptr, nullptr,
     "No Measurement:Power Down"},
    {regmap::op::AlsOnce, OperationRow::Als, "Lux Reading", OperationRow::Shown, "Lux", "AD Cnt", "Read ALS Once "},
    {regmap::op::IrOnce, OperationRow::None, "ADC Reading", OperationRow::Hidden, "IR Cnt", "IR Cnt", "Read IR Once"},
    {regmap::op::ProxOnce, OperationRow::Prox, "ADC Reading", OperationRow::Hidden, "Prox-IR Cnt", "Prox-IR Cnt",
     "Read Prox. Once"},
    {regmap::op::ProxOnce, OperationRow::ProxIrExt, "Prox-IR", OperationRow::Unchanged, "Prox-IR", "Prox-IR",
     "Read Prox-IR Dual Mode"},
    {regmap::op::AlsCont, OperationRow::Als, "Lux Reading", OperationRow::Shown, "Lux", "AD Cnt", "ALS Continuous"},
    {regmap::op::IrCont, OperationRow::None, "ADC Reading", OperationRow::Hidden, "IR Cnt", "IR Cnt", "IR Continuous"},
    {regmap::op::ProxCont, OperationRow::Prox, "ADC Reading", OperationRow::Hidden, "Prox-IR Cnt", "Prox-IR Cnt",
     "Prox Continuous"},
};

// One ADC width. OptITime_Click picks the single or the signed limits by the current polarity; the
// row's index is also the code put in the Resolution field.
struct ResolutionRow {
  std::int16_t bits;
  const char* caption;
  std::int32_t codeMask;
  std::int32_t fullScale;
  std::int32_t singleMax, singleMin;
  std::int32_t signedMax, signedMin;
  const char* interval;
};

// The 4-bit row keeps 16 as its full-scale count although its largest value is 15.
const ResolutionRow kResolutions[4] = {
    {16, "16 Bits", 0xFFFF, 65535, 65535, 0, 32768, -100, "118"},
    {12, "12 Bits", 0x0FFF, 4095, 4095, 0, 2048, -100, "8"},
    {8, "8 Bits", 0x00FF, 255, 255, 0, 128, -10, "0"},
    {4, "4 Bits", 0x000F, 16, 15, 0, 8, -2, "0"},
};

// Keeps a button number inside its table before it is used as an index or a field code.
bool validIndex(int i, int count) { return i >= 0 && i < count; }

}  // namespace

// Register 1 carries range, resolution and IR scheme, register 0 the operation. Writing 1 first
// means the operation is sent after the settings it runs under.
void frmLXQ6540::writeControlThenOperation() {
  cmdWrtReg_Click(1);
  cmdWrtReg_Click(0);
}

void frmLXQ6540::paintCommTest(const QColor& back, const QColor& fore, const QString& caption) {
  const QString name = QStringLiteral("LblCommTest");
  surface_.setBackColour(name, back);
  surface_.setForeColour(name, fore);
  surface_.setText(name, caption);
}

// Replaces only the range field of register 1's shadow, then sends both registers. The scale
// limits come from the last OptITime_Click, because a change of range alters the lux span but not
// the count span.
void frmLXQ6540::OptGain_Click(int i) {
  if (!validIndex(i, 4)) return;
  auto& shadow = p_.tx.RegWriteShadow;
  shadow[1] = regmap::Range.with(shadow[1], i);
  letEventsRun();
  // Set before the scale boxes are filled, since the lux limit below is looked up with RangeIndex.
  p_.panel.RangeIndexMirror = p_.panel.RangeIndex = static_cast<std::int16_t>(i);
  showRegisterHex(1);
  writeControlThenOperation();
  const QString maxText = PlainText(p_.panel.ScaleMaxValue);
  const QString minText = PlainText(p_.panel.ScaleMinValue);
  // With ALS the top box takes the range's lux limit, and txtScaleMin is left as it is. Otherwise
  // both pairs show the same count limits.
  if (p_.panel.AlsMode) {
    surface_.setText(kTxtScale, PlainText(p_.panel.LuxRangeTable[p_.panel.RangeIndex]));
    surface_.setText(kTxtScale2, maxText);
    surface_.setText(kTxtScaleMin2, minText);
  } else {
    surface_.setText(kTxtScale2, maxText);
    surface_.setText(kTxtScale, maxText);
    surface_.setText(kTxtScaleMin2, minText);
    surface_.setText(kTxtScaleMin, minText);
  }
  cmdScale_Click();
}

// Changes the resolution field and everything derived from it: code mask, full scale, limits,
// labels and the suggested interval. It relies on SinglePolarity being current, which
// OptIRMode_Click sets.
void frmLXQ6540::OptITime_Click(int i) {
  if (!validIndex(i, 4)) return;
  auto& cfg = p_.panel;
  auto& shadow = p_.tx.RegWriteShadow;
  letEventsRun();
  shadow[1] = regmap::Resolution.with(shadow[1], i);

  const ResolutionRow& row = kResolutions[i];
  cfg.AdcBits = row.bits;
  surface_.setText(arrayName(QStringLiteral("lblIlimitsformat"), 1), QString::fromLatin1(row.caption));
  cfg.AdcCodeMask = row.codeMask;
  cfg.AdcFullScale = row.fullScale;
  surface_.setText(arrayName(QStringLiteral("lblIlimitsformat"), 0),
                   cfg.SinglePolarity ? QStringLiteral("Single Polarity") : QStringLiteral("2s Complement"));
  // For 12 bits this gives 4095 and 0 with single polarity, or 2048 and -100 with two's
  // complement.
  cfg.ScaleMaxValue = cfg.SinglePolarity ? row.singleMax : row.signedMax;
  cfg.ScaleMinValue = cfg.SinglePolarity ? row.singleMin : row.signedMin;

  if (cfg.IrScheme == 1) p_.graph.RawAxisLabels = p_.graph.ValueAxisLabels;

  letEventsRun();
  showRegisterHex(1);
  letEventsRun();

  const QString maxText = PlainText(cfg.ScaleMaxValue);
  const QString minText = PlainText(cfg.ScaleMinValue);
  surface_.setText(arrayName(QStringLiteral("lblIlimitsformat"), 2), maxText + QStringLiteral(" Max"));
  surface_.setText(arrayName(QStringLiteral("lblIlimitsformat"), 3), minText + QStringLiteral(" Min"));
  surface_.setText(kTxtScale, maxText);
  surface_.setText(kTxtScale2, maxText);
  surface_.setText(kTxtScaleMin, minText);
  surface_.setText(kTxtScaleMin2, minText);

  writeControlThenOperation();

  surface_.setText(QStringLiteral("txtInterval"), QString::fromLatin1(row.interval));
  surface_.setText(QStringLiteral("txtSampling_Delay"), QString::fromLatin1(row.interval));
  // The full-scale count replaces the limit put in this box above: at 12 bits with two's
  // complement the box goes from 2048 to 4095 before cmdScale_Click runs.
  surface_.setText(kTxtScale2, PlainText(cfg.AdcFullScale));
  if (cfg.AlsMode) surface_.setText(kTxtScale, PlainText(cfg.LuxRangeTable[cfg.RangeIndex]));
  cmdScale_Click();
}

// Sets polarity, scale boxes and graph limits for one IR scheme. OptMeasure_Click also calls it
// directly, to force the scheme that an operation needs. Only register 1 is written here; the
// operation register is left to the caller.
void frmLXQ6540::OptIRMode_Click(int i) {
  auto& cfg = p_.panel;
  auto& shadow = p_.tx.RegWriteShadow;
  // The scheme bit is cleared first, so only index 1 has to set it again.
  shadow[1] = regmap::IrScheme.with(shadow[1], 0);
  if (i == 0) {
    cfg.IrScheme = 0;
    surface_.setText(kTxtScale, PlainText(cfg.AdcFullScale));
    surface_.setText(kTxtScaleMin, QStringLiteral("0000"));
    surface_.setText(kTxtScale2, PlainText(cfg.AdcFullScale));
    surface_.setText(kTxtScaleMin2, QStringLiteral("0"));
    p_.graph.GraphMin = 0;
    rawAxisFromTopBox();
    surface_.setText(arrayName(QStringLiteral("lblIlimitsformat"), 0), QStringLiteral("Single Polarity"));
    cfg.SinglePolarity = true;
  } else if (i == 1) {
    cfg.IrScheme = 1;
    shadow[1] = regmap::IrScheme.with(shadow[1], 1);
    cfg.SinglePolarity = false;
    const QString half = PlainText(cfg.AdcFullScale / 2);
    surface_.setText(kTxtScale, half);
    surface_.setText(kTxtScale2, half);
    surface_.setText(kTxtScaleMin, QStringLiteral("-100"));
    surface_.setText(kTxtScaleMin2, QStringLiteral("-100"));
    // Read back from the box just filled, plus one count of headroom: at 4 bits the full scale of
    // 16 halves to 8 and GraphMax becomes 9.
    p_.graph.GraphMax = RoundHalfEven(LeadingNumber(surface_.text(kTxtScale2)) + 1);
    p_.graph.GraphMin = -100;
    surface_.setText(arrayName(QStringLiteral("lblIlimitsformat"), 0), QStringLiteral("2s Complement"));
  }
  cmdScale_Click();
  letEventsRun();
  showRegisterHex(1);
  letEventsRun();
  cmdWrtReg_Click(1);
  letEventsRun();
}

// Selects an operation in stages: reset the mode flags and IR scheme, apply the table row, choose
// the scheme the operation needs, then replay resolution and range. The nested handlers read the
// flags and polarity set here, so the stages can't be reordered freely.
void frmLXQ6540::OptMeasure_Click(int i) {
  if (!validIndex(i, 8)) return;
  auto& cfg = p_.panel;
  auto& shadow = p_.tx.RegWriteShadow;
  const OperationRow& row = kOperations[i];
  const QString irScheme0 = arrayName(QStringLiteral("OptIRMode"), 0);
  const QString irScheme1 = arrayName(QStringLiteral("OptIRMode"), 1);

  surface_.setVisible(QStringLiteral("FrmMeasureDetails"), true);
  surface_.setVisible(QStringLiteral("cmdProx_IR"), false);
  cfg.SingleShotMode = true;
  cfg.ProxMode = cfg.AlsMode = cfg.ProxIrExternal = false;
  letEventsRun();

  surface_.setChecked(irScheme0, true);
  OptIRMode_Click(0);
  surface_.setVisible(QStringLiteral("FrmProxExternal"), false);
  letEventsRun();

  // Bits 4:1 are kept; the operation bits and bit 0 start clear.
  shadow[0] = regmap::Operation.with(regmap::ProxSchemeFlag.with(shadow[0], 0), row.operation);

  // Exactly one of these is true for an Als, Prox or ProxIrExt row, and none for the IR and
  // power-down rows.
  cfg.AlsMode = row.kind == OperationRow::Als;
  cfg.ProxMode = row.kind == OperationRow::Prox;
  cfg.ProxIrExternal = row.kind == OperationRow::ProxIrExt;
  if (row.label16) surface_.setText(QStringLiteral("Label16"), QString::fromLatin1(row.label16));
  if (row.raw != OperationRow::Unchanged) {
    const bool shown = row.raw == OperationRow::Shown;
    surface_.setVisible(QStringLiteral("Label36"), shown);
    surface_.setVisible(QStringLiteral("txtADCRaw"), shown);
  }
  if (row.valueUnit) {
    cfg.ValueUnit = QString::fromLatin1(row.valueUnit);
    cfg.RawUnit = QString::fromLatin1(row.rawUnit);
  }

  surface_.setVisible(QStringLiteral("Frame9"), false);
  surface_.setVisible(QStringLiteral("Frame10"), false);
  surface_.setVisible(QStringLiteral("fraINT"), true);
  // The externally calculated measurement has its own frame and start button, so the ordinary
  // details and interrupt frames give way to it. Frame9 is added only outside the compact view.
  if (cfg.ProxIrExternal) {
    surface_.setVisible(QStringLiteral("FrmMeasureDetails"), false);
    surface_.setVisible(QStringLiteral("fraINT"), false);
    surface_.setVisible(QStringLiteral("FrmProxExternal"), true);
    surface_.setVisible(QStringLiteral("cmdProx_IR"), true);
    surface_.setVisible(QStringLiteral("Frame10"), true);
    if (!cfg.CompactView) surface_.setVisible(QStringLiteral("Frame9"), true);
  }
  surface_.setText(QStringLiteral("Frame3"), QString::fromLatin1(row.frame3));

  // Power down needs no scales: register 0 is sent at once and the replay below is skipped.
  // SingleShotMode keeps the true it was given above.
  if (i == 0) {
    showRegisterHex(0);
    cmdWrtReg_Click(0);
    return;
  }

  cfg.SingleShotMode = i <= 4;

  // The two plain proximity rows, which run with IR scheme 1. Row 4, the external variant, takes
  // the scheme 0 branch with the ALS and IR rows.
  const bool proximity = i == 3 || i == 7;
  const QString reserved = arrayName(QStringLiteral("txtRegHex"), 8);
  if (!proximity) {
    surface_.setChecked(irScheme0, true);
    letEventsRun();
    OptIRMode_Click(0);
    surface_.setText(reserved, QStringLiteral("00"));
    cmdWrtReg_Click(8);
  } else {
    surface_.setChecked(irScheme1, true);
    letEventsRun();
    surface_.setText(reserved, QStringLiteral("00"));
    cmdWrtReg_Click(8);
    OptIRMode_Click(1);
  }
  letEventsRun();

  // Depends on the branch above having settled IrScheme. Rows 3 and 7 arrive with scheme 1 and get
  // the flag in register 0's shadow.
  if ((cfg.ProxMode || cfg.ProxIrExternal) && cfg.IrScheme == 1) shadow[0] = regmap::ProxSchemeFlag.with(shadow[0], 1);

  if (cfg.AlsMode) {
    surface_.setChecked(irScheme0, true);
    letEventsRun();
    OptIRMode_Click(0);
    // The table's limit scaled by the clock reference: at 500000 it is unchanged, at 250000 it
    // doubles.
    const double luxFullScale = cfg.LuxRangeTable[cfg.RangeIndex] * 500000.0 / cfg.ClockRef;
    surface_.setText(kTxtScale, PlainText(luxFullScale));
    p_.graph.GraphMin = 0;
  }

  rawAxisFromTopBox();
  showRegisterHex(0);
  surface_.setText(QStringLiteral("Label9"), cfg.SingleShotMode ? QStringLiteral("Delay Command to Sample")
                                                                 : QStringLiteral("Delay Between Samples"));

  // Re-run the selected resolution and range so registers, scales and labels agree.
  for (int k = 0; k < 4; ++k)
    if (surface_.isChecked(arrayName(QStringLiteral("OptITime"), k))) OptITime_Click(k);
  // Range comes after resolution because OptGain_Click shows the ScaleMaxValue and ScaleMinValue
  // that OptITime_Click has just computed.
  for (int k = 0; k < 4; ++k)
    if (surface_.isChecked(arrayName(QStringLiteral("OptGain"), k))) OptGain_Click(k);

  // Sends the new operation even when no resolution or range button is checked and neither loop
  // has written it.
  writeControlThenOperation();
  cmdScale_Click();
}

// Tests the link by writing the GPIO LEDs and reading register 0 back. A detached or absent board
// is reported before any transfer is tried.
void frmLXQ6540::OptMode_Click() {
  const QString option = arrayName(QStringLiteral("OptMode"), 2);
  if (p_.link.UsbDetached) {
    ShowCommFail(surface_);
    surface_.setChecked(option, false);
    if (p_.env.dialogs) p_.env.dialogs->message(QStringLiteral("USB has been disconnected"));
    return;
  }
  if (!p_.link.UsbAttached) {
    ShowNotConnected(p_, surface_);
    return;
  }

  if (!p_.link.UsbLinkReady) UsbOpen(p_);
  frmGPIO& gpio = EnsureGpioForm(p_);
  // Both LED boxes are inverted before the write, so each test sends the opposite of the last
  // state.
  for (int k = 0; k < 2; ++k) {
    const bool ticked = gpio.isChecked(arrayName(QStringLiteral("ChKLedData"), k));
    gpio.setLedBox(k, !ticked);
  }
  gpio.cmdGPIO_Write_Click();
  // This read hides LblCommTest and leaves its result in LastStatusByte, where 1 means success.
  // The verdict is therefore painted, and the label shown again, only afterwards.
  cmdRDReg_Click(0);
  if (p_.tx.LastStatusByte == 1)
    paintCommTest(QColor(0, 128, 0), QApplication::palette().color(QPalette::ButtonText), QStringLiteral("Good"));
  else
    ShowCommFail(surface_);
  const QString label = QStringLiteral("LblCommTest");
  surface_.setVisible(label, true);
  // Unticked again so the option acts like a push button and can be chosen for another test.
  surface_.setChecked(option, false);
  letEventsRun();
  letEventsRun();
}

}  // namespace corvane
