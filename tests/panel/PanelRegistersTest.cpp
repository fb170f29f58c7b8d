// Register table: Enter and focus loss in the write boxes, the read lamps, the
// interrupt status lamp of row 0 and "Read All", against the simulated chip.
#include <gtest/gtest.h>

#include "PanelFixture.h"
#include "core/TextRules.h"

namespace corvane::test {
namespace {

// Exercises the register table through typed text, focus changes and button clicks, and checks
// each action at up to four places: the box text, the lamp colour, the panel's working copy and
// the simulated chip. Writes go from the write box to the chip; reads come back into a separate
// box and are judged against the write box. The constructor clears the command log, so commands
// sent while the panel opened do not count. Tests change the chip or the USB link behind the
// panel's back to produce mismatches and failures.
class PanelRegistersTest : public PanelFixture {
 protected:
  PanelRegistersTest() { sim().board.clearCommandLog(); }
  SimRig& sim() { return rig().rig; }
  static QString row(const char* array, int i) { return arrayName(QString::fromLatin1(array), i); }
  int lamp(const QString& name) { return ui().lampColour(name); }
  std::vector<std::pair<int, int>> writes() { return rig().writes(); }
};

struct EntryCase {
  int row;
  const char* typed;
  const char* shown;
  // An entry above FF is written as 0x00, and so is text that is not hex, though that text stays
  // in the box. Rows 2 and 3 accept text but send nothing.
  int written;  // -1: nothing written
  int singleShot;  // -1: untouched
};

TEST_F(PanelRegistersTest, EnterChecksTheHexAndWritesTheRow) {
  const EntryCase cases[] = {
      {0, "a5", "A5", 0xA5, 0}, {0, "7f", "7F", 0x7F, 1}, {0, "80", "80", 0x80, 0}, {0, "1FF", "00", 0x00, 1},
      {0, "FF", "FF", 0xFF, 0}, {0, "100", "00", 0x00, 1},
      {1, "c4", "C4", 0xC4, -1}, {4, "1234", "00", 0x00, -1}, {8, "ffff", "00", 0x00, -1},
      {7, "zz", "ZZ", 0x00, -1}, {2, "12", "12", -1, -1}, {3, "ab", "AB", -1, -1},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + c.typed);
    sim().board.clearCommandLog();
    // Starts from the opposite of the expected mode, so a row 0 entry passes only if it really
    // sets the flag. Bit 7 decides: 0xA5 has it set and ends single shot, 0x7F has it clear and
    // turns it on.
    p().panel.SingleShotMode = !c.singleShot;
    rig().typeAndEnter(row("txtRegHex", c.row), QString::fromLatin1(c.typed));
    EXPECT_EQ(rig().text(row("txtRegHex", c.row)), QString::fromLatin1(c.shown));
    if (c.written < 0) {
      EXPECT_TRUE(writes().empty());
    } else {
      EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{c.row, c.written}}));
      // For row 0 the mask 0xE3 leaves bits 4:2 out of the comparison, so 0x7F is compared as
      // 0x63. Other rows compare the whole byte.
      EXPECT_EQ(sim().board.chipRegister(c.row) & (c.row == 0 ? 0xE3 : 0xFF), c.written & (c.row == 0 ? 0xE3 : 0xFF));
    }
    if (c.singleShot >= 0) {
      EXPECT_EQ(p().panel.SingleShotMode, c.singleShot == 1);
    }
  }
}

TEST_F(PanelRegistersTest, LeavingAWriteBoxUpperCasesAndCutsWithoutWriting) {
  rig().type(row("txtRegHex", 4), QStringLiteral("abc"));
  // A message box or another program taking the focus is no move to another control.
  for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
    QFocusEvent away(QEvent::FocusOut, reason);
    QCoreApplication::sendEvent(rig().widget(row("txtRegHex", 4)), &away);
    EXPECT_EQ(rig().text(row("txtRegHex", 4)), QStringLiteral("abc"));
  }
  // Leaving the box keeps the first two characters, so abc becomes AB, whereas Enter turns an
  // entry that is too large into 00.
  rig().leave(row("txtRegHex", 4));
  EXPECT_EQ(rig().text(row("txtRegHex", 4)), QStringLiteral("AB"));
  rig().type(row("txtRegHex", 0), QStringLiteral("fff"));
  rig().leave(row("txtRegHex", 0));
  EXPECT_EQ(rig().text(row("txtRegHex", 0)), QStringLiteral("FF"));
  EXPECT_TRUE(writes().empty());
  // Entered with Enter, FF in row 0 would have ended single shot; leaving the box must not.
  EXPECT_TRUE(p().panel.SingleShotMode);
}

TEST_F(PanelRegistersTest, WriteButtonSendsTheBoxAndFlipsItsLamp) {
  rig().type(row("txtRegHex", 6), QStringLiteral("5A"));
  rig().click(row("cmdWrtReg", 6));
  EXPECT_EQ(writes(), (std::vector<std::pair<int, int>>{{6, 0x5A}}));
  EXPECT_EQ(p().tx.RegWriteShadow[6], 0x5A);
  // The colour after the first write may be either of the two; what matters is that the next write
  // changes it, so repeated writes stay visible.
  const int first = lamp(row("ShpIndwr", 6));
  rig().click(row("cmdWrtReg", 6));
  EXPECT_NE(lamp(row("ShpIndwr", 6)), first);
  EXPECT_TRUE((first == p().colours.ClrOk || first == p().colours.ClrAlt));
}

TEST_F(PanelRegistersTest, ReadLampIsGreenWhileTheChipHoldsTheBoxValue) {
  const Colours& c = p().colours;
  // The lamp checks below depend on this starting value, so the test stops if it differs.
  ASSERT_EQ(rig().text(row("txtRegHex", 1)), QStringLiteral("44"));
  rig().click(row("cmdRDReg", 1));
  EXPECT_EQ(rig().text(row("txtRegRd", 1)), QStringLiteral("44"));
  EXPECT_EQ(lamp(row("ShpIndrd", 1)), c.ClrOk);
  // A second matching read alternates the colour, which shows that a new read took place.
  rig().click(row("cmdRDReg", 1));
  EXPECT_EQ(lamp(row("ShpIndrd", 1)), c.ClrAlt);

  sim().board.setChipRegister(1, 0x45);
  rig().click(row("cmdRDReg", 1));
  EXPECT_EQ(rig().text(row("txtRegRd", 1)), QStringLiteral("45"));
  EXPECT_EQ(lamp(row("ShpIndrd", 1)), c.ClrFail);
  // The read itself succeeded, so a differing value turns the lamp to the fail colour without
  // raising the communication label.
  EXPECT_FALSE(rig().visible(QStringLiteral("LblCommTest")));
  // Reading changes neither the write box nor the working copy.
  EXPECT_EQ(rig().text(row("txtRegHex", 1)), QStringLiteral("44"));
  EXPECT_EQ(p().tx.RegWriteShadow[1], 0x44);
}

TEST_F(PanelRegistersTest, DataWordRowsEndGreenWhenTheByteIsNotZero) {
  for (int r : {2, 3}) {
    SCOPED_TRACE(r);
    sim().board.setChipRegister(r, 0x5A);
    // Repeated reads must stay at ClrOk here, unlike row 1, where matching reads alternate.
    for (int n = 0; n < 3; ++n) {
      rig().click(row("cmdRDReg", r));
      EXPECT_EQ(rig().text(row("txtRegRd", r)), QStringLiteral("5A"));
      EXPECT_EQ(lamp(row("ShpIndrd", r)), p().colours.ClrOk);
    }
  }
}

TEST_F(PanelRegistersTest, RowZeroShowsTheInterruptStatusBit) {
  const Colours& c = p().colours;
  sim().board.setChipRegister(0, 0x04);
  rig().click(row("cmdRDReg", 0));
  EXPECT_EQ(lamp(QStringLiteral("ShpINt")), c.ClrFail);
  // Entry 10 of the read lamps belongs to no register row; it alternates with successive reads of
  // row 0.
  const int activity = lamp(row("ShpIndrd", 10));
  EXPECT_EQ(activity, c.ClrOk);

  sim().board.setChipRegister(0, 0x00);
  rig().click(row("cmdRDReg", 0));
  EXPECT_EQ(lamp(QStringLiteral("ShpINt")), c.ClrOff);
  EXPECT_EQ(lamp(row("ShpIndrd", 10)), c.ClrAlt);

  // Every other bit set, the status bit clear.
  sim().board.setChipRegister(0, 0xFB);
  rig().click(row("cmdRDReg", 0));
  EXPECT_EQ(lamp(QStringLiteral("ShpINt")), c.ClrOff);
}

TEST_F(PanelRegistersTest, ReadWithoutAnAnswerShowsFail) {
  sim().board.setChipPresent(false);
  rig().click(row("cmdRDReg", 5));
  EXPECT_EQ(lamp(row("ShpIndrd", 5)), p().colours.ClrFail);
  EXPECT_TRUE(rig().visible(QStringLiteral("LblCommTest")));
  EXPECT_EQ(rig().text(QStringLiteral("LblCommTest")), QStringLiteral("Fail"));
  EXPECT_EQ(ui().backColour(QStringLiteral("LblCommTest")), QColor(255, 0, 0));

  // A good read has to hide the label again, so that its return below can be put down to the short
  // reply.
  sim().board.setChipPresent(true);
  rig().click(row("cmdRDReg", 5));
  EXPECT_FALSE(rig().visible(QStringLiteral("LblCommTest")));

  // A reply carrying only its good status byte is no reading either.
  sim().usb.faults().shortReplyBytes = 1;
  rig().click(row("cmdRDReg", 5));
  EXPECT_EQ(rig().text(row("txtRegRd", 5)), QStringLiteral("00"));
  EXPECT_EQ(lamp(row("ShpIndrd", 5)), p().colours.ClrFail);
  EXPECT_TRUE(rig().visible(QStringLiteral("LblCommTest")));
  EXPECT_EQ(rig().text(QStringLiteral("LblCommTest")), QStringLiteral("Fail"));
  // Switches the short reply off again.
  sim().usb.faults().shortReplyBytes = -1;
}

TEST_F(PanelRegistersTest, ReadAllReadsEveryRowInOrder) {
  rig().click(QStringLiteral("cmdReadAllRegs"));
  std::vector<int> rows;
  // Picks out the register reads by their length and first two bytes; the third byte is the
  // register number, so rows lists the registers in the order they were read.
  for (const auto& cmd : sim().board.sensorCommands())
    if (cmd.size() == 3 && cmd[0] == 1 && cmd[1] == 0x89) rows.push_back(cmd[2]);
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(rig().text(row("txtRegRd", 7)), Hex2(sim().board.chipRegister(7)));
  EXPECT_TRUE(sim().dialogs.messages.isEmpty());
}

TEST_F(PanelRegistersTest, ReadAllWithoutABoardGivesOneMessageAndReadsNothing) {
  sim().usb.unplug();
  sim().settle();
  // Removes anything the unplugging reported, so exactly one message can be expected from the
  // click.
  sim().dialogs.messages.clear();
  sim().board.clearCommandLog();
  // Ticked beforehand, so the check below proves that the failed read unticks it.
  ui().setChecked(QStringLiteral("OptMode_2"), true);
  rig().click(QStringLiteral("cmdReadAllRegs"));
  EXPECT_EQ(sim().dialogs.messages, QStringList{QStringLiteral("USB is not Connected")});
  EXPECT_TRUE(sim().board.sensorCommands().empty());
  EXPECT_EQ(rig().text(QStringLiteral("LblCommTest")), QStringLiteral("Fail"));
  EXPECT_FALSE(ui().isChecked(QStringLiteral("OptMode_2")));
  EXPECT_EQ(rig().text(row("txtRegRd", 0)), QStringLiteral("XX"));
}

}  // namespace
}  // namespace corvane::test
