// The proximity-infrared measurement against the simulated chip, with a board whose
// infrared level steps between conversions so before and after differ.
#include <gtest/gtest.h>

#include <deque>
#include <optional>

#include "boardlink/Link.h"
#include "core/TextRules.h"
#include "core/Clock.h"
#include "measure/SingleReadings.h"
#include "sim/SimBoard.h"
#include "sim/SimulatedUsbLibrary.h"
#include "support/FakeSurface.h"
#include "support/TestServices.h"

namespace corvane::test {
namespace {

// Passes everything to the simulated board; before each "IR once" command reaches the
// chip, the scene's infrared level becomes the next one queued (a count at 12 bits).
// With `proxCount` set, the reading after a "proximity once" command is that count.
class SteppedInfrared : public sim::BoardFirmware {
 public:
  explicit SteppedInfrared(sim::SimBoard& board) : board_(board) {}
  void commandReceived(std::uint8_t endpoint, const std::uint8_t* data, std::size_t length) override {
    // A register write is four bytes: 0, the chip's write address, the register number, the value.
    // Only a write to register 0 counts here, and bits 7..5 of its value choose the operation:
    // 0x46 >> 5 is 2 (infrared once), 0x66 >> 5 is 3 (proximity once).
    const bool conversion = endpoint == 2 && length == 4 && data[0] == 0 && data[2] == 0;
    // Read requests do not match the pattern above, so the flag survives them and still holds when
    // the reply to the conversion is fetched.
    if (conversion) proxRead_ = (data[3] >> 5) == 3;
    const bool irOnce = conversion && (data[3] >> 5) == 2;
    // Once the queue is empty the scene keeps its last infrared level, so a test queues one count
    // for each infrared conversion it expects.
    if (irOnce && !irCounts.empty()) {
      sim::SimScene scene = board_.scene();
      // The half puts the level in the middle of the count's step: 1001 becomes 1001.5 / 4096,
      // which a truncating 12-bit conversion turns back into 1001 whatever the rounding of the
      // division.
      scene.infrared = (irCounts.front() + 0.5) / 4096.0;
      irCounts.pop_front();
      board_.setScene(scene);
    }
    board_.commandReceived(endpoint, data, length);
  }
  std::optional<std::size_t> replyRequested(std::uint8_t endpoint, std::uint8_t* out, std::size_t length) override {
    const auto n = board_.replyRequested(endpoint, out, length);
    // The count sits in bytes 1 (low) and 2 (high), hence the need for three bytes: 1000 = 0x03E8
    // is stored as E8, 03. An empty reply is passed on untouched.
    if (endpoint == 0x82 && n && proxRead_ && proxCount && *n >= 3) {
      out[1] = static_cast<std::uint8_t>(*proxCount & 0xFF);
      out[2] = static_cast<std::uint8_t>(*proxCount >> 8);
    }
    // Recorded after the override, so the list holds the bytes the program really received.
    if (endpoint == 0x82 && n) replies.emplace_back(out, out + *n);
    return n;
  }
  std::deque<int> irCounts;
  std::optional<int> proxCount;
  std::vector<std::vector<std::uint8_t>> replies;  // sensor replies, in order

 private:
  sim::SimBoard& board_;
  bool proxRead_ = false;  // the last conversion started was a proximity one
};

sim::SimScene quietScene(double proximity) {
  sim::SimScene s;
  s.vary = false;
  s.proximity = proximity;
  return s;
}

class ProxIrTest : public ::testing::Test {
 protected:
  // The USB library is given the stepping wrapper, not the board itself; otherwise no command
  // would pass through it and the queued counts would have no effect.
  ProxIrTest() : board(clock, quietScene(0.35)), stepped(board), usb(clock, stepped) {
    services.wire(p, usb, clock);
    UsbInit(p);
    UsbOpen(p);
    p.link.KeepLinkOpen = true;
    p.tx.I2cEndpoint = 2;
    p.tx.I2cAddrWrite = 0x88;
    p.tx.I2cAddrRead = 0x89;
    p.panel.AdcBits = 12;
    // Full scale and mask follow from the 12 bits (2^12 - 1 = 4095 = 0xFFF). They have to agree
    // with the chip register set below and with the 4096 in SteppedInfrared.
    p.panel.AdcFullScale = 4095;
    p.panel.AdcCodeMask = 0xFFF;
    InitColours(p.colours);
    board.setChipRegister(1, 0x04);  // 12 bits, range 1000
    for (int i = 0; i < 7; ++i) form.add(arrayName(QStringLiteral("txtProx_IR"), i));
    for (int i = 0; i < 3; ++i) {
      form.add(arrayName(QStringLiteral("lblIR1"), i), QStringLiteral("------"));
      form.add(arrayName(QStringLiteral("ShpOVRange"), i));
      form.add(arrayName(QStringLiteral("OptProxE"), i));
    }
    form.add(QStringLiteral("txtSampling_Delay"), QStringLiteral("100"));
    form.add(QStringLiteral("txtPLoopDelay"), QStringLiteral("50"));
    form.addRegisterRows();
    p.link.CurrentForm = &form;
    services.settle();
    // The tests compare the whole command log, so whatever the set-up sent must not be in it.
    board.clearCommandLog();
  }
  // Runs before any member is destroyed, so the simulated library, board and clock still exist
  // during the shutdown.
  ~ProxIrTest() override { UsbShutdown(p); }

  void choose(IrChoice c) {
    // Checks one button and unchecks the other two; it relies on the values of IrChoice being the
    // button indexes 0 to 2.
    for (int i = 0; i < 3; ++i) form.setChecked(arrayName(QStringLiteral("OptProxE"), i), i == static_cast<int>(c));
  }
  QString box(int i) { return form.text(arrayName(QStringLiteral("txtProx_IR"), i)); }
  QString irLabel(int i) { return form.text(arrayName(QStringLiteral("lblIR1"), i)); }
  int lamp(int i) { return form.lampColour(arrayName(QStringLiteral("ShpOVRange"), i)); }
  // Low byte at 1, high byte at 2: E8, 03 gives 3 * 256 + 232 = 1000. A reply that is too short
  // throws from at() instead of being read past its end.
  static int word(const std::vector<std::uint8_t>& reply) { return reply.at(2) * 256 + reply.at(1); }

  // The order of these members matters: the board takes the clock, the wrapper the board, and the
  // library the wrapper. Members are constructed in declaration order, whatever the initialiser
  // list says, and destroyed in reverse.
  FakeClock clock;
  sim::SimBoard board;
  SteppedInfrared stepped;
  sim::SimulatedUsbLibrary usb;
  TestServices services;
  Program p;
  FakeSurface form;
};

// A mean of 1001.5 goes up to 1002 but 1000.5 goes down to 1000. The last row has a sum of 131070,
// more than 16 bits hold, and must still give 65535.
TEST(IrValue, ChoiceOfBeforeAfterOrTheirMeanHalvesToEven) {
  struct Case {
    IrChoice choice;
    int before, after, value;
  } cases[] = {
      {IrChoice::Before, 1001, 1002, 1001}, {IrChoice::After, 1001, 1002, 1002},
      {IrChoice::Average, 1001, 1002, 1002}, {IrChoice::Average, 1000, 1001, 1000},
      {IrChoice::Average, 1000, 1003, 1002}, {IrChoice::Average, 65535, 65535, 65535},
  };
  for (const auto& c : cases) EXPECT_EQ(IrValueFor(c.choice, c.before, c.after), c.value) << c.before << "/" << c.after;
}

TEST_F(ProxIrTest, BothAndAverageWritesTheCommandsInOrderAndUsesTheSecondReadAfter) {
  // The bits kept are 0xA6 & 0x1E = 0x06, so infrared once becomes 0x40 + 0x06 = 0x46 and
  // proximity once 0x60 + 0x06 = 0x66.
  p.tx.RegWriteShadow[0] = 0xA6;  // ALS continuous with persistence bits 1..2 set
  p.panel.IrScheme = 0;
  choose(IrChoice::Average);
  // The conversion before proximity takes 1001 and the one after takes 1002. The extra read at the
  // end starts no conversion, so it needs no third count.
  stepped.irCounts = {1001, 1002};

  MeasureProxIr(p, form);

  // IR once and proximity once keep bits 4..1 of register 0.
  const std::vector<std::vector<std::uint8_t>> expected = {
      {0, 0x88, 0, 0x46}, {2, 0x89, 2}, {0, 0x88, 0, 0x66}, {2, 0x89, 2}, {0, 0x88, 0, 0x46}, {2, 0x89, 2}, {2, 0x89, 2},
  };
  EXPECT_EQ(board.sensorCommands(), expected);
  ASSERT_EQ(stepped.replies.size(), 4u);

  // Reply 0 is the infrared before, 1 the proximity, 2 and 3 the two reads of the infrared after.
  const int prox = word(stepped.replies[1]);
  EXPECT_EQ(p.measure.IrBefore, 1001);
  EXPECT_EQ(p.measure.IrAfter, 1002);
  EXPECT_EQ(p.measure.IrValue, 1002);  // 1001.5 to the even neighbour
  EXPECT_EQ(p.measure.ProxValue, prox);
  EXPECT_EQ(p.measure.ProxMinusIr, prox - 1002);
  // The labels show a positive number with a leading blank; the text boxes checked below show it
  // without.
  EXPECT_EQ(irLabel(0), QStringLiteral(" 1001"));
  EXPECT_EQ(irLabel(1), QStringLiteral(" 1002"));
  EXPECT_EQ(irLabel(2), QStringLiteral(" 1002"));
  EXPECT_EQ(box(0), Hex2(prox >> 8));
  EXPECT_EQ(box(1), Hex2(prox & 0xFF));
  EXPECT_EQ(box(2), QStringLiteral("03"));  // 1002 = 0x03EA
  EXPECT_EQ(box(3), QStringLiteral("EA"));
  EXPECT_EQ(box(4), PlainText(prox));
  EXPECT_EQ(box(5), QStringLiteral("1002"));
  EXPECT_EQ(box(6), PlainText(prox - 1002));
  EXPECT_EQ(lamp(0), p.colours.ClrOk);
  EXPECT_EQ(lamp(1), p.colours.ClrOk);
  EXPECT_EQ(lamp(2), prox >= 1002 ? p.colours.ClrOk : p.colours.ClrOff);
  EXPECT_FALSE(p.tx.BusBusy);
  EXPECT_EQ(p.tx.RegWriteShadow[0], 0xA6);  // the register table's value is not changed
  // Three sampling delays and the loop delay, nothing else.
  EXPECT_EQ(clock.sleptMs(), 3 * 100 + 50);
}

TEST_F(ProxIrTest, EachChoiceSkipsTheOtherConversionAndKeepsItsLastValue) {
  struct Case {
    IrChoice choice;
    int commands;
    int irValue;
    const char* label0;
    const char* label1;
  } cases[] = {
      {IrChoice::Before, 4, 1500, " 1500", "------"},
      {IrChoice::After, 5, 1600, "------", " 1600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.choice));
    // Both rounds share one form, so without this reset the " 1500" of the first would still stand
    // in label 0 in the second.
    for (int i = 0; i < 3; ++i) form.setText(arrayName(QStringLiteral("lblIR1"), i), QStringLiteral("------"));
    // 7 and 8 differ from the queued counts, so a skipped value that was overwritten would show.
    p.measure.IrBefore = 7;
    p.measure.IrAfter = 8;
    board.clearCommandLog();
    choose(c.choice);
    stepped.irCounts = {c.irValue};
    MeasureProxIr(p, form);
    // Before: two conversions with one read each, 4 commands. After: the infrared is read twice,
    // which makes 5.
    EXPECT_EQ(static_cast<int>(board.sensorCommands().size()), c.commands);
    EXPECT_EQ(p.measure.IrValue, c.irValue);
    EXPECT_EQ(irLabel(0), QString::fromLatin1(c.label0));
    EXPECT_EQ(irLabel(1), QString::fromLatin1(c.label1));
    EXPECT_EQ(irLabel(2), QStringLiteral("------"));
    // The skipped one keeps what it held.
    EXPECT_EQ(c.choice == IrChoice::Before ? p.measure.IrAfter : p.measure.IrBefore, c.choice == IrChoice::Before ? 8 : 7);
  }
}

TEST_F(ProxIrTest, SchemeOneProximityCommandAndNonNumericDelaysCountAsNoWait) {
  p.tx.RegWriteShadow[0] = 0x00;
  p.panel.IrScheme = 1;
  choose(IrChoice::Before);
  form.setText(QStringLiteral("txtSampling_Delay"), QStringLiteral("abc"));
  // The digit after the letter must not count: text that does not start with a number gives a
  // delay of 0.
  form.setText(QStringLiteral("txtPLoopDelay"), QStringLiteral("x5"));
  MeasureProxIr(p, form);
  const auto commands = board.sensorCommands();
  ASSERT_GE(commands.size(), 3u);
  EXPECT_EQ(commands[0], (std::vector<std::uint8_t>{0, 0x88, 0, 0x40}));
  // Only the proximity command carries the scheme in bit 0 (0x60 + 1); the infrared command stays
  // 0x40.
  EXPECT_EQ(commands[2], (std::vector<std::uint8_t>{0, 0x88, 0, 0x61}));
  EXPECT_EQ(clock.sleptMs(), 0);
  EXPECT_EQ(p.measure.ProxLoopDelay, 0);
}

TEST_F(ProxIrTest, InfraredAtFullScaleIsOverRange) {
  choose(IrChoice::Before);
  // 4095.5 / 4096 is still just below 1, so this is the highest count the 12 bits can give.
  stepped.irCounts = {4095};
  MeasureProxIr(p, form);
  EXPECT_EQ(p.measure.IrValue, 4095);
  EXPECT_EQ(lamp(1), p.colours.ClrFail);
  EXPECT_EQ(box(6), QStringLiteral("NA"));
  // -9999 marks a difference that was not formed; at 12 bits a real one cannot go below -4095.
  EXPECT_EQ(p.measure.ProxMinusIr, -9999);
  EXPECT_EQ(lamp(2), p.colours.ClrOff);
}

// The third lamp is lit when proximity is at least the infrared: at a difference of 0 too.
TEST_F(ProxIrTest, DifferenceLampIsLitFromZeroUp) {
  const struct {
    int ir;
    int difference;
    bool lit;
  } cases[] = {{1001, -1, false}, {1000, 0, true}, {999, 1, true}};
  choose(IrChoice::Before);
  // Proximity is pinned to an exact count so that the infrared alone moves the difference across
  // zero.
  stepped.proxCount = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.difference);
    stepped.irCounts = {c.ir};
    MeasureProxIr(p, form);
    ASSERT_EQ(p.measure.ProxValue, 1000);
    ASSERT_EQ(p.measure.IrValue, c.ir);
    EXPECT_EQ(p.measure.ProxMinusIr, c.difference);
    EXPECT_EQ(box(6), PlainText(c.difference));
    EXPECT_EQ(lamp(0), p.colours.ClrOk);
    EXPECT_EQ(lamp(2), c.lit ? p.colours.ClrOk : p.colours.ClrOff);
  }
}

// The two commands replace the operation bits and bit 0 of what register 0 holds and keep bits 4:1.
TEST_F(ProxIrTest, CommandsKeepBitsFourToOneAndSetBitZeroOnlyUnderSchemeOne) {
  // For 0xFF the kept bits are 0x1E: infrared 0x40 + 0x1E = 0x5E, proximity 0x7E, or 0x7F under
  // scheme 1. The row with 0x01 shows that a bit 0 already set is cleared under scheme 0.
  struct Case {
    int shadow, scheme, ir, prox;
  } cases[] = {
      {0xFF, 0, 0x5E, 0x7E}, {0xFF, 1, 0x5E, 0x7F}, {0x01, 0, 0x40, 0x60}, {0xE0, 1, 0x40, 0x61}, {0x1E, 0, 0x5E, 0x7E},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shadow);
    p.tx.RegWriteShadow[0] = static_cast<std::uint8_t>(c.shadow);
    p.panel.IrScheme = static_cast<std::int16_t>(c.scheme);
    choose(IrChoice::Before);
    stepped.irCounts = {1000};
    board.clearCommandLog();
    MeasureProxIr(p, form);
    const auto commands = board.sensorCommands();
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], (std::vector<std::uint8_t>{0, 0x88, 0, static_cast<std::uint8_t>(c.ir)}));
    EXPECT_EQ(commands[2], (std::vector<std::uint8_t>{0, 0x88, 0, static_cast<std::uint8_t>(c.prox)}));
    // The commands are derived from the shadow without being stored in it; a stored one would
    // leave 0x5E or 0x7E here instead of 0xFF.
    EXPECT_EQ(p.tx.RegWriteShadow[0], c.shadow);
  }
}

}  // namespace
}  // namespace corvane::test
