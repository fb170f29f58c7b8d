// Interrupt thresholds, persistence and pin sampling of the sensor panel.
#include <gtest/gtest.h>

#include <QColor>

#include "PanelFixture.h"
#include "core/TextRules.h"
#include "panel/ThresholdFormat.h"

namespace corvane {
namespace {

using test::SimRig;

// Checks the interrupt side of the sensor panel in two layers. The plain tests feed tables of
// values to DecodeThreshold and EncodeThreshold without a panel. The fixture tests then run the
// panel's own handlers and look at the boxes, lamps, messages and commands that reached the
// simulated board. A threshold goes from its entry box through the range check and the encoding
// into registers 4 to 7, and comes back decoded for the current polarity and resolution. The
// command log runs on through a test, so it is cleared before the writes that are to be compared.
struct DecodeCase {
  const char* name;
  std::uint16_t word;
  bool singlePolarity;
  int adcBits;
  std::int32_t shown;
};

// At N bits the low N bits of the word count and the top one of them is the sign: 0xFF9C at 12
// bits is 0xF9C = 3996, and 3996 - 4096 = -100. Two formats differ: single polarity takes the word
// as it is, and 4 bits has no sign, so 0xFF9C leaves its low nibble, 12.
TEST(ThresholdFormat, DecodesByPolarityAndResolution) {
  const DecodeCase cases[] = {
      {"plain word, single polarity", 0x05DC, true, 12, 1500},
      {"single polarity ignores the sign", 0xFF9C, true, 12, 65436},
      {"16 bits negative", 0xFF9C, false, 16, -100},
      {"12 bits negative", 0xFF9C, false, 12, -100},
      {"8 bits negative", 0xFF9C, false, 8, -100},
      {"4 bits never negative", 0xFF9C, false, 4, 12},
      {"4 bits top value", 0x000F, false, 4, 15},
      {"16 bits sign threshold", 0x8000, false, 16, -32768},
      {"16 bits largest positive", 0x7FFF, false, 16, 32767},
      {"12 bits sign threshold", 0x0800, false, 12, -2048},
      {"12 bits largest positive", 0x07FF, false, 12, 2047},
      {"12 bits high nibble masked off", 0xF7FF, false, 12, 2047},
      {"8 bits all ones", 0x00FF, false, 8, -1},
      {"8 bits largest positive", 0x007F, false, 8, 127},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeThreshold(c.word, c.singlePolarity, c.adcBits), c.shown) << c.name;
  }
}

struct EncodeCase {
  double value;
  int adcBits;
  std::uint8_t low, high;
};

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -100.5 gives -100. A negative
// value fills both bytes even at low resolution, so -2 at 4 bits is 0xFFFE and not 0x000E.
TEST(ThresholdFormat, EncodesNonNegativeAsWordAndNegativeAsTwosComplement) {
  const EncodeCase cases[] = {
      {100, 12, 0x64, 0x00},   {1500, 12, 0xDC, 0x05},  {65535, 16, 0xFF, 0xFF},
      {2.5, 12, 0x02, 0x00},   {3.5, 12, 0x04, 0x00},   {0, 4, 0x00, 0x00},
      {-100, 16, 0x9C, 0xFF},  {-100, 12, 0x9C, 0xFF},  {-10, 8, 0xF6, 0xFF},
      {-2, 4, 0xFE, 0xFF},     {-1, 12, 0xFF, 0xFF},    {-2048, 12, 0x00, 0xF8},
      {-100.5, 16, 0x9C, 0xFF}, {-0.4, 16, 0x00, 0x00},
      // Beyond the 16-bit range the high byte still rounds down: -4464 is 0xEE90.
      {-70000, 16, 0x90, 0xEE},
  };
  for (const auto& c : cases) {
    const ThresholdBytes b = EncodeThreshold(c.value, c.adcBits);
    EXPECT_EQ(b.low, c.low) << c.value << " at " << c.adcBits << " bits";
    EXPECT_EQ(b.high, c.high) << c.value << " at " << c.adcBits << " bits";
  }
}

// 4 bits is not in the list because its decoding has no sign: -2 is written as 0xFFFE and would
// read back as 14.
TEST(ThresholdFormat, NegativeLimitsReadBackAsWritten) {
  const std::pair<int, int> limits[] = {{16, -100}, {12, -100}, {8, -10}};
  for (auto [bits, value] : limits) {
    const ThresholdBytes b = EncodeThreshold(value, bits);
    // The high byte becomes an int before the multiplication, so nothing is cut off: 0xFF * 256 +
    // 0x9C = 0xFF9C.
    EXPECT_EQ(DecodeThreshold(static_cast<std::uint16_t>(b.high * 256 + b.low), false, bits), value) << bits;
  }
}

class PanelInterruptsTest : public test::PanelFixture {
 protected:
  // The base fixture has loaded the panel by now; clearing the log keeps the commands of that
  // start-up out of the tests.
  PanelInterruptsTest() { sim().board.clearCommandLog(); }
  SimRig& sim() { return rig().rig; }
  // In the threshold arrays index 0 is the decimal entry and index 1 the hex word beside it.
  QString box(const char* array, int i) { return ui().text(arrayName(QString::fromLatin1(array), i)); }
  void setBox(const char* array, int i, const char* text) {
    ui().setText(arrayName(QString::fromLatin1(array), i), QString::fromLatin1(text));
  }
  // Scheme 0 is single polarity and 1 is signed; resolutions 1, 2 and 3 are 12, 8 and 4 bits. Each
  // button is checked before its handler is called, and the log is cleared last, so a following
  // comparison sees threshold writes alone.
  void setFormat(int scheme, int resolution) {
    ui().setChecked(arrayName(QStringLiteral("OptIRMode"), scheme), true);
    panel().OptIRMode_Click(scheme);
    ui().setChecked(arrayName(QStringLiteral("OptITime"), resolution), true);
    panel().OptITime_Click(resolution);
    sim().board.clearCommandLog();
  }
  std::vector<std::pair<int, int>> writes() { return rig().writes(); }
};

struct ReadCase {
  const char* name;
  bool singlePolarity;
  int adcBits;
  // Low threshold first, then high, each with its low byte first: 0xDC, 0x05 is 0x05DC = 1500.
  std::uint8_t regs[4];  // registers 4..7
  const char *low, *lowHex, *high, *highHex;
};

// The hex boxes show the raw word whatever the format, while the decimal ones are decoded: at 4
// bits 0x0064 keeps the hex text "0064" but reads as 4.
TEST_F(PanelInterruptsTest, ReadShowsBothThresholdsInTheCurrentFormat) {
  const ReadCase cases[] = {
      {"single polarity", true, 12, {0x64, 0x00, 0xDC, 0x05}, "100", "0064", "1500", "05DC"},
      {"12 bits signed", false, 12, {0x64, 0x00, 0x9C, 0xFF}, "100", "0064", "-100", "FF9C"},
      {"8 bits signed", false, 8, {0x64, 0x00, 0x9C, 0xFF}, "100", "0064", "-100", "FF9C"},
      {"16 bits signed", false, 16, {0x64, 0x00, 0x9C, 0xFF}, "100", "0064", "-100", "FF9C"},
      {"4 bits signed", false, 4, {0x64, 0x00, 0x9C, 0xFF}, "4", "0064", "12", "FF9C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 4; ++i) sim().board.setChipRegister(4 + i, c.regs[i]);
    // The format is set in the program state, not through the option buttons, so the read is
    // tested apart from their handlers.
    p().panel.SinglePolarity = c.singlePolarity;
    p().panel.AdcBits = static_cast<std::int16_t>(c.adcBits);
    // Set beforehand so that the check at the end can tell that a completed read clears it.
    p().intr.LimitsReadPending = true;
    panel().cmdReadILimits_Click();
    EXPECT_EQ(box("txtILow", 0), QString::fromLatin1(c.low));
    EXPECT_EQ(box("txtILow", 1), QString::fromLatin1(c.lowHex));
    EXPECT_EQ(box("txtIHigh", 0), QString::fromLatin1(c.high));
    EXPECT_EQ(box("txtIHigh", 1), QString::fromLatin1(c.highHex));
    EXPECT_FALSE(p().intr.LimitsReadPending);
  }
}

// A refused read must leave a trace in LimitsReadPending and touch nothing else: the boxes keep
// the 100 and 1500 they had after loading, and no command goes out.
TEST_F(PanelInterruptsTest, ReadRefusedWhileTheBusIsBusyIsLeftPendingAndShowsNothing) {
  p().tx.BusBusy = true;
  panel().cmdReadILimits_Click();
  EXPECT_TRUE(p().intr.LimitsReadPending);
  EXPECT_EQ(box("txtILow", 0), QStringLiteral("100"));
  EXPECT_EQ(box("txtIHigh", 0), QStringLiteral("1500"));
  EXPECT_TRUE(sim().board.sensorCommands().empty());
}

struct WriteCase {
  const char* name;
  int scheme, resolution;
  const char *low, *high;
  int bytes[4];  // registers 4..7
  const char *lowHex, *highHex;
};

// The path back from entry to registers. The hex boxes and the register table must follow what was
// sent, so "-10" at 8 bits shows FFF6 as a word and F6, FF in the table.
TEST_F(PanelInterruptsTest, WriteEncodesBothThresholdsForTheResolution) {
  const WriteCase cases[] = {
      {"single polarity 12 bits", 0, 1, "100", "1500", {0x64, 0x00, 0xDC, 0x05}, "0064", "05DC"},
      {"signed 12 bits", 1, 1, "-100", "1500", {0x9C, 0xFF, 0xDC, 0x05}, "FF9C", "05DC"},
      {"signed 8 bits", 1, 2, "-10", "100", {0xF6, 0xFF, 0x64, 0x00}, "FFF6", "0064"},
      {"signed 4 bits", 1, 3, "-2", "7", {0xFE, 0xFF, 0x07, 0x00}, "FFFE", "0007"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setFormat(c.scheme, c.resolution);
    setBox("txtILow", 0, c.low);
    setBox("txtIHigh", 0, c.high);
    panel().cmdWrtILimits_Click();
    const std::vector<std::pair<int, int>> expected = {
        {4, c.bytes[0]}, {5, c.bytes[1]}, {6, c.bytes[2]}, {7, c.bytes[3]}};
    // Comparing the whole list also fixes the order, registers 4 to 7, and fails on any additional
    // register write.
    EXPECT_EQ(writes(), expected);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(box("txtRegHex", 4 + i), Hex2(c.bytes[i]));
    EXPECT_EQ(box("txtILow", 1), QString::fromLatin1(c.lowHex));
    EXPECT_EQ(box("txtIHigh", 1), QString::fromLatin1(c.highHex));
    EXPECT_EQ(box("txtILow", 0), QString::fromLatin1(c.low));  // the entry stays as typed
    EXPECT_TRUE(sim().dialogs.messages.isEmpty());
  }
}

// The messages are listed in the order they must appear; an empty command log is expected for each
// row.
struct RangeCase {
  const char* name;
  int scheme;
  const char *low, *high;
  QStringList messages;
};

// The high limit is checked even when the low one has failed, so the last row gives two messages.
// One bad limit stops both: in the first row the valid 1500 is not written either.
TEST_F(PanelInterruptsTest, WriteOutOfRangeTellsLowFirstAndWritesNothing) {
  const RangeCase cases[] = {
      {"low above the maximum", 0, "5000", "1500",
       {QStringLiteral("Low Limit must be within  0 Min and  4095 Max. Re-enter Low Limit")}},
      {"only the high limit above the maximum", 0, "100", "4096",
       {QStringLiteral("High Limit must be within  0 Min and  4095 Max. Re-enter High Limt")}},
      {"both outside the signed range", 1, "-200", "3000",
       {QStringLiteral("Low Limit must be within -100 Min and  2048 Max. Re-enter Low Limit"),
        QStringLiteral("High Limit must be within -100 Min and  2048 Max. Re-enter High Limt")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setFormat(c.scheme, 1);
    // setFormat clears the command log but not the messages, so those of the previous row are
    // dropped here.
    sim().dialogs.messages.clear();
    setBox("txtILow", 0, c.low);
    setBox("txtIHigh", 0, c.high);
    panel().cmdWrtILimits_Click();
    EXPECT_EQ(sim().dialogs.messages, c.messages);
    EXPECT_TRUE(sim().board.sensorCommands().empty());
    EXPECT_EQ(box("txtILow", 0), QString::fromLatin1(c.low));
  }
}

// Writing A0 by hand first gives register 0 upper bits that the persistence choice has to keep:
// 0xA0 with choice 2 becomes 0xA2.
TEST_F(PanelInterruptsTest, PersistenceRewritesControlThenSetsItsBitsInRegisterZero) {
  setBox("txtRegHex", 0, "A0");
  panel().cmdWrtReg_Click(0);
  // Taken from the program's shadow before the click, so the test asks for register 1 to be sent
  // again unchanged, without fixing its value.
  const int control = p().tx.RegWriteShadow[1];
  sim().board.clearCommandLog();
  panel().optINTP_Click(2);
  const std::vector<std::pair<int, int>> expected = {{1, control}, {0, 0xA2}};
  EXPECT_EQ(writes(), expected);
  EXPECT_EQ(box("txtRegHex", 0), QStringLiteral("A2"));

  // A new persistence replaces the old one; the operation bits stay.
  sim().board.clearCommandLog();
  // Adding the new bits to the old ones would give 0xA3 here, so 0xA1 shows that the previous
  // choice was removed first.
  panel().optINTP_Click(1);
  EXPECT_EQ(rig().lastWrite(0), 0xA1);
  panel().optINTP_Click(0);
  EXPECT_EQ(rig().lastWrite(0), 0xA0);
}

// Each refused row moves one limit a single step past its end, which is why exactly one message is
// expected.
TEST_F(PanelInterruptsTest, SignedLimitsAreCheckedAtTheEdgesOfTheirRange) {
  // Two's complement: 8 bits from -10 to 128, 4 bits from -2 to 8, both ends allowed.
  const struct {
    int resolution;
    const char *low, *high;
    bool written;
  } cases[] = {
      {2, "-10", "128", true}, {2, "-11", "128", false}, {2, "-10", "129", false},
      {3, "-2", "8", true},    {3, "-2", "9", false},    {3, "-3", "8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.resolution) + " " + c.low + " " + c.high);
    setFormat(1, c.resolution);
    sim().dialogs.messages.clear();
    setBox("txtILow", 0, c.low);
    setBox("txtIHigh", 0, c.high);
    panel().cmdWrtILimits_Click();
    EXPECT_EQ(sim().board.sensorCommands().empty(), !c.written);
    EXPECT_EQ(sim().dialogs.messages.size(), c.written ? 0 : 1) << sim().dialogs.messages.join("/").toStdString();
  }
}

// The pin lamp follows the line, while the activity lamp changes colour with each sample, so a
// repeated sample can be seen even if the pin stays the same.
TEST_F(PanelInterruptsTest, PinSampledWhileLowBeepsOncePerActivation) {
  const Colours& c = p().colours;
  const QString pin = QStringLiteral("ShpINTexternal");
  const QString activity = arrayName(QStringLiteral("ShpIndrd"), 9);

  panel().cmdSampleInterrupt_Click();
  EXPECT_EQ(ui().lampColour(pin), c.ClrOff);
  EXPECT_EQ(ui().lampColour(activity), c.ClrOk);
  EXPECT_FALSE(p().intr.ExtIntActive);

  // A window of 0..0 puts every light reading outside it.
  setBox("txtILow", 0, "0");
  setBox("txtIHigh", 0, "0");
  panel().cmdWrtILimits_Click();
  ui().setChecked(QStringLiteral("OptMeasure_5"), true);
  panel().OptMeasure_Click(5);
  // The simulated conversion needs time on the fake clock before the line can go low; the window
  // has to be written and the measurement started before this.
  sim().clock.advance(1000);
  ASSERT_TRUE(sim().board.interruptLineLow());

  // The sample taken with the line high left ClrOk, so the alternation goes on with ClrAlt.
  const int expectedActivity[] = {c.ClrAlt, c.ClrOk, c.ClrAlt};
  for (int k = 0; k < 3; ++k) {
    panel().cmdSampleInterrupt_Click();
    EXPECT_EQ(ui().lampColour(pin), c.ClrFail) << k;
    EXPECT_EQ(ui().lampColour(activity), expectedActivity[k]) << k;
  }
  // Counted from the start of the test: the sample with the line high gave no beep, the first low
  // one gave one, and the two after it added none.
  EXPECT_EQ(sim().dialogs.beeps, 1);
  EXPECT_TRUE(p().intr.ExtIntActive);
}

}  // namespace
}  // namespace corvane
