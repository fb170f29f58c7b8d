// Loading scripts into the grid: the worked example cell for cell, the line kinds over
// a table of single lines, line ends, character sets and long files.
#include <string>

#include "ScriptRig.h"
#include "core/TextRules.h"

namespace corvane::test {
namespace {

using namespace corvane::script;

// Cells 1..8 of a row, "|"-joined, for compact expectations.
QString Row(ScriptRig& s, int row) {
  QStringList cells;
  // Both ends are included, so an empty cell still takes its place between two bars.
  for (int c = ColLine; c <= ColComment; ++c) cells << s.cell(row, c);
  return cells.join(QLatin1Char('|'));
}

TEST(ScriptLoader, WorkedExampleCellForCell) {
  ScriptRig s;
  // load() ends each entry with CR LF, so the empty last entry is a real blank line and becomes
  // row 7, a NOP with its own comment.
  s.load({"#check sensor", "`A8A", "0, A0   #power up", "0,,A0", "02,,xxxx", "`w100", ""});
  // The rig starts at 88, which row 1 still shows; the address command already counts for its own
  // row 2 and for the rows after it. In row 4 the empty second field makes the third one a read.
  const QStringList expected = {
      "001|88|||||NOP|#check sensor",
      "002|8A|||||Cmd:Set I2C Adr|",
      "003|8A|00|A0|||1 Reg: W:1|#power up",
      "004|8A|00||A0|--|1 Reg: R:1|",
      "005|8A|02||XXXX|--|1 Reg: R:2|",
      "006|8A|||||Cmd:Delay :100: mSec|",
      "007|8A|||||NOP|Script File has a blank line",
  };
  ASSERT_EQ(s.table().rows(), 7);
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(Row(s, r), expected[r - 1]) << "row " << r;
  EXPECT_EQ(s.engine.ScriptRowCount, 7);
  // One more than the rows, just as the empty file counts one line read and no row.
  EXPECT_EQ(s.engine.LinesReadCount, 8);
  // Rows that read are counted, not bytes: rows 4 and 5 make 2, though row 5 alone reads two
  // bytes.
  EXPECT_EQ(s.form.text("txttotReads"), "2");
  EXPECT_EQ(s.form.text("txtRdPass"), "0");
  EXPECT_EQ(s.form.text("txtTotLines"), "7");
  EXPECT_EQ(s.form.text("frmScriptOps"), "[ script.txt ]    Script IC Send / Receive");
  EXPECT_TRUE(s.form.isVisible("frmScriptExec"));
  EXPECT_EQ(s.table().plan(5).ReadByteCount, 2);
  EXPECT_EQ(s.table().plan(6).RowDelay, 100);
  EXPECT_EQ(s.table().cellAlignment(1, ColLine), Qt::AlignCenter);
  EXPECT_EQ(s.table().cellAlignment(3, ColRegAdr), Qt::AlignLeft | Qt::AlignVCenter);
  EXPECT_TRUE(s.table().cellBack(1, ColLine).isValid());
}

struct LineCase {
  const char* name;   // the test's name: what the line is
  const char* line;
  const char* cells;  // I2C Adr|Reg Adr|Data_Wr|Data_Rd|Act_Rd|Operation|Comment of row 1
  int reg, wr, rd, delay;
};

// The test's discovery puts the printed parameter into each test's name: the case's own
// name keeps those names stable and free of the lines' quotes, tabs and '#'.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineKinds : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineKinds, FillTheRow) {
  const LineCase& c = GetParam();
  // A new rig for each case, so the line is always row 1 and starts from address 88.
  ScriptRig s;
  s.load({QString::fromUtf8(c.line)});
  QStringList cells;
  for (int col = ColI2cAdr; col <= ColComment; ++col) cells << s.cell(1, col);
  EXPECT_EQ(cells.join(QLatin1Char('|')), QString::fromUtf8(c.cells));
  const RowPlan& plan = s.table().plan(1);
  EXPECT_EQ(plan.RegByteCount, c.reg);
  EXPECT_EQ(plan.WriteByteCount, c.wr);
  EXPECT_EQ(plan.ReadByteCount, c.rd);
  EXPECT_EQ(plan.RowDelay, c.delay);
}

// Two digits make a byte. In the write field abc is padded to 0ABC, 2 bytes; 123 as register and
// 89ABC as read stay as they are, and both count as 2, as 1.5 and 2.5 do when halves go to even.
// The same rounding turns 32767.5 into 32768, out of range. A refused delay leaves RowDelay at 0
// and adds its error text straight after the line's own comment, without a space.
INSTANTIATE_TEST_SUITE_P(
    Script, LineKinds,
    ::testing::Values(
        LineCase{"AddressTwoDigits", "`A88", "88|||||Cmd:Set I2C Adr|", 0, 0, 0, 0},
        // own row keeps the previous one
        LineCase{"AddressOneDigit", "`A8", "88|||||Cmd:Set I2C Adr|", 0, 0, 0, 0},
        // five characters: "08" follows
        LineCase{"AddressAfterASpace", "`A 88", "88|||||Cmd:Set I2C Adr|", 0, 0, 0, 0},
        // spaces go before a comment
        LineCase{"AddressWithComment", "`A 8A #x", "8A|||||Cmd:Set I2C Adr|#x", 0, 0, 0, 0},
        LineCase{"KeyPress", "`w", "88|||||Cmd: Delay Keypress|", 0, 0, 0, -1},
        LineCase{"Delay", "`w250", "88|||||Cmd:Delay :250: mSec|", 0, 0, 0, 250},
        LineCase{"DelayAfterASpace", "`w 100", "88|||||Cmd:Delay : 100: mSec|", 0, 0, 0, 100},
        // numeric, so a key-press pause
        LineCase{"DelayMinusOne", "`w-1", "88|||||Cmd:Delay :-1: mSec|", 0, 0, 0, -1},
        // halves to even
        LineCase{"DelayWithAFraction", "`w2.5", "88|||||Cmd:Delay :2.5: mSec|", 0, 0, 0, 2},
        LineCase{"DelayNotNumeric", "`wabc", "88|||||Error Delay_Time|Delay Error: Time not numeric", 0, 0, 0, 0},
        LineCase{"DelayTooLongWithComment", "`w40000 #long",
                 "88|||||Error Delay_Time|#longDelay Error: Time out of range", 0, 0, 0, 0},
        // The edges of the delay's 16-bit range, and a fraction rounded over the top.
        LineCase{"DelayLongest", "`w32767", "88|||||Cmd:Delay :32767: mSec|", 0, 0, 0, 32767},
        LineCase{"DelayOneOverTheLongest", "`w32768", "88|||||Error Delay_Time|Delay Error: Time out of range", 0, 0,
                 0, 0},
        LineCase{"DelayRoundedOverTheLongest", "`w32767.5",
                 "88|||||Error Delay_Time|Delay Error: Time out of range", 0, 0, 0, 0},
        LineCase{"DelayLowest", "`w-32768", "88|||||Cmd:Delay :-32768: mSec|", 0, 0, 0, -32768},
        LineCase{"DelayOneUnderTheLowest", "`w-32769", "88|||||Error Delay_Time|Delay Error: Time out of range", 0,
                 0, 0, 0},
        LineCase{"CapitalWDoesNothing", "`W100", "88|||||Cmd:|", 0, 0, 0, 0},
        LineCase{"SmallADoesNothing", "`a88", "88|||||Cmd:|", 0, 0, 0, 0},
        LineCase{"OneDigitFieldsPadded", "1,2,3", "88|01|02|03|--|1 Reg: W:1 R:1|", 1, 1, 1, 0},
        LineCase{"LongFieldsKeptAndCounted", "123,4567,89ABC", "88|123|4567|89ABC|--|2 Reg: W:2 R:2|", 2, 2, 2, 0},
        LineCase{"FieldsInUpperCase", "1,abc,xx", "88|01|0ABC|XX|--|1 Reg: W:2 R:1|", 1, 2, 1, 0},
        LineCase{"WriteThenRead", "10,55,55", "88|10|55|55|--|1 Reg: W:1 R:1|", 1, 1, 1, 0},
        LineCase{"WriteOnly", "10,55", "88|10|55|||1 Reg: W:1|", 1, 1, 0, 0},
        LineCase{"NoRegister", ",55,", "88||55||| W:1|No Internal Register", 0, 1, 0, 0},
        LineCase{"OnlySpaces", "   ", "88||||||No Internal Register", 0, 0, 0, 0},
        LineCase{"Comment", "#only a comment", "88|||||NOP|#only a comment", 0, 0, 0, 0},
        LineCase{"IndentedComment", "  #indented", "88|||||NOP|#indented", 0, 0, 0, 0},
        LineCase{"TabInAField", "0,\tA0", "88|00|A0|||1 Reg: W:1|", 1, 1, 0, 0},
        // a command only when ` comes first
        LineCase{"IndentedCommandIsData", " `A8A #c", "88|`A8A||||2 Reg:|#c", 2, 0, 0, 0},
        LineCase{"FieldsBeyondTheThird", "0,1,2,3,4,5,6,7,8,9,10,11", "88|00|01|02|--|1 Reg: W:1 R:1|", 1, 1, 1, 0}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(ScriptLoader, AddressCommandSetsTheFollowingRows) {
  ScriptRig s;
  // A data row follows each command because the two can differ: `A8 leaves its own row at 88 and
  // gives the next one 08. With a space, `A 8A gives row 6 only the last digit, as 0A.
  s.load({"`A8", "0,,00", "`A88", "0,,00", "`A 8A", "0,,00"});
  EXPECT_EQ(s.cell(1, ColI2cAdr), "88");
  EXPECT_EQ(s.cell(2, ColI2cAdr), "08");
  EXPECT_EQ(s.cell(3, ColI2cAdr), "88");
  EXPECT_EQ(s.cell(4, ColI2cAdr), "88");
  EXPECT_EQ(s.cell(6, ColI2cAdr), "0A");
}

TEST(ScriptLoader, FirstRowTakesTheDeviceAddressWithoutLeadingZero) {
  ScriptRig s;
  // Set before the load, since the loader takes its first address from here when it loads. The
  // number becomes text without padding, 8, while the `A8 command gives 08.
  s.p().tx.I2cAddrWrite = 0x08;
  s.load({"0,,00"});
  EXPECT_EQ(s.cell(1, ColI2cAdr), "8");
}

TEST(ScriptLoader, DelayErrorPaintsOperationAndCommentRed) {
  ScriptRig s;
  s.load({"`wabc"});
  EXPECT_EQ(s.table().cellBack(1, ColOperation), kCellRed);
  EXPECT_EQ(s.table().cellBack(1, ColComment), kCellRed);
  EXPECT_FALSE(s.table().cellBack(1, ColI2cAdr).isValid());
}

TEST(ScriptLoader, LineEndsAndCharacterSets) {
  // LF only, CR LF, and a last line without a line end load alike; no CR reaches a cell.
  const QByteArray variants[] = {"0,,A0 #x\n`w\n1,2", "0,,A0 #x\r\n`w\r\n1,2\r\n", "0,,A0 #x\r\n`w\n1,2"};
  // A new rig for each variant keeps the rows of an earlier load from satisfying the checks. The
  // second variant ends in CR LF and still gives 3 rows: a final line end starts no row.
  for (const QByteArray& bytes : variants) {
    ScriptRig s;
    s.loadBytes(bytes);
    ASSERT_EQ(s.table().rows(), 3);
    EXPECT_EQ(s.cell(1, ColComment), "#x");
    EXPECT_EQ(s.cell(2, ColOperation), "Cmd: Delay Keypress");
    EXPECT_EQ(s.cell(3, ColDataWr), "02");
  }
  ScriptRig utf8;
  utf8.loadBytes("0,,A0 #Grüße\r\n");
  EXPECT_EQ(utf8.cell(1, ColComment), QString::fromUtf8("#Grüße"));
  ScriptRig latin1;
  // FC and DF are not valid UTF-8 here, so the loader has to read the bytes as Latin-1 to reach
  // the same text. The literal is split after DF because the e is a hex digit too and would be
  // taken into the escape.
  latin1.loadBytes("0,,A0 #Gr\xFC\xDF" "e\r\n");
  EXPECT_EQ(latin1.cell(1, ColComment), QString::fromUtf8("#Grüße"));
}

TEST(ScriptLoader, EmptyFileAndNulBytes) {
  ScriptRig empty;
  empty.loadBytes("");
  EXPECT_EQ(empty.table().rows(), 0);
  EXPECT_EQ(empty.engine.ScriptRowCount, 0);
  EXPECT_EQ(empty.engine.LinesReadCount, 1);

  ScriptRig nul;
  // The length is given because the constructor would otherwise stop at the first NUL: 5+2+2+2+3 =
  // 14 bytes. The line of NULs keeps its row, so 1,2 lands in row 3.
  nul.loadBytes(QByteArray("0,,A0\r\n\0\0\r\n1,2", 14));
  ASSERT_EQ(nul.table().rows(), 3);
  EXPECT_EQ(nul.cell(1, ColDataRd), "A0");
  EXPECT_EQ(nul.cell(3, ColDataWr), "02");
}

TEST(ScriptLoader, LongScriptLoadsWhole) {
  QStringList lines;
  for (int i = 0; i < 1203; ++i) lines << QStringLiteral("04,,%1").arg(Hex2(i));
  ScriptRig s;
  s.load(lines);
  EXPECT_EQ(s.table().rows(), 1203);
  // Line numbers are padded to three digits, but longer ones are not cut.
  EXPECT_EQ(s.cell(1000, ColLine), "1000");
  EXPECT_EQ(s.cell(1203, ColLine), "1203");
  EXPECT_EQ(s.cell(1203, ColDataRd), Hex2(1202));
  EXPECT_EQ(s.table().plan(1203).ReadByteCount, 1);
  EXPECT_EQ(s.form.text("txttotReads"), "1203");
}

// What a run sets on the rows of a loaded script, read back whatever the table keeps it
// in: the colours and verdicts of a run, any other colour or verdict, texts set out of
// row order and again, rows dropped and grown again, and the loaded cells beneath.
TEST(ScriptLoader, WhatARunSetsReadsBackOverTheLoadedCells) {
  ScriptRig s;
  s.load({"04,,12", "", "# remark", "`A8A", "05,,34"});
  ScriptTable& t = s.table();
  const QColor blue(0, 0, 255);
  t.setCellBack(5, ColActRd, kCellGreen);
  t.setCellVerdict(5, ColActRd, kVerdictPass);
  t.setCell(5, ColActRd, QStringLiteral("34"));
  t.setCell(1, ColActRd, QStringLiteral("12"));  // before a row set already
  t.setCell(1, ColActRd, QStringLiteral("13"));  // and again
  t.setCellBack(1, ColI2cAdr, blue);
  t.setCellVerdict(1, ColDataRd, QStringLiteral("late"));
  t.setCellBack(2, ColComment, kCellRed);
  t.setCell(2, ColAdDecimal, QStringLiteral("  4660"));
  t.setCellVerdict(2, ColAdDecimal, kVerdictDecoded);
  t.setCellVerdict(2, ColAdDecimal, QString());
  t.setCellBack(3, ColDataWr, QColor());  // set to none: not the loaded colour
  const struct {
    int row, col;
    const char* text;
    QColor back;
    const char* verdict;
  } cells[] = {
      {5, ColActRd, "34", kCellGreen, "pass"},
      {5, ColI2cAdr, "8A", QColor(), ""},
      {1, ColActRd, "13", QColor(), ""},
      {1, ColI2cAdr, "88", blue, ""},
      {1, ColDataRd, "12", QColor(), "late"},
      {2, ColComment, "Script File has a blank line", kCellRed, ""},
      {2, ColAdDecimal, "  4660", QColor(), ""},
      {3, ColComment, "# remark", QColor(), ""},
      {3, ColDataWr, "", QColor(), ""},
      {4, ColOperation, "Cmd:Set I2C Adr", QColor(), ""},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.col);
    EXPECT_EQ(t.cell(c.row, c.col), QString::fromUtf8(c.text));
    EXPECT_EQ(t.cellBack(c.row, c.col), c.back);
    EXPECT_EQ(t.cellVerdict(c.row, c.col), QString::fromUtf8(c.verdict));
  }
  EXPECT_EQ(t.plan(5).ReadByteCount, 1);
  EXPECT_EQ(t.plan(2).ReadByteCount, 0);

  // Rows dropped lose what was set on them; grown again, they are empty.
  t.setRows(3);
  t.setRows(6);
  EXPECT_EQ(t.cell(5, ColActRd), QString());
  EXPECT_FALSE(t.cellBack(5, ColActRd).isValid());
  EXPECT_EQ(t.cellVerdict(5, ColActRd), QString());
  EXPECT_EQ(t.plan(5).ReadByteCount, 0);
  EXPECT_EQ(t.cell(1, ColActRd), "13");
  t.setCell(6, ColActRd, QStringLiteral("77"));
  EXPECT_EQ(t.cell(6, ColActRd), "77");
}

TEST(ScriptLoader, ReloadGivesIdenticalRowsAndClearsCounters) {
  ScriptRig s;
  s.load({"04,,00", "`A8A", "05,11"});
  // Leftovers of a run, put in by hand: pass and fail counts and a red cell, which the reload must
  // clear.
  s.form.setText("txtRdPass", "3");
  s.form.setText("txtRdFails", "2");
  s.table().setCellBack(1, ColActRd, kCellRed);
  s.engine.cmdReload2();
  // Row 1 is back at 88, although the first load ended at 8A: a load starts from the device
  // address again, not from where the last one stopped.
  EXPECT_EQ(Row(s, 1), "001|88|04||00|--|1 Reg: R:1|");
  EXPECT_EQ(Row(s, 3), "003|8A|05|11|||1 Reg: W:1|");
  EXPECT_FALSE(s.table().cellBack(1, ColActRd).isValid());
  EXPECT_EQ(s.form.text("txtRdPass"), "0");
  EXPECT_EQ(s.form.text("txtRdFails"), "0");
  EXPECT_EQ(s.form.text("txttotReads"), "1");
}

TEST(ScriptLoader, UnreadableFileKeepsTheGrid) {
  ScriptRig s;
  s.load({"04,,00"});
  // The path is set by hand, since load() would write the file and assert success. The grid may be
  // cleared only once the file could be read; the caller learns of the failure from the return
  // value, with no message box.
  s.engine.ScriptPath = s.dir.filePath("missing.txt");
  EXPECT_FALSE(s.engine.LoadScriptFile());
  EXPECT_EQ(s.table().rows(), 1);
  EXPECT_EQ(s.cell(1, ColRegAdr), "04");
  EXPECT_TRUE(s.rig.dialogs.messages.isEmpty());
}

}  // namespace
}  // namespace corvane::test
