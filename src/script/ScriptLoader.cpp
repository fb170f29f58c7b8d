// Loading a script into the grid: one row per line, with its operation, byte counts,
// delay and remarks; "Reload".
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QStringDecoder>

#include "boardlink/TextRules.h"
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

}  // namespace

bool ScriptEngine::LoadScriptFile() {
  for (const QString& name : {control::TotReads, control::RdPass, control::RdFails}) form_.setText(name, QStringLiteral("0"));
  ScriptReadCount = 0;

  // One read of the whole file: a pipe gives every line that arrives.
  const WholeFileRead read = ReadWholeFile(ScriptPath, kMaxScriptBytes);
  LoadRefused = read.refused;
  LoadError = read.error;
  // A read that failed part-way keeps the lines that came before it.
  if (read.refused || (!read.ok && read.bytes.isEmpty())) return false;
  const QString fileName = QFileInfo(ScriptPath).fileName();
  form_.setText(control::Form, QStringLiteral("Processing ") + ScriptPath);
  form_.setText(control::Form, QStringLiteral("Processing ") + fileName);

  int r = 0;
  LinesReadCount = 1;
  form_.setText(control::LastLoad, SystemTimeText(now().time()));
  table_.resetRows(1);
  const QColor face = ButtonFace();
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QByteArray& bytes = read.bytes;
  for (qsizetype at = 0; at < bytes.size();) {
    const auto [length, next] = NextLine(bytes, at);
    r += 1;
    table_.setCellBack(r, ColLine, face);
    table_.setCell(r, ColOperation, QStringLiteral("NOP"));
    table_.plan(r) = RowPlan{};
    if (r == 1) DefaultI2cAdr = HexText(p_.tx.I2cAddrWrite);
    table_.setCell(r, ColI2cAdr, DefaultI2cAdr);
    LinesReadCount += 1;
    loadLine(r, DecodeLine(utf8, QByteArrayView(bytes.constData() + at, length)));
    table_.setCell(r, ColLine, QStringLiteral("%1").arg(r, 3, 10, QLatin1Char('0')));
    at = next;
  }
  table_.setRows(r);
  ScriptRowCount = r;

  form_.setVisible(control::ScriptExec, true);
  form_.setText(control::TotLines, QString::number(r));
  form_.setText(control::Form, QStringLiteral("[ ") + fileName + QStringLiteral(" ]    Script IC Send / Receive"));
  return true;
}

void ScriptEngine::loadLine(int row, QString line) {
  line.replace(QChar(9), QLatin1Char(' '));
  line.replace(QChar(15), QLatin1Char(' '));
  if (line.isEmpty()) {
    table_.setCell(row, ColComment, QStringLiteral("Script File has a blank line"));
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
  table_.setCell(row, ColComment, comment);
  if (command) {
    loadCommandLine(row, line, comment);
  } else if (!line.isEmpty()) {
    loadDataLine(row, line, comment);
  }
}

void ScriptEngine::loadCommandLine(int row, const QString& line, const QString& comment) {
  const QChar letter = line.size() > 1 ? line[1] : QChar();
  if (letter == QLatin1Char('A')) {
    if (line.size() == 4) {
      DefaultI2cAdr = line.right(2).toUpper();
      table_.setCell(row, ColI2cAdr, DefaultI2cAdr);
    } else {
      DefaultI2cAdr = QStringLiteral("0") + line.right(1).toUpper();
    }
    table_.setCell(row, ColOperation, QStringLiteral("Cmd:Set I2C Adr"));
  } else if (letter == QLatin1Char('w') && line.size() == 2) {
    table_.plan(row).RowDelay = -1;
    table_.setCell(row, ColOperation, QStringLiteral("Cmd: Delay Keypress"));
  } else if (letter == QLatin1Char('w')) {
    const QString delay = line.mid(2).toUpper();
    const auto markError = [&](const char* reason) {
      table_.plan(row).RowDelay = 0;
      table_.setCell(row, ColOperation, QStringLiteral("Error Delay_Time"));
      table_.setCell(row, ColComment, comment + QString::fromLatin1(reason));
      table_.setCellBack(row, ColOperation, kCellRed);
      table_.setCellBack(row, ColComment, kCellRed);
    };
    if (!IsNumeric(delay)) {
      markError("Delay Error: Time not numeric");
    } else if (const std::int32_t ms = RoundHalfEven(LeadingNumber(delay)); ms < -32768 || ms > 32767) {
      markError("Delay Error: Time out of range");
    } else {
      table_.plan(row).RowDelay = ms;
      table_.setCell(row, ColOperation, QStringLiteral("Cmd:Delay :") + delay + QStringLiteral(": mSec"));
    }
  } else {
    table_.setCell(row, ColOperation, QStringLiteral("Cmd:"));
  }
}

void ScriptEngine::loadDataLine(int row, QString line, const QString& comment) {
  line.remove(QLatin1Char(' '));
  QStringList fields;
  for (int k = 0; k < kDataFields; ++k) fields << QString();
  SplitFields(line, fields, 1, QStringLiteral(","));
  const QString reg = PadField(fields[0], true);
  const QString wr = PadField(fields[1], false);
  const QString rd = PadField(fields[2], false);

  RowPlan& plan = table_.plan(row);
  plan.RegByteCount = ByteCount(reg);
  plan.WriteByteCount = ByteCount(wr);
  plan.ReadByteCount = ByteCount(rd);

  QString operation;
  if (plan.RegByteCount >= 1) {
    operation = QString::number(plan.RegByteCount) + QStringLiteral(" Reg:");
  } else {
    table_.setCell(row, ColComment, QStringLiteral("No Internal Register") + comment);
  }
  if (plan.WriteByteCount >= 1) operation += QStringLiteral(" W:") + QString::number(plan.WriteByteCount);
  if (plan.ReadByteCount >= 1) operation += QStringLiteral(" R:") + QString::number(plan.ReadByteCount);
  table_.setCell(row, ColOperation, operation);

  table_.setCell(row, ColRegAdr, reg);
  table_.setCell(row, ColDataWr, wr);
  table_.setCell(row, ColDataRd, rd);
  if (!rd.isEmpty()) {
    ScriptReadCount += 1;
    form_.setText(control::TotReads, QString::number(ScriptReadCount));
    table_.setCell(row, ColActRd, QStringLiteral("--"));
  }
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
