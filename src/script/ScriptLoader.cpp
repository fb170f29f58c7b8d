// Loading a script into the grid: one row per line, with its operation, byte counts,
// delay and remarks; "Reload".
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QStringDecoder>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/TextRules.h"
#include "core/ControlSurface.h"
#include "core/ProgramEvents.h"
#include "core/WholeFileReader.h"
#include "script/ScriptEngine.h"

namespace corvane::script {

namespace {

constexpr int kDataFields = 11;
constexpr QChar kCommandMark = QChar(96);  // grave accent

QColor ButtonFace() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::palette().color(QPalette::Button)
                                                                      : QColor(240, 240, 240);
}

// A line as UTF-8 where it is valid UTF-8, else as 8-bit Latin-1.
QString DecodeLine(QStringDecoder& utf8, QByteArrayView bytes) {
  utf8.resetState();
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  return text;
}

// The length of the line starting at `at` and where the next one starts: CR, LF and
// CR LF each end a line.
std::pair<qsizetype, qsizetype> NextLine(const QByteArray& bytes, qsizetype at) {
  const char* begin = bytes.constData() + at;
  const char* end = bytes.constData() + bytes.size();
  const char* p = begin;
  while (p != end && *p != '\n' && *p != '\r') ++p;
  const qsizetype length = p - begin;
  if (p != end && *p++ == '\r' && p != end && *p == '\n') ++p;
  return {length, p - bytes.constData()};
}

// Bytes of a hexadecimal field after normalisation: half its characters, halves to even.
int ByteCount(const QString& field) {
  return field.isEmpty() ? 0 : RoundHalfEven(static_cast<double>(field.size()) / 2.0);
}

QString PadField(const QString& field, bool evenOnly) {
  const auto n = field.size();
  const bool pad = n == 1 || (!evenOnly && n == 3);
  return (pad ? QStringLiteral("0") + field : field).toUpper();
}

// One script line made into its row: the cells it starts with, its plan, the device
// address the rows after it get, and whether it reads.
struct LineLoad {
  RowCells& cells;
  RowPlan plan;
  QString address;  // the default address: on entry the row's, on return the next row's
  bool read = false;

  void set(int col, const QString& text) { cells.text[col - 1] = text; }
  void paint(int col, const QColor& colour) { cells.back[col - 1] = colour; }
  QString get(int col) const { return cells.text[col - 1]; }
};

void LoadCommandLine(LineLoad& row, const QString& line, const QString& comment) {
  const QChar letter = line.size() > 1 ? line[1] : QChar();
  if (letter == QLatin1Char('A')) {
    if (line.size() == 4) {
      row.address = line.right(2).toUpper();
      row.set(ColI2cAdr, row.address);
    } else {
      row.address = QStringLiteral("0") + line.right(1).toUpper();
    }
    row.set(ColOperation, QStringLiteral("Cmd:Set I2C Adr"));
  } else if (letter == QLatin1Char('w') && line.size() == 2) {
    row.plan.RowDelay = -1;
    row.set(ColOperation, QStringLiteral("Cmd: Delay Keypress"));
  } else if (letter == QLatin1Char('w')) {
    const QString delay = line.mid(2).toUpper();
    const auto markError = [&](const char* reason) {
      row.plan.RowDelay = 0;
      row.set(ColOperation, QStringLiteral("Error Delay_Time"));
      row.set(ColComment, comment + QString::fromLatin1(reason));
      row.paint(ColOperation, kCellRed);
      row.paint(ColComment, kCellRed);
    };
    if (!IsNumeric(delay)) {
      markError("Delay Error: Time not numeric");
    } else if (const std::int32_t ms = RoundHalfEven(LeadingNumber(delay)); ms < -32768 || ms > 32767) {
      markError("Delay Error: Time out of range");
    } else {
      row.plan.RowDelay = ms;
      row.set(ColOperation, QStringLiteral("Cmd:Delay :") + delay + QStringLiteral(": mSec"));
    }
  } else {
    row.set(ColOperation, QStringLiteral("Cmd:"));
  }
}

void LoadDataLine(LineLoad& row, QString line, const QString& comment) {
  line.remove(QLatin1Char(' '));
  QStringList fields;
  for (int k = 0; k < kDataFields; ++k) fields << QString();
  SplitFields(line, fields, 1, QStringLiteral(","));
  const QString reg = PadField(fields[0], true);
  const QString wr = PadField(fields[1], false);
  const QString rd = PadField(fields[2], false);

  RowPlan& plan = row.plan;
  plan.RegByteCount = ByteCount(reg);
  plan.WriteByteCount = ByteCount(wr);
  plan.ReadByteCount = ByteCount(rd);

  QString operation;
  if (plan.RegByteCount >= 1) {
    operation = QString::number(plan.RegByteCount) + QStringLiteral(" Reg:");
  } else {
    row.set(ColComment, QStringLiteral("No Internal Register") + comment);
  }
  if (plan.WriteByteCount >= 1) operation += QStringLiteral(" W:") + QString::number(plan.WriteByteCount);
  if (plan.ReadByteCount >= 1) operation += QStringLiteral(" R:") + QString::number(plan.ReadByteCount);
  row.set(ColOperation, operation);

  row.set(ColRegAdr, reg);
  row.set(ColDataWr, wr);
  row.set(ColDataRd, rd);
  if (!rd.isEmpty()) {
    row.read = true;
    row.set(ColActRd, QStringLiteral("--"));
  }
}

// Row `r` of a script from its line (no line end; tabs not yet replaced), the default
// address in `row.address` when the row starts.
void LoadLine(LineLoad& row, int r, QString line, const QColor& face) {
  for (int c = 1; c <= kColumnCount; ++c) {
    row.cells.text[c - 1].clear();
    row.cells.back[c - 1] = QColor();
  }
  row.paint(ColLine, face);
  row.set(ColOperation, QStringLiteral("NOP"));
  row.set(ColI2cAdr, row.address);
  row.set(ColLine, QStringLiteral("%1").arg(r, 3, 10, QLatin1Char('0')));

  line.replace(QChar(9), QLatin1Char(' '));
  line.replace(QChar(15), QLatin1Char(' '));
  if (line.isEmpty()) {
    row.set(ColComment, QStringLiteral("Script File has a blank line"));
    return;
  }
  const bool command = line.startsWith(kCommandMark);
  // The first "#" starts the comment; what stands before it loses its spaces. Without
  // a comment the spaces stay for now.
  QString comment;
  const auto hash = line.indexOf(QLatin1Char('#'));
  if (hash >= 0) {
    comment = line.mid(hash);
    line = line.left(hash).remove(QLatin1Char(' '));
  }
  row.set(ColComment, comment);
  if (command) {
    LoadCommandLine(row, line, comment);
  } else if (!line.isEmpty()) {
    LoadDataLine(row, line, comment);
  }
}

// A loaded script as the grid keeps it: the file's bytes, where each line starts (four
// bytes a row), and the rows where the device address changes. A row's cells and plan
// are made again from its line when they are asked for.
class LoadedScript final : public RowSource {
 public:
  int rows() const override { return static_cast<int>(starts.size()); }

  void cellsOf(int row, RowCells& out, RowPlan& plan) const override {
    const std::uint32_t at = starts[static_cast<std::size_t>(row - 1)];
    LineLoad load{out, {}, addressOf(row)};
    LoadLine(load, row, text(at, NextLine(bytes, at).first), face);
    plan = load.plan;
  }

  QString text(qsizetype at, qsizetype length) const {
    return DecodeLine(utf8, QByteArrayView(bytes.constData() + at, length));
  }

  // The default address row `row` starts with.
  const QString& addressOf(int row) const {
    const auto after = std::upper_bound(addressFrom.begin(), addressFrom.end(), row,
                                        [](int r, const std::pair<int, QString>& change) { return r < change.first; });
    return std::prev(after)->second;
  }

  QByteArray bytes;
  std::vector<std::uint32_t> starts;
  std::vector<std::pair<int, QString>> addressFrom;  // (first row, address), by row; the first from row 1
  QColor face;

 private:
  mutable QStringDecoder utf8{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
};

// A line that makes a row of nothing but its remark: no read, no address. Most of a
// long script's lines are such or plain data; only the rest need the whole loader.
bool IsEmptyOrRemark(const char* at, qsizetype length) {
  for (qsizetype i = 0; i < length; ++i) {
    const char c = at[i];
    if (c == '#') return true;
    if (c != ' ' && c != '\t' && c != 15) return false;
  }
  return true;
}

}  // namespace

bool ScriptEngine::LoadScriptFile() {
  for (const QString& name : {control::TotReads, control::RdPass, control::RdFails}) form_.setText(name, QStringLiteral("0"));
  ScriptReadCount = 0;

  // One read of the whole file: a pipe gives every line that arrives.
  WholeFileRead read = ReadWholeFile(ScriptPath, kMaxScriptBytes);
  LoadRefused = read.refused;
  LoadError = read.error;
  // A read that failed part-way keeps the lines that came before it.
  if (read.refused || (!read.ok && read.bytes.isEmpty())) return false;
  const QString fileName = QFileInfo(ScriptPath).fileName();
  form_.setText(control::Form, QStringLiteral("Processing ") + ScriptPath);
  form_.setText(control::Form, QStringLiteral("Processing ") + fileName);

  LinesReadCount = 1;
  form_.setText(control::LastLoad, SystemTimeText(now().time()));
  auto script = std::make_shared<LoadedScript>();
  script->bytes = std::move(read.bytes);
  script->face = ButtonFace();
  const QByteArray& bytes = script->bytes;
  // Room for every line at once, so the table never grows by copying.
  std::size_t lineCount = 0;
  for (qsizetype at = 0; at < bytes.size(); ++lineCount) at = NextLine(bytes, at).second;
  script->starts.reserve(lineCount);

  RowCells scratch;
  LineLoad row{scratch, {}, DefaultI2cAdr};
  for (qsizetype at = 0; at < bytes.size();) {
    const auto [length, next] = NextLine(bytes, at);
    const int r = static_cast<int>(script->starts.size()) + 1;
    if (r == 1) row.address = HexText(p_.tx.I2cAddrWrite);
    if (script->addressFrom.empty() || script->addressFrom.back().second != row.address)
      script->addressFrom.emplace_back(r, row.address);
    script->starts.push_back(static_cast<std::uint32_t>(at));
    if (!IsEmptyOrRemark(bytes.constData() + at, length)) {
      row.plan = RowPlan{};
      row.read = false;
      LoadLine(row, r, script->text(at, length), script->face);
      if (row.read) ScriptReadCount += 1;
    }
    LinesReadCount += 1;
    at = next;
  }
  DefaultI2cAdr = row.address;
  const int r = script->rows();
  table_.adoptRows(std::move(script));
  ScriptRowCount = r;

  form_.setText(control::TotReads, QString::number(ScriptReadCount));
  form_.setVisible(control::ScriptExec, true);
  form_.setText(control::TotLines, QString::number(r));
  form_.setText(control::Form, QStringLiteral("[ ") + fileName + QStringLiteral(" ]    Script IC Send / Receive"));
  return true;
}

void ScriptEngine::cmdReload2() {
  p_.script.AbortRequest = false;
  if (!ScriptFileChosen) return;
  for (const QString& name : {control::ExecAll, control::RunContinuous, control::Abort}) form_.setVisible(name, false);
  LetEventsRun(p_);
  form_.setText(control::RdFails, QString());
  form_.setText(control::RdPass, QString());
  LoadScriptFile();
  form_.setVisible(control::ExecAll, true);
  form_.setVisible(control::RunContinuous, true);
  LetEventsRun(p_);
}

}  // namespace corvane::script
