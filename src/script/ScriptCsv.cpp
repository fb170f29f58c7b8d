/*
 * Turns the script grid into comma-separated text and writes it to a file, then reports success on
 * the form. ScriptEngine::cmdStartRec hands WriteCsvLines to the file writer as a callback, which
 * builds each line from table_ as it goes. The proposed file name comes from ScriptPath alone and
 * touches neither grid nor file.
 */
#include "script/ScriptCsv.h"

#include "core/TextRules.h"
#include "core/ControlSurface.h"
#include "script/ScriptEngine.h"

namespace corvane::script {

namespace {

QString CsvCell(const QString& text) {
  const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                     text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
  if (!quote) return text;
  QString inner = text;
  // Inner quotes are doubled before the outer pair goes on, so a"b becomes "a""b".
  inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + inner + QLatin1Char('"');
}

}  // namespace

QString CsvHeaderLine() {
  QString line;
  // The last header gets a comma too, so this line ends in a comma and a space, unlike the rows.
  for (const ColumnDesign& column : kColumns) line += QString::fromLatin1(column.header) + QLatin1Char(',');
  return line + QLatin1Char(' ');
}

QString CsvRowLine(const ScriptTable& table, int row) {
  QString line;
  for (int c = 1; c <= kColumnCount; ++c) {
    if (c > 1) line += QLatin1Char(',');
    line += CsvCell(table.cell(row, c));
  }
  return line;
}

bool WriteCsvLines(QIODevice& out, const ScriptTable& table) {
  if (!WriteLine(out, CsvHeaderLine())) return false;
  // Grid rows count from 1 and empty ones are written too; the first failed write ends the output
  // without "END".
  for (int r = 1; r <= table.rows(); ++r)
    if (!WriteLine(out, CsvRowLine(table, r))) return false;
  return WriteLine(out, QStringLiteral("END"));
}

TextWriteResult ScriptEngine::cmdStartRec(const QString& path, bool append) {
  const TextWriteResult result =
      WriteTextFile(path, append, [this](QIODevice& out) { return WriteCsvLines(out, table_); },
                    p_.env.appendsTakenBack ? AppendFailure::TakeBack : AppendFailure::KeepWritten);
  if (result.ok) {
    // One reading of the clock serves both date and time, so they cannot straddle midnight.
    const QDateTime at = now();
    form_.setText(control::Status, SignedText(LinesReadCount) + QStringLiteral(" Script written: ") +
                                       SystemDateText(at.date()) + QLatin1Char(' ') + SystemTimeText(at.time()));
  }
  return result;
}

QString ScriptEngine::ProposedCsvName() const {
  const QString& path = ScriptPath;
  if (path.isEmpty()) return {};
  // "name.txt" becomes "name.csv"; a name without a three-letter extension keeps all
  // of itself and gets ".csv".
  const QString extension = path.right(3);
  // The separator checks keep a dot in a folder name from counting: "a.b/c" gives "a.b/c.csv".
  const bool dotAndThree = path.size() >= 4 && path[path.size() - 4] == QLatin1Char('.') &&
                           !extension.contains(QLatin1Char('/')) && !extension.contains(QLatin1Char('\\'));
  if (dotAndThree) return path.left(path.size() - 4) + QStringLiteral(".csv");
  return path + QStringLiteral(".csv");
}

}  // namespace corvane::script
