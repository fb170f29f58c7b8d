#pragma once
// What is taken away from logged runs: the picture of a view as PNG or SVG, and the
// statistics of the span shown and of each segment as JSON or CSV, all written through
// the shared file writer.
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/TextFileWriter.h"
#include "measure/LogPlot.h"

namespace corvane {

// The picture of `view` at `size` in `font`, with the histogram and the legend's figures.
QImage LogPicture(const LogPlot& plot, const LogView& view, const std::vector<LogSpanFigures>& figures, QSize size,
                  const QFont& font);

// The files themselves (replaced whole, or nothing changed on a failure).
TextWriteResult WriteLogPng(const QString& path, const QImage& picture);
TextWriteResult WriteLogSvg(const QString& path, const LogPlot& plot, const LogView& view,
                            const std::vector<LogSpanFigures>& figures, QSize size, const QFont& font);

// {"from_ms": …, "to_ms": … (run time; "from_utc", "to_utc" on the UTC axis), "logs": [{"file", "board", "chip",
// "serial", "statistics": {the figures a collection's summary gives, with its segments}},
// …]}: per series, the rows shown, by the collection's statistics rule.
QString LogStatisticsJson(const LogPlot& plot, const LogView& view, const std::vector<LogSpanFigures>& figures);

// One row per series for the span shown and one per segment it shows (each segment
// whole): what the viewer's statistics table holds.
struct LogTableRow {
  std::size_t series = 0;
  QString what;      // "span shown", or "segment 2: als, 1000 lux, 16 bits, 8 ms"
  QString unit;
  SampleStatistics statistics;
};
std::vector<LogTableRow> LogTableRows(const LogPlot& plot, const std::vector<LogSpanFigures>& figures);
// The table's column titles and a row's cells, as the viewer shows them and the CSV has them.
QStringList LogTableHeader();
QStringList LogTableCells(const LogPlot& plot, const LogTableRow& row);
TextWriteResult WriteLogTableCsv(const QString& path, const LogPlot& plot, const std::vector<LogTableRow>& rows);

// A time as --from and --to take it: run time as "90s", "10m", "2h", "500ms" or
// "H:MM:SS[.fff]" (seconds of run time), or a UTC time "2027-01-04T22:10:05Z"
// (seconds since 1970, and `utc` set). Nothing for any other text.
std::optional<double> ParseLogTime(const QString& text, bool* utc);

}  // namespace corvane
