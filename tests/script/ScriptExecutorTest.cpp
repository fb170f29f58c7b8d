// Running script rows against the simulated board: packets, judgement, counters,
// pauses, address changes, passes, loops and the link rules of a single step.
#include "ScriptRig.h"

namespace corvane::test {
namespace {

using namespace corvane::script;
using Bytes = std::vector<std::uint8_t>;

TEST(ScriptRun, ReadsJudgedPassAndFailAndAbortOnFailEndsThePass) {
  ScriptRig s;
  s.rig.board.setChipRegister(4, 0x0A);
  // With 0A in register 4 the rows pass, fail and pass, so a row left out by the abort differs
  // visibly from one that failed.
  s.load({"04,,0A", "04,,0B", "04,,0A"});
  s.form.setChecked("chkAOF", true);
  s.engine.cmdExecAll();
  EXPECT_EQ(s.cell(1, ColActRd), "0A");
  EXPECT_EQ(s.table().cellBack(1, ColActRd), kCellGreen);
  EXPECT_EQ(s.cell(2, ColActRd), "0A");
  EXPECT_EQ(s.table().cellBack(2, ColActRd), kCellRed);
  EXPECT_EQ(s.cell(3, ColActRd), "--");  // never run
  // An invalid colour means that the cell was never painted.
  EXPECT_FALSE(s.table().cellBack(3, ColI2cAdr).isValid());
  // The address cell turns green because the row ran, even though its read was judged a fail.
  EXPECT_EQ(s.table().cellBack(2, ColI2cAdr), kCellGreen);
  EXPECT_EQ(s.form.text("txtRdPass"), "1");
  EXPECT_EQ(s.form.text("txtRdFails"), "1");
  EXPECT_EQ(s.form.text("txtRunning"), "Done");
  EXPECT_FALSE(s.engine.ScriptRunning);
  EXPECT_TRUE(s.form.isVisible("cmdExecAll"));
  EXPECT_FALSE(s.form.isVisible("cmdAbort"));

  s.form.setChecked("chkAOF", false);
  // The counters start afresh with each run: rows 1 and 3 pass, which gives 2, where adding to the
  // earlier run would give 3.
  s.engine.cmdExecAll();
  EXPECT_EQ(s.table().cellBack(3, ColActRd), kCellGreen);
  EXPECT_EQ(s.form.text("txtRdPass"), "2");
}

TEST(ScriptRun, ReadPacketsAndReplyLengths) {
  ScriptRig s;
  s.rig.board.setChipRegister(4, 0x0A);
  s.rig.board.setChipRegister(5, 0x0B);
  s.load({"04,,0A0B"});
  s.rig.board.clearCommandLog();
  s.engine.cmdExecAll();
  // A read packet holds the number of data bytes wanted, the read address and the first register.
  // "0A0B" is two bytes, so one packet covers registers 4 and 5.
  EXPECT_EQ(s.packets(), (std::vector<Bytes>{{2, 0x89, 0x04}}));
  // The reply is asked for with its length: the status byte and the two data bytes.
  EXPECT_EQ(s.p().tx.TxPipe, kPipeSensorIn);
  EXPECT_EQ(s.p().tx.TxLength, 3u);
  EXPECT_EQ(s.cell(1, ColActRd), "0A0B");
}

TEST(ScriptRun, WildcardsDecodeLowByteFirst) {
  ScriptRig s;
  s.rig.board.setChipRegister(4, 0x34);
  s.rig.board.setChipRegister(5, 0x12);
  s.rig.board.setChipRegister(6, 0x10);
  s.load({"04,,XXXX", "06,,XX", "06,,1X"});
  s.engine.cmdExecAll();
  // The cell shows the bytes in the order they arrived, 34 then 12, while the decimal takes the
  // first as the low byte: 0x1234 is 4660.
  EXPECT_EQ(s.cell(1, ColActRd), "3412");
  EXPECT_EQ(s.cell(1, ColAdDecimal), "  4660");
  EXPECT_FALSE(s.table().cellBack(1, ColActRd).isValid());
  EXPECT_EQ(s.cell(2, ColAdDecimal), "  16");
  // A pattern that mixes a digit with an X shows what was read but gets no decimal value, and it
  // is not counted although its fixed digit matches.
  EXPECT_EQ(s.cell(3, ColActRd), "10");
  EXPECT_EQ(s.cell(3, ColAdDecimal), "");
  EXPECT_EQ(s.form.text("txtRdPass"), "0");
  EXPECT_EQ(s.form.text("txtRdFails"), "0");
}

TEST(ScriptRun, WriteThenReadRows) {
  ScriptRig s;
  // A row gives register, data to write and data expected. The third row expects nothing, so it
  // sends a write and no read.
  s.load({"10,55,55", "04,55,55", "0102,55"});
  s.rig.board.clearCommandLog();
  s.engine.cmdExecAll();
  // In a write packet the first byte counts everything after the address: register and data make 2
  // for the first row, and the three bytes 01 02 55 make 3 for the last. In a read packet it is
  // the number of bytes wanted.
  EXPECT_EQ(s.packets(), (std::vector<Bytes>{{2, 0x88, 0x10, 0x55},
                                             {1, 0x89, 0x10},
                                             {2, 0x88, 0x04, 0x55},
                                             {1, 0x89, 0x04},
                                             {3, 0x88, 0x01, 0x02, 0x55}}));
  // Register 0x10 does not exist on the chip: its read-back is no match.
  EXPECT_EQ(s.table().cellBack(1, ColActRd), kCellRed);
  EXPECT_EQ(s.table().cellBack(2, ColActRd), kCellGreen);
  EXPECT_EQ(s.rig.board.chipRegister(4), 0x55);
  EXPECT_EQ(s.form.text("txtRdPass"), "1");
  EXPECT_EQ(s.form.text("txtRdFails"), "1");
  EXPECT_FALSE(s.table().cellBack(1, ColDataWr).isValid());  // good status: count + address
}

TEST(ScriptRun, BadReplyCountsPaintTheirCells) {
  ScriptRig s;
  s.load({"04,55", "04,,55"});
  s.rig.board.setChipPresent(false);  // status 0 for every command
  s.engine.cmdExecAll();
  // The painted cell tells which transfer went wrong: Data_Wr for the write row, Data_Rd for the
  // read row.
  EXPECT_EQ(s.table().cellBack(1, ColDataWr), kCellRed);
  EXPECT_EQ(s.table().cellBack(2, ColDataRd), kCellRed);
}

TEST(ScriptRun, IllegalAddressMakesNoTransfer) {
  ScriptRig s;
  // Four notes put the address command on row 5. Row 6 inherits FF from it, so both rows are
  // refused, each with its own message.
  s.load({"#a", "#b", "#c", "#d", "`AFF", "04,,00"});
  s.rig.board.clearCommandLog();
  s.engine.cmdExecAll();
  // ASSERT guards first() below, which must not be called on an empty list.
  ASSERT_GE(s.rig.dialogs.messages.size(), 1);
  EXPECT_EQ(s.rig.dialogs.messages.first(), "Illegal I2C address Script Row  5 Value = FF");
  EXPECT_EQ(s.rig.dialogs.count("Illegal I2C address Script Row  6 Value = FF"), 1);
  EXPECT_TRUE(s.packets().empty());
  EXPECT_EQ(s.table().cellBack(5, ColI2cAdr), kCellGreen);
  // A refused address leaves the one set before it in force.
  EXPECT_EQ(s.p().tx.I2cAddrWrite, 0x88);
}

TEST(ScriptRun, KeyPressPauseCancelEndsThePass) {
  ScriptRig s;
  s.load({"04,,00", "`w", "04,,00"});
  // The dialogs take their answers from this list, so the pause is cancelled without anyone at the
  // keyboard.
  s.rig.dialogs.answers = {MessageResult::Cancel};
  s.engine.cmdExecAll();
  EXPECT_EQ(s.rig.dialogs.messages, QStringList{"Script Pause Line :2 Click OK to Continue, Cancel to Abort"});
  // The pause row gets its text even when cancelled; only the rows after it are left untouched.
  EXPECT_EQ(s.cell(2, ColActRd), "Delay Keypress");
  EXPECT_EQ(s.cell(3, ColActRd), "--");
  EXPECT_EQ(s.form.text("txtRunning"), "Done");

  s.rig.dialogs.answers = {MessageResult::Ok};
  s.engine.cmdExecAll();
  EXPECT_NE(s.cell(3, ColActRd), "--");
}

TEST(ScriptRun, DelayRowPausesOnTheClock) {
  ScriptRig s;
  // A pass over a row that does nothing takes what the pass itself takes.
  s.load({"#nothing"});
  auto before = s.rig.clock.nowMs();
  s.engine.cmdExecAll();
  // A pass takes time on the rig's clock even when its row does nothing. That share is taken off
  // below, so the delay can be compared exactly.
  const auto bare = s.rig.clock.nowMs() - before;

  s.load({"`w500"});
  before = s.rig.clock.nowMs();
  s.engine.cmdExecAll();
  EXPECT_EQ(s.cell(1, ColActRd), "Delay 500");
  EXPECT_EQ(s.rig.clock.nowMs() - before - bare, 500);
}

TEST(ScriptRun, AddressRowsSetTheDeviceAddress) {
  ScriptRig s;
  s.rig.board.setChipAddress(0x8A);
  s.load({"`A8A", "04,,00", "`W", "`A8", "`a"});
  s.rig.board.clearCommandLog();
  s.step(1);
  EXPECT_EQ(s.p().tx.I2cAddrWrite, 0x8A);
  // The read address is the write address with its lowest bit set: 0x8A becomes 0x8B.
  EXPECT_EQ(s.p().tx.I2cAddrRead, 0x8B);
  EXPECT_TRUE(s.packets().empty());
  s.step(2);
  EXPECT_EQ(s.packets(), (std::vector<Bytes>{{1, 0x8B, 0x04}}));
  // Every row that is not a NOP or pause takes its own cell's address: `A8 keeps 8A.
  s.p().tx.I2cAddrWrite = 0x88;
  // The address was put back to 0x88 just before, so finding 0x8A afterwards can only be the work
  // of this row.
  s.step(4);
  EXPECT_EQ(s.p().tx.I2cAddrWrite, 0x8A);
  EXPECT_EQ(s.cell(5, ColI2cAdr), "08");
  s.step(5);  // any command row ("Cmd:") sets it too
  EXPECT_EQ(s.p().tx.I2cAddrWrite, 0x08);
}

TEST(ScriptRun, NopAndUnselectedRowsTransferNothing) {
  ScriptRig s;
  s.load({"#note", "04,,00"});
  s.rig.board.clearCommandLog();
  s.step(1);
  EXPECT_EQ(s.table().cellBack(1, ColI2cAdr), kCellGreen);
  // With row 1 selected, a call for row 2 must do nothing: no colour, no packet, and the link
  // stays ready.
  s.engine.SelectedRow = 1;
  s.engine.ExecuteScriptRow(2, 1);
  EXPECT_FALSE(s.table().cellBack(2, ColI2cAdr).isValid());
  EXPECT_TRUE(s.packets().empty());
  EXPECT_TRUE(s.p().link.UsbLinkReady);
}

TEST(ScriptRun, LoopCountsPassesAndRestartsCounters) {
  ScriptRig s;
  s.load({"04,,00", "04,,01"});
  int rowsRun = 0;
  // The callback runs after each row, and with two rows the third call falls on row 1 of the
  // second pass. The abort therefore arrives while the loop is still running, and row 2 of that
  // pass must not run.
  s.engine.rowRun = [&](const RowOutcome&) {
    if (++rowsRun == 3) s.engine.cmdAbort();  // first row of the second pass
  };
  s.engine.cmdRunContinuous();
  EXPECT_EQ(rowsRun, 3);
  EXPECT_EQ(s.form.text("txtLoopCount"), "2");  // the aborted pass counts
  // The counters show the current pass only. The second pass got through just its passing row, so
  // the fail from the first pass is gone.
  EXPECT_EQ(s.form.text("txtRdPass"), "1");
  EXPECT_EQ(s.form.text("txtRdFails"), "0");
  EXPECT_TRUE(s.form.isVisible("cmdRunContinuous"));
  EXPECT_FALSE(s.engine.busy());

  rowsRun = 0;
  // Without this the callback, its count back at 0, would abort the next loop at its third row
  // too.
  s.engine.rowRun = nullptr;
  s.engine.cmdRunContinuous(3);
  EXPECT_EQ(s.form.text("txtLoopCount"), "3");
  // Three passes ran, but the counters hold just the last one: one pass and one fail, not three of
  // each.
  EXPECT_EQ(s.form.text("txtRdPass"), "1");
  EXPECT_EQ(s.form.text("txtRdFails"), "1");
}

TEST(ScriptRun, SingleStepKeepsALinkThatIsKeptOpen) {
  ScriptRig s;
  s.load({"04,,00"});
  s.step(1);
  EXPECT_TRUE(s.p().link.UsbLinkReady);
  EXPECT_EQ(s.table().cellBack(1, ColActRd), kCellGreen);
  s.step(1);
  EXPECT_EQ(s.table().cellBack(1, ColActRd), kCellGreen);
}

TEST(ScriptRun, SingleStepOpensAndReleasesALinkNotKeptOpen) {
  ScriptRig s;
  s.load({"04,,00"});
  s.p().link.KeepLinkOpen = false;
  UsbClose(s.p());
  // The link must really be down here, or the step below would not show that it opens one itself.
  ASSERT_FALSE(s.p().link.UsbLinkReady);
  s.step(1);
  EXPECT_EQ(s.table().cellBack(1, ColActRd), kCellGreen);
  EXPECT_FALSE(s.p().link.UsbLinkReady);
}

TEST(ScriptRun, ReadWithoutLinkOrWithShortReplyIsAFail) {
  ScriptRig s;
  s.load({"04,,00", "04,,XXXX", "04,,0000"});
  // Zeros left in the buffer would match the expected 00, so a row judged on old data would
  // wrongly pass.
  s.p().tx.TxBuf.assign(8, 0);  // what an earlier transfer might have left
  s.p().link.UsbLinkReady = false;
  s.rig.board.clearCommandLog();
  s.engine.cmdExecAll();
  EXPECT_TRUE(s.packets().empty());
  EXPECT_EQ(s.cell(1, ColActRd), "");
  EXPECT_EQ(s.table().cellBack(1, ColActRd), kCellRed);
  EXPECT_EQ(s.cell(2, ColAdDecimal), "  0");  // no transfer: nothing arrived
  // The wildcard row counts as a fail as well when nothing arrives, whereas one that gets all its
  // data is not counted at all.
  EXPECT_EQ(s.form.text("txtRdFails"), "3");

  s.p().link.UsbLinkReady = true;
  // Two bytes are enough for row 1, which wants one data byte. Rows 2 and 3 want two and get one.
  s.rig.usb.faults().shortReplyBytes = 2;  // status and one data byte
  s.engine.cmdExecAll();
  EXPECT_EQ(s.cell(1, ColActRd), "00");
  EXPECT_EQ(s.table().cellBack(1, ColActRd), kCellGreen);
  EXPECT_EQ(s.cell(2, ColActRd), "00");
  EXPECT_EQ(s.cell(2, ColAdDecimal), "  0");
  EXPECT_EQ(s.cell(3, ColActRd), "00");
  // The byte that did arrive matches, but the reply is shorter than the two bytes expected, so the
  // row fails.
  EXPECT_EQ(s.table().cellBack(3, ColActRd), kCellRed);
  EXPECT_EQ(s.form.text("txtRdPass"), "1");
  EXPECT_EQ(s.form.text("txtRdFails"), "2");
}

}  // namespace
}  // namespace corvane::test
