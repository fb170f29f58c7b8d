#pragma once
// The script grid as comma-separated lines: the header, one line per grid row, "END".
#include <QIODevice>
#include <QString>

#include "script/ScriptTable.h"

namespace corvane::script {

QString CsvHeaderLine();
// A row's cells in column order, separated by ",". A cell holding a comma, a double
// quote or a line break is quoted, its quotes doubled; every other cell as shown.
QString CsvRowLine(const ScriptTable& table, int row);
// Header, every row of the grid and "END", each ending in CR LF.
bool WriteCsvLines(QIODevice& out, const ScriptTable& table);

}  // namespace corvane::script
