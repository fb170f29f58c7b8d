// Option groups of the sensor panel against the simulated board: operation, range,
// resolution, IR scheme, graph scale, IR drive, the external LED and "Test Comm".
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "PanelFixture.h"
#include "core/TextRules.h"

namespace corvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Drives the option groups of the sensor panel on a simulated board and compares what reaches the
// registers with what the panel then shows. A typical case reloads the panel when it needs a known
// state, makes its setup choices, clears the board's command log, triggers one option and then
// checks the recorded writes, the panel state and the control texts. The log is cleared after the
// setup, because setup choices send writes of their own. Expected values stand in tables whose
// rows run under SCOPED_TRACE, so a failure names its row.
class PanelOptionsTest : public PanelFixture {
 protected:
  SimRig& sim() { return rig().rig; }
  void reload() { PanelFixture::reload(QStringLiteral("LXQ6540")); }
  // Ticks button k first and then calls the click handler, so the handler finds the buttons as a
  // user's click would leave them. The four arrays compared here are the ones whose handler gets
  // called; a further option group needs its own line, or choosing it does no more than tick the
  // button.
  void choose(const char* array, int k) {
    ui().setChecked(arrayName(QString::fromLatin1(array), k), true);
    const QString name = QString::fromLatin1(array);
    if (name == QLatin1String("OptITime")) panel().OptITime_Click(k);
    if (name == QLatin1String("OptGain")) panel().OptGain_Click(k);
    if (name == QLatin1String("OptMeasure")) panel().OptMeasure_Click(k);
    if (name == QLatin1String("OptIRMode")) panel().OptIRMode_Click(k);
  }
  // Pairs of register and value in sending order since the log was last cleared, so tests can
  // check the order as well as the content.
  std::vector<std::pair<int, int>> writes() { return rig().writes(); }
  // std::nullopt stands for a register not written since the log was cleared, which is different
  // from a written 0x00.
  std::optional<int> lastWrite(int reg) { return rig().lastWrite(reg); }
  QString text(const char* name) { return ui().text(QString::fromLatin1(name)); }
  QString limitCaption(int k) { return ui().text(arrayName(QStringLiteral("lblIlimitsformat"), k)); }
};

// Register 1 must still carry the resolution and range chosen before the operation: resolution 1
// and range 1 under scheme 1 give 0x80 + 0x40 + 0x04 + 0x01 = 0xC5, where 0x40 is there from the
// start. Register 0 holds the operation in bits 7:5, so 5 becomes 0xA0; the proximity operations 3
// and 7 add bit 0, so 7 becomes 0xE1.
struct OperationCase {
  const char* name;
  int before;  // operation chosen first, -1 for none
  int resolution, range, operation;
  int reg0, reg1;
  // The two scales have separate columns because they can differ: ALS at range 16000 and 16 bits
  // shows 16000 in txtScale but 65535 in txtScale2.
  const char *scale, *scale2, *scaleMin, *scaleMin2;
  const char *polarity, *bits, *max, *min;
  bool singleShot;
  const char* label9;  // nullptr: left as it was
  const char* frame3;
};

TEST_F(PanelOptionsTest, OperationBringsRegistersScalesAndLabelsIntoAgreement) {
  const OperationCase cases[] = {
      {"ALS Cont. 16000 at 16 bits", -1, 0, 2, 5, 0xA0, 0x42, "16000", "65535", "0", "0", "Single Polarity",
       "16 Bits", "65535 Max", "0 Min", false, "Delay Between Samples", "ALS Continuous"},
      {"Prox. Cont at 12 bits", -1, 1, 1, 7, 0xE1, 0xC5, "2048", "2048", "-100", "-100", "2s Complement", "12 Bits",
       "2048 Max", "-100 Min", false, "Delay Between Samples", "Prox Continuous"},
      {"Power Down after Prox. Cont", 7, 1, 1, 0, 0x00, 0x45, "4095", "4095", "0000", "0", "Single Polarity",
       "12 Bits", "2048 Max", "-100 Min", true, nullptr, "No Measurement:Power Down"},
      {"IR Once at 4 bits", -1, 3, 0, 2, 0x40, 0x4C, "15", "15", "0", "0", "Single Polarity", "4 Bits", "15 Max",
       "0 Min", true, "Delay Command to Sample", "Read IR Once"},
      {"Prox. Once at 16 bits, 64000", -1, 0, 3, 3, 0x61, 0xC3, "32768", "32768", "-100", "-100", "2s Complement",
       "16 Bits", "32768 Max", "-100 Min", true, "Delay Command to Sample", "Read Prox. Once"},
      {"ALS Once 1000 at 12 bits", -1, 1, 0, 1, 0x20, 0x44, "1000", "4095", "0", "0", "Single Polarity", "12 Bits",
       "4095 Max", "0 Min", true, "Delay Command to Sample", "Read ALS Once "},
      {"Prox-IR External stays on scheme 0", -1, 1, 1, 4, 0x60, 0x45, "4095", "4095", "0", "0", "Single Polarity",
       "12 Bits", "4095 Max", "0 Min", true, "Delay Command to Sample", "Read Prox-IR Dual Mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives each row a fresh panel, so no register bit, label or mode carries over from the
    // operation before it.
    reload();
    choose("OptITime", c.resolution);
    choose("OptGain", c.range);
    if (c.before >= 0) choose("OptMeasure", c.before);
    // Read after the setup, because power down must leave Label9 as the previous operation set it.
    const QString label9Before = text("Label9");
    // Drops the writes of the setup choices, so lastWrite and the order check below see this
    // operation alone.
    sim().board.clearCommandLog();

    choose("OptMeasure", c.operation);

    EXPECT_EQ(lastWrite(0), c.reg0);
    EXPECT_EQ(lastWrite(1), c.reg1);
    const auto w = writes();
    // Power down is the one operation in the table that must leave register 8 untouched.
    if (c.operation == 0) {
      EXPECT_EQ(lastWrite(8), std::nullopt);
    } else {
      // Register 8 is cleared before the chip first sees the new operation.
      const auto reserved = std::find(w.begin(), w.end(), std::pair<int, int>{8, 0});
      // If this write were missing, the iterator would be the end and the comparison below could
      // still pass; the lastWrite(0) check above covers that case.
      const auto operation = std::find(w.begin(), w.end(), std::pair<int, int>{0, c.reg0});
      EXPECT_NE(reserved, w.end());
      EXPECT_LT(reserved - w.begin(), operation - w.begin());
    }
    EXPECT_EQ(text("txtRegHex_0"), Hex2(c.reg0));
    EXPECT_EQ(text("txtScale"), QString::fromLatin1(c.scale));
    EXPECT_EQ(text("txtScale2"), QString::fromLatin1(c.scale2));
    EXPECT_EQ(text("txtScaleMin"), QString::fromLatin1(c.scaleMin));
    EXPECT_EQ(text("txtScaleMin2"), QString::fromLatin1(c.scaleMin2));
    EXPECT_EQ(limitCaption(0), QString::fromLatin1(c.polarity));
    EXPECT_EQ(limitCaption(1), QString::fromLatin1(c.bits));
    EXPECT_EQ(limitCaption(2), QString::fromLatin1(c.max));
    EXPECT_EQ(limitCaption(3), QString::fromLatin1(c.min));
    EXPECT_EQ(p().panel.SingleShotMode, c.singleShot);
    EXPECT_EQ(text("Label9"), c.label9 ? QString::fromLatin1(c.label9) : label9Before);
    EXPECT_EQ(text("Frame3"), QString::fromLatin1(c.frame3));
  }
}

// The writes of registers 1 and 8 an operation choice sends, up to the first register-1
// write after register 8: "S0"/"S1" is register 1 with the IR scheme bit clear/set.
TEST_F(PanelOptionsTest, OperationClearsRegisterEightAroundTheSchemeWriteInItsOrder) {
  const struct {
    int operation;
    const char* order;
  } cases[] = {
      {1, "S0 S0 R8=00 S0"},  // ALS Once: scheme 0 is written, then register 8
      {2, "S0 S0 R8=00 S0"},  // IR Once
      {3, "S0 R8=00 S1"},     // Prox. Once: register 8 is cleared before the scheme-1 write
      {7, "S0 R8=00 S1"},     // Prox. Cont
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    reload();
    sim().board.clearCommandLog();
    choose("OptMeasure", c.operation);
    QStringList order;
    bool afterEight = false;
    // Stopping at the first register-1 write behind register 8 keeps later rewrites out of the
    // comparison. For operation 3 the loop collects S0, R8=00 and S1, then breaks. Without a
    // register 8 write it runs through the whole log, and the missing R8 entry fails the
    // comparison.
    for (auto [reg, value] : writes()) {
      if (reg == 8) {
        order << QStringLiteral("R8=") + Hex2(value);
        afterEight = true;
      } else if (reg == 1) {
        order << ((value & 0x80) ? QStringLiteral("S1") : QStringLiteral("S0"));
        if (afterEight) break;
      }
    }
    EXPECT_EQ(order.join(QLatin1Char(' ')), QString::fromLatin1(c.order));
  }
}

// 0x14 is 0001 0100: its operation bits 7:5 are already zero and its set bits lie within 4:1,
// which an operation keeps. Power down must therefore send 0x14 and not a plain 0x00.
TEST_F(PanelOptionsTest, PowerDownWritesBackBitsTypedIntoRegisterZero) {
  ui().setText(QStringLiteral("txtRegHex_0"), QStringLiteral("14"));
  panel().cmdWrtReg_Click(0);
  sim().board.clearCommandLog();
  choose("OptMeasure", 0);
  EXPECT_EQ(lastWrite(0), 0x14);
  EXPECT_EQ(lastWrite(8), std::nullopt);
}

TEST_F(PanelOptionsTest, ProxIrExternalSwapsTheInterruptFrameForItsOptions) {
  choose("OptMeasure", 4);
  EXPECT_TRUE(p().panel.ProxIrExternal);
  EXPECT_FALSE(ui().isVisible(QStringLiteral("fraINT")));
  EXPECT_FALSE(ui().isVisible(QStringLiteral("FrmMeasureDetails")));
  EXPECT_TRUE(ui().isVisible(QStringLiteral("FrmProxExternal")));
  EXPECT_TRUE(ui().isVisible(QStringLiteral("cmdProx_IR")));
  EXPECT_EQ(p().panel.ValueUnit, QStringLiteral("Prox-IR"));
  // There is no reload before this second choice, because it has to undo the frame swap that
  // operation 4 made.
  choose("OptMeasure", 6);
  EXPECT_TRUE(ui().isVisible(QStringLiteral("fraINT")));
  EXPECT_FALSE(ui().isVisible(QStringLiteral("FrmProxExternal")));
  EXPECT_FALSE(ui().isVisible(QStringLiteral("cmdProx_IR")));
  EXPECT_EQ(p().panel.RawUnit, QStringLiteral("IR Cnt"));
}

struct ResolutionCase {
  int k;
  // These columns do not follow from one another: at 12 bits full scale, mask and caption all say
  // 4095, while at 4 bits they are 16, 0x000F and 15 Max.
  int bits, fullScale, codeMask;
  const char *caption, *max, *interval;
};

TEST_F(PanelOptionsTest, ResolutionSetsWidthLimitsAndIntervals) {
  const ResolutionCase cases[] = {
      {0, 16, 65535, 0xFFFF, "16 Bits", "65535 Max", "118"},
      {1, 12, 4095, 0x0FFF, "12 Bits", "4095 Max", "8"},
      {2, 8, 255, 0x00FF, "8 Bits", "255 Max", "0"},
      {3, 4, 16, 0x000F, "4 Bits", "15 Max", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    // The rows share one panel without a reload, so the expected byte starts from what the
    // previous row left. 0xF3 clears bits 3:2 and k << 2 fills them: 0x48, left by k = 2, becomes
    // 0x40 | 0x0C = 0x4C for k = 3.
    const int reg1 = p().tx.RegWriteShadow[1];
    sim().board.clearCommandLog();
    choose("OptITime", c.k);
    EXPECT_EQ(p().panel.AdcBits, c.bits);
    EXPECT_EQ(p().panel.AdcFullScale, c.fullScale);
    EXPECT_EQ(p().panel.AdcCodeMask, c.codeMask);
    EXPECT_EQ(limitCaption(1), QString::fromLatin1(c.caption));
    EXPECT_EQ(limitCaption(2), QString::fromLatin1(c.max));
    EXPECT_EQ(limitCaption(3), QStringLiteral("0 Min"));
    EXPECT_EQ(text("txtInterval"), QString::fromLatin1(c.interval));
    EXPECT_EQ(text("txtSampling_Delay"), QString::fromLatin1(c.interval));
    EXPECT_EQ(text("txtScale2"), PlainText(c.fullScale));
    const auto w = writes();
    // An ASSERT, since the indexing below would run past the end of a shorter list.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], std::make_pair(1, (reg1 & 0xF3) | (c.k << 2)));
    EXPECT_EQ(w[1].first, 0);
  }
}

TEST_F(PanelOptionsTest, SchemeOneHalvesTheScaleWhileTheLimitCaptionWaitsForAResolution) {
  choose("OptITime", 0);
  sim().board.clearCommandLog();
  choose("OptIRMode", 1);
  // 65535 halved and cut to a whole number is 32767. The lower end and the polarity caption change
  // with the same click.
  EXPECT_EQ(text("txtScale"), QStringLiteral("32767"));
  EXPECT_EQ(text("txtScale2"), QStringLiteral("32767"));
  EXPECT_EQ(text("txtScaleMin"), QStringLiteral("-100"));
  EXPECT_EQ(limitCaption(0), QStringLiteral("2s Complement"));
  // Still the caption of the 16-bit choice above. Choosing the resolution again below brings it to
  // 32768 Max, one more than the scale text.
  EXPECT_EQ(limitCaption(2), QStringLiteral("65535 Max"));
  EXPECT_FALSE(p().panel.SinglePolarity);
  ASSERT_EQ(writes().size(), 1u);
  EXPECT_EQ(writes()[0].first, 1);
  // Bit 7 is compared alone, so the check does not depend on the range, resolution and drive bits
  // sent with it.
  EXPECT_EQ(writes()[0].second & 0x80, 0x80);

  choose("OptITime", 0);
  EXPECT_EQ(limitCaption(2), QStringLiteral("32768 Max"));
  EXPECT_EQ(limitCaption(3), QStringLiteral("-100 Min"));
}

// graphMax is the typed upper scale plus 1, and graphSpan is graphMax - graphMin: 25000 and -25000
// give 25001 + 25000 = 50001. valueStep is a tenth of the span rounded to a whole number: 4096 /
// 10 = 409.6 gives 410, and 50001 / 10 gives 5000.
struct ScaleCase {
  const char *scale2, *scale, *scaleMin;
  bool als;
  int graphMax, graphMin, graphSpan;
  int valueBottom, valueStep, rawStep;
};

TEST_F(PanelOptionsTest, ManualRescaleComputesTheScaleAndBothLabelColumns) {
  const ScaleCase cases[] = {
      {"4095", "4095", "0", false, 4096, 0, 4096, 0, 410, 410},
      {"65535", "25000", "-25000", false, 25001, -25000, 50001, -25000, 5000, 5000},
      {"65535", "16000", "0", true, 16001, 0, 16001, 0, 1600, 6554},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    // Set directly, because an operation choice would also bring its own scale texts.
    p().panel.AlsMode = c.als;
    ui().setText(QStringLiteral("txtScale2"), QString::fromLatin1(c.scale2));
    ui().setText(QStringLiteral("txtScale"), QString::fromLatin1(c.scale));
    ui().setText(QStringLiteral("txtScaleMin"), QString::fromLatin1(c.scaleMin));
    panel().cmdScale_Click();
    const GraphState& g = p().graph;
    EXPECT_EQ(g.GraphMax, c.graphMax);
    EXPECT_EQ(g.GraphMin, c.graphMin);
    EXPECT_EQ(g.GraphSpan, c.graphSpan);
    // Eleven labels bound ten steps. As the step is rounded, the top label need not match the
    // maximum: 10 * 410 = 4100 against a GraphMax of 4096.
    for (int i = 0; i <= 10; ++i) {
      EXPECT_EQ(g.ValueAxisLabels[i], PlainText(c.valueBottom + i * c.valueStep)) << i;
      // In ALS mode the raw column starts at 0 and has its own step, 6554 beside a value step of
      // 1600. Otherwise both columns carry the same numbers and rawStep is not consulted.
      const int raw = c.als ? i * c.rawStep : c.valueBottom + i * c.valueStep;
      EXPECT_EQ(g.RawAxisLabels[i], PlainText(raw)) << i;
    }
  }
}

// Each row starts from 0x44 in register 1. DC clears bit 6, which gives 0x04. The current sits in
// bits 5:4 as 3 - index: 100mA at index 0 gives 0x44 | 0x30 = 0x74, and 12.5mA at index 3 leaves
// 0x44.
struct DriveCase {
  const char* name;
  bool frequency;  // OptMFreq, else OptPSrc
  int index;
  int reg1;
};

TEST_F(PanelOptionsTest, IrDriveOptionsWriteControlThenOperation) {
  const DriveCase cases[] = {
      {"DC", true, 0, 0x04},
      {"327.7", true, 3, 0x44},
      {"100mA", false, 0, 0x74},
      {"50mA", false, 1, 0x64},
      {"25mA", false, 2, 0x54},
      {"12.5mA", false, 3, 0x44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The table states whole bytes, so each row needs the register back at its starting value.
    reload();
    sim().board.clearCommandLog();
    if (c.frequency)
      panel().OptMFreq_Click(c.index);
    else
      panel().OptPSrc_Click(c.index);
    const auto w = writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0], std::make_pair(1, c.reg1));
    // Register 0 follows the control byte; it is 0x00 because no operation was chosen since the
    // reload.
    EXPECT_EQ(w[1], std::make_pair(0, 0x00));
    EXPECT_EQ(text("txtRegHex_1"), Hex2(c.reg1));
  }
}

TEST_F(PanelOptionsTest, IrSampleChoiceClearsTheResultLabelsWithoutWriting) {
  // Seeded with a number, so the dashes expected below must come from the click.
  for (int k = 0; k < 3; ++k) ui().setText(arrayName(QStringLiteral("lblIR1"), k), QStringLiteral("123"));
  sim().board.clearCommandLog();
  ui().setChecked(QStringLiteral("OptProxE_1"), true);
  panel().OptProxE_Click();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(ui().text(arrayName(QStringLiteral("lblIR1"), k)), QStringLiteral("------"));
  // An empty list rules out a sensor read as well as a write.
  EXPECT_TRUE(sim().board.sensorCommands().empty());
}

TEST_F(PanelOptionsTest, ExternalLedOwnsPortB) {
  p().gpio.GpioShadow[0] = 0x81;  // another port B enable, replaced by the LED action
  sim().board.clearCommandLog();
  ui().setChecked(QStringLiteral("ChKLed"), true);
  panel().ChKLed_Click();
  ui().setChecked(QStringLiteral("ChKLed"), false);
  panel().ChKLed_Click();
  const auto gpio = sim().board.gpioCommands();
  ASSERT_EQ(gpio.size(), 2u);
  // The first byte follows the tick while the third stays 0x40 for both clicks. The seeded 0x81
  // appears in neither command; merged with 0x40 it would have given 0xC1.
  EXPECT_EQ(gpio[0], (Bytes{0x40, 0x00, 0x40, 0x00}));
  EXPECT_EQ(gpio[1], (Bytes{0x00, 0x00, 0x40, 0x00}));
}

TEST_F(PanelOptionsTest, TestCommTogglesBothBoardLedsAndShowsGood) {
  // The form has to exist because its two boxes are checked below. Creating it before the log is
  // cleared keeps anything it may send out of the count.
  frmGPIO& gpio = EnsureGpioForm(p());
  sim().board.clearCommandLog();
  for (int click = 1; click <= 2; ++click) {
    SCOPED_TRACE(click);
    ui().setChecked(QStringLiteral("OptMode_2"), true);
    panel().OptMode_Click();
    // Click 1 unticks both boxes and click 2 ticks them again. The log is not cleared in between,
    // so its size equals the click number.
    const bool ticked = click % 2 == 0;  // both boxes start ticked
    EXPECT_EQ(gpio.isChecked(QStringLiteral("ChKLedData_0")), ticked);
    EXPECT_EQ(gpio.isChecked(QStringLiteral("ChKLedData_1")), ticked);
    const auto sent = sim().board.gpioCommands();
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(click));
    // Bits 0 and 1 of the second byte follow the two boxes; the mask leaves its other bits out of
    // the check.
    EXPECT_EQ(sent.back()[1] & 0x03, ticked ? 0x03 : 0x00);
    EXPECT_EQ(text("LblCommTest"), QStringLiteral("Good"));
    EXPECT_TRUE(ui().isVisible(QStringLiteral("LblCommTest")));
    EXPECT_EQ(ui().backColour(QStringLiteral("LblCommTest")), QColor(0, 128, 0));
    EXPECT_FALSE(ui().isChecked(QStringLiteral("OptMode_2")));
  }
  EXPECT_TRUE(sim().dialogs.messages.isEmpty());
}

struct CommFailCase {
  const char* name;
  enum { Unplugged, NeverAttached, ChipSilent } state;
  QStringList messages;
  // Tells how far the click gets: with a silent chip the board still takes the LED command, while
  // without a board nothing is sent.
  bool ledsToggled;
};

TEST_F(PanelOptionsTest, TestCommShowsFailForEachWayTheLinkCanFail) {
  const CommFailCase cases[] = {
      {"unplugged", CommFailCase::Unplugged, {QStringLiteral("USB has been disconnected")}, false},
      {"no board seen", CommFailCase::NeverAttached, {QStringLiteral("USB is not Connected")}, false},
      {"board without an answering chip", CommFailCase::ChipSilent, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Also brings back the board that the earlier rows unplugged, which the last row needs for its
    // LED command.
    reload();
    if (c.state == CommFailCase::ChipSilent) {
      sim().board.setChipPresent(false);
    } else {
      sim().usb.unplug();
      sim().settle();
      // Both rows without a board start from the same unplug; this flag decides which of the two
      // messages appears.
      if (c.state == CommFailCase::NeverAttached) p().link.UsbDetached = false;
    }
    // Drops whatever the unplugging itself reported, so the list compared below belongs to the
    // click.
    sim().dialogs.messages.clear();
    sim().board.clearCommandLog();
    ui().setChecked(QStringLiteral("OptMode_2"), true);
    panel().OptMode_Click();
    EXPECT_EQ(sim().dialogs.messages, c.messages);
    EXPECT_EQ(text("LblCommTest"), QStringLiteral("Fail"));
    EXPECT_EQ(ui().backColour(QStringLiteral("LblCommTest")), QColor(255, 0, 0));
    EXPECT_EQ(ui().foreColour(QStringLiteral("LblCommTest")), QColor(255, 255, 255));
    EXPECT_TRUE(ui().isVisible(QStringLiteral("LblCommTest")));
    EXPECT_FALSE(ui().isChecked(QStringLiteral("OptMode_2")));
    EXPECT_EQ(sim().board.gpioCommands().size(), c.ledsToggled ? 1u : 0u);
  }
}

// Each option rewrites its own field of the register and keeps every other bit as it
// was, whatever the register held before: the byte written is the old value with the
// field's bits replaced.
TEST_F(PanelOptionsTest, OptionsReplaceOnlyTheirFieldOfWhatTheRegisterHeld) {
  struct Case {
    const char* name;
    int reg;
    void (frmLXQ6540::*handler)(int);
    int index;
    int keep, set;  // written = (before & keep) | set
  };
  const Case cases[] = {
      {"range 1000", 1, &frmLXQ6540::OptGain_Click, 0, 0xFC, 0x00},
      {"range 64000", 1, &frmLXQ6540::OptGain_Click, 3, 0xFC, 0x03},
      {"range 16000", 1, &frmLXQ6540::OptGain_Click, 2, 0xFC, 0x02},
      {"16 bits", 1, &frmLXQ6540::OptITime_Click, 0, 0xF3, 0x00},
      {"12 bits", 1, &frmLXQ6540::OptITime_Click, 1, 0xF3, 0x04},
      {"4 bits", 1, &frmLXQ6540::OptITime_Click, 3, 0xF3, 0x0C},
      {"scheme 0", 1, &frmLXQ6540::OptIRMode_Click, 0, 0x7F, 0x00},
      {"scheme 1", 1, &frmLXQ6540::OptIRMode_Click, 1, 0x7F, 0x80},
      {"DC", 1, &frmLXQ6540::OptMFreq_Click, 0, 0xBF, 0x00},
      {"327.7", 1, &frmLXQ6540::OptMFreq_Click, 3, 0xBF, 0x40},
      {"100mA", 1, &frmLXQ6540::OptPSrc_Click, 0, 0xCF, 0x30},
      {"50mA", 1, &frmLXQ6540::OptPSrc_Click, 1, 0xCF, 0x20},
      {"25mA", 1, &frmLXQ6540::OptPSrc_Click, 2, 0xCF, 0x10},
      {"12.5mA", 1, &frmLXQ6540::OptPSrc_Click, 3, 0xCF, 0x00},
      {"persistence 1", 0, &frmLXQ6540::optINTP_Click, 0, 0xFC, 0x00},
      {"persistence 8", 0, &frmLXQ6540::optINTP_Click, 2, 0xFC, 0x02},
      {"persistence 16", 0, &frmLXQ6540::optINTP_Click, 3, 0xFC, 0x03},
      // An operation keeps bits 4:1; bit 0 is set for proximity, which runs under scheme 1.
      {"power down", 0, &frmLXQ6540::OptMeasure_Click, 0, 0x1E, 0x00},
      {"ALS once", 0, &frmLXQ6540::OptMeasure_Click, 1, 0x1E, 0x20},
      {"IR once", 0, &frmLXQ6540::OptMeasure_Click, 2, 0x1E, 0x40},
      {"prox once", 0, &frmLXQ6540::OptMeasure_Click, 3, 0x1E, 0x61},
      {"prox-IR dual", 0, &frmLXQ6540::OptMeasure_Click, 4, 0x1E, 0x60},
      {"ALS continuous", 0, &frmLXQ6540::OptMeasure_Click, 5, 0x1E, 0xA0},
      {"IR continuous", 0, &frmLXQ6540::OptMeasure_Click, 6, 0x1E, 0xC0},
      {"prox continuous", 0, &frmLXQ6540::OptMeasure_Click, 7, 0x1E, 0xE1},
  };
  for (const auto& c : cases) {
    // Together the patterns show every bit both set and clear, so a lost bit and a wrongly forced
    // one are both noticed. Range 64000 over 0xA5 gives 0xA4 | 0x03 = 0xA7; prox once over 0xFF
    // gives 0x1E | 0x61 = 0x7F.
    for (const int before : {0x00, 0xFF, 0xA5, 0x5A}) {
      SCOPED_TRACE(std::string(c.name) + " over " + Hex2(before).toStdString());
      // The old value goes into the working copy and not into the chip, because the handlers build
      // the new byte from that copy.
      p().tx.RegWriteShadow[static_cast<std::size_t>(c.reg)] = static_cast<std::uint8_t>(before);
      sim().board.clearCommandLog();
      (panel().*c.handler)(c.index);
      // The last write counts, since one click can write a register several times, as operations
      // do with register 1.
      EXPECT_EQ(lastWrite(c.reg), (before & c.keep) | c.set);
    }
  }
}

}  // namespace
}  // namespace corvane::test
