// The grid written as CSV through the shared text-file writer: header, rows, "END",
// CR LF, replace and append, quoting, failures and the status line.
#include "ScriptRig.h"

#include "core/TextRules.h"
#include "script/ScriptCsv.h"

namespace corvane::test {
namespace {

using namespace corvane::script;

// A file that cannot be opened gives an empty array, so a missing file shows up as a plain
// mismatch in the comparisons.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The header ends in a field holding one space and so has ten fields, while a row has nine, parted
// by eight commas.
const QByteArray kHeader = "Line,I2C Adr,Reg Adr,Data_Wr,Data_Rd,Act_Rd,Operation,Comment,AD Decimal, \r\n";

TEST(ScriptCsv, WorkedExampleAfterARun) {
  ScriptRig s;
  s.load({"#check sensor", "`A8A", "0, A0   #power up", "0,,A0", "02,,xxxx", "`w100", ""});
  // Row 5 as a run leaves it when the chip answered 0x34, 0x12.
  s.table().setCell(5, ColActRd, "3412");
  // The low byte comes first: 34 12 is 0x1234, which is 4660. Both cells are set by hand because
  // no run takes place here.
  s.table().setCell(5, ColAdDecimal, "  4660");
  const QString path = s.dir.filePath("out.csv");
  ASSERT_TRUE(s.engine.cmdStartRec(path, false).ok);
  const QList<QByteArray> lines = ReadAll(path).split('\n');
  // The empty string at the end of the script is a row too, which makes seven. The header and
  // "END" add two lines, and split yields one more empty piece after the last line feed.
  ASSERT_EQ(lines.size(), 7 + 2 + 1);  // n + 2 lines, each ending in CR LF
  EXPECT_EQ(lines[0] + '\n', kHeader);
  EXPECT_EQ(lines[3], "003,8A,00,A0,,,1 Reg: W:1,#power up,\r");
  EXPECT_EQ(lines[5], "005,8A,02,,XXXX,3412,1 Reg: R:2,,  4660\r");
  EXPECT_EQ(lines[8], "END\r");
  EXPECT_EQ(lines[9], "");

  const QString status = s.form.text("Label18");
  // The count shown is one more than the seven rows.
  EXPECT_TRUE(status.startsWith(" 8 Script written: ")) << status.toStdString();
  // The expected time and date go through the shared text helpers, so the check does not depend on
  // the system's format.
  EXPECT_TRUE(status.endsWith(SystemTimeText(QTime(11, 42, 7)))) << status.toStdString();
  EXPECT_TRUE(status.contains(SystemDateText(QDate(2026, 12, 17))));
}

TEST(ScriptCsv, FreshGridGivesEmptyLines) {
  ScriptRig s;
  const QString path = s.dir.filePath("fresh.csv");
  ASSERT_TRUE(s.engine.cmdStartRec(path, false).ok);
  QByteArray expected = kHeader;
  // A fresh grid has 24 rows, and even their line numbers are empty.
  for (int i = 0; i < 24; ++i) expected += ",,,,,,,,\r\n";
  expected += "END\r\n";
  EXPECT_EQ(ReadAll(path), expected);
}

TEST(ScriptCsv, AppendAddsReplaceKeepsOnlyTheLastTable) {
  ScriptRig s;
  s.load({"04,,00"});
  const QString path = s.dir.filePath("runs.csv");
  const QByteArray one = kHeader + "001,88,04,,00,--,1 Reg: R:1,,\r\nEND\r\n";
  // The first append finds no file and has to create it.
  ASSERT_TRUE(s.engine.cmdStartRec(path, true).ok);
  ASSERT_TRUE(s.engine.cmdStartRec(path, true).ok);
  // Each append writes a whole table, with its own header and "END".
  EXPECT_EQ(ReadAll(path), one + one);
  ASSERT_TRUE(s.engine.cmdStartRec(path, false).ok);
  EXPECT_EQ(ReadAll(path), one);
}

TEST(ScriptCsv, CellsWithSeparatorsAreQuoted) {
  ScriptRig s;
  s.load({"04,,00 #a, b", "#say \"hi\"", "#\xC3\xA4rger"});
  EXPECT_EQ(CsvRowLine(s.table(), 1), "001,88,04,,00,--,1 Reg: R:1,\"#a, b\",");
  // Each inner quote is doubled and the cell is then wrapped in quotes, so "hi" at its end leaves
  // three in a row.
  EXPECT_EQ(CsvRowLine(s.table(), 2), "002,88,,,,,NOP,\"#say \"\"hi\"\"\",");
  s.table().setCell(3, ColAdDecimal, "x\ny");
  EXPECT_EQ(CsvRowLine(s.table(), 3), QString::fromUtf8("003,88,,,,,NOP,#ärger,\"x\ny\""));
  // A carriage return alone ends a line for many readers too.
  s.table().setCell(2, ColAdDecimal, "x\ry");
  EXPECT_EQ(CsvRowLine(s.table(), 2), "002,88,,,,,NOP,\"#say \"\"hi\"\"\",\"x\ry\"");
  const QString path = s.dir.filePath("utf8.csv");
  ASSERT_TRUE(s.engine.cmdStartRec(path, false).ok);
  EXPECT_TRUE(ReadAll(path).contains("#\xC3\xA4rger"));
}

TEST(ScriptCsv, WriteFailureLeavesStatusAlone) {
  ScriptRig s;
  s.load({"04,,00"});
  s.form.setText("Label18", "before");
  // On Linux /dev/full can be opened but refuses the data as if the disk were full. The folder
  // below covers the other case, a path that cannot be opened for writing.
  const TextWriteResult full = s.engine.cmdStartRec("/dev/full", false);
  EXPECT_FALSE(full.ok);
  EXPECT_FALSE(full.error.isEmpty());
  const TextWriteResult folder = s.engine.cmdStartRec(s.dir.path(), false);
  EXPECT_FALSE(folder.ok);
  EXPECT_EQ(s.form.text("Label18"), "before");
}

TEST(ScriptCsv, ProposedNameFollowsTheScript) {
  ScriptRig s;
  // In these cases only a dot with three characters after it is replaced; a longer ending such as
  // ".script" stays and ".csv" is added. No script gives no proposal.
  const struct {
    const char* script;
    const char* proposed;
  } cases[] = {
      {"", ""},
      {"/s/test.txt", "/s/test.csv"},
      {"/s/test", "/s/test.csv"},
      {"/s/a.b/run", "/s/a.b/run.csv"},
      // A dot in a folder's name is no extension, even four characters from the end.
      {"/s/a.b/c", "/s/a.b/c.csv"},
      {"C:\\s\\a.b\\c", "C:\\s\\a.b\\c.csv"},
      {"ab", "ab.csv"},
      {"/s/x.script", "/s/x.script.csv"},
  };
  for (const auto& c : cases) {
    s.engine.ScriptPath = QString::fromUtf8(c.script);
    EXPECT_EQ(s.engine.ProposedCsvName(), QString::fromUtf8(c.proposed)) << c.script;
  }
}

}  // namespace
}  // namespace corvane::test
