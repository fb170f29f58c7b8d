/*
 * Turns a view of logged runs into a picture, a JSON object or a CSV table. The figures are passed
 * in beside the plot, and figures[k] must belong to its series k. PNG and SVG share the plot's one
 * paint method, while the table runs from LogTableRows through LogTableCells to the CSV writer.
 * The file writers give WriteTextFile a callback that returns false when content could not be
 * written. Time texts are parsed here too, into the seconds a view counts in.
 */
#include "measure/LogReport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <cmath>

#include "core/TextRules.h"
#include "measure/SampleLog.h"
#include "measure/SampleLogReader.h"
#include "measure/SampleTiming.h"

namespace corvane {

namespace {

QString JsonText(const QString& s) {
  QString out = QStringLiteral("\"");
  for (const QChar c : s) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
    if (c.unicode() < 0x20) {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
      continue;
    }
    out += c;
  }
  return out + QLatin1Char('"');
}

// The view holds seconds. UTC is rounded to whole milliseconds, run time to thousandths of one:
// 1.2345678 s is rounded to 1234568 and comes out as 1234.568 ms.
QString AxisX(double x, LogAxis axis) {
  return axis == LogAxis::Utc ? JsonText(UtcText(static_cast<std::int64_t>(std::llround(x * 1e3))))
                              : JsonNumber(std::round(x * 1e6) / 1e3);
}

}  // namespace

QImage LogPicture(const LogPlot& plot, const LogView& view, const std::vector<LogSpanFigures>& figures, QSize size,
                  const QFont& font) {
  QImage image(size, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, so the fill must come before painting.
  image.fill(Qt::white);
  QPainter p(&image);
  p.setFont(font);
  plot.paint(p, size, view, &figures);
  return image;
}

TextWriteResult WriteLogPng(const QString& path, const QImage& picture) {
  return WriteTextFile(path, false, [&](QIODevice& out) { return picture.save(&out, "PNG"); });
}

TextWriteResult WriteLogSvg(const QString& path, const LogPlot& plot, const LogView& view,
                            const std::vector<LogSpanFigures>& figures, QSize size, const QFont& font) {
  return WriteTextFile(path, false, [&](QIODevice& out) {
    // Drawn into memory first: the generator reports no failed write of its own.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
      // The inner block ends the painter, then the generator. The SVG is complete in the buffer
      // only after that, so the bytes are read outside it.
      QSvgGenerator svg;
      svg.setOutputDevice(&buffer);
      svg.setSize(size);
      svg.setViewBox(QRect(QPoint(0, 0), size));
      svg.setTitle(QStringLiteral("Logged run"));
      QPainter p(&svg);
      p.setFont(font);
      plot.paint(p, size, view, &figures);
    }
    const QByteArray& bytes = buffer.data();
    // An empty drawing or a short write counts as a failure.
    return !bytes.isEmpty() && out.write(bytes) == bytes.size();
  });
}

QString LogStatisticsJson(const LogPlot& plot, const LogView& view, const std::vector<LogSpanFigures>& figures) {
  QString logs;
  // Stops at the shorter list, so a series without figures is left out.
  for (std::size_t k = 0; k < plot.series().size() && k < figures.size(); ++k) {
    const LogSeries& s = *plot.series()[k];
    if (!logs.isEmpty()) logs += QLatin1Char(',');
    logs += QStringLiteral("{\"file\":%1,\"board\":%2,\"chip\":%3,\"serial\":%4,\"rows\":%5,\"statistics\":%6}")
                .arg(JsonText(s.file), JsonText(s.board), JsonText(s.chip), JsonText(s.serial))
                .arg(figures[k].lastRow - figures[k].firstRow)
                .arg(StatisticsObjectJson(figures[k].timing));
  }
  const bool utc = view.axis == LogAxis::Utc;
  return QStringLiteral("{\"%1\":%2,\"%3\":%4,\"logs\":[%5]}")
      .arg(utc ? QStringLiteral("from_utc") : QStringLiteral("from_ms"), AxisX(view.from, view.axis),
           utc ? QStringLiteral("to_utc") : QStringLiteral("to_ms"), AxisX(view.to, view.axis), logs);
}

std::vector<LogTableRow> LogTableRows(const LogPlot& plot, const std::vector<LogSpanFigures>& figures) {
  std::vector<LogTableRow> rows;
  for (std::size_t k = 0; k < plot.series().size() && k < figures.size(); ++k) {
    const LogSeries& s = *plot.series()[k];
    const LogSpanFigures& f = figures[k];
    const QString unit = s.segments.empty() ? SampleUnitName(SampleUnit::Counts) : SampleUnitName(s.segments.back().unit);
    rows.push_back({k, QStringLiteral("span shown"), unit, f.statistics});
    for (std::size_t g = 0; g < s.segments.size(); ++g) {
      const LogSegment& seg = s.segments[g];
      // Both ranges are half-open: with rows [100, 200) shown, segment [50, 100) is skipped and
      // [50, 101) is listed, with statistics over all its 51 rows.
      if (seg.end <= f.firstRow || seg.begin >= f.lastRow) continue;
      // The number is the segment's place in the whole log, so skipped segments leave gaps in the
      // numbering.
      rows.push_back({k, QStringLiteral("segment %1: %2").arg(g + 1).arg(SegmentSettingsText(seg.settings)),
                      SampleUnitName(seg.unit), RunStatistics(StatisticsOf(s, seg.begin, seg.end))});
    }
  }
  return rows;
}

// Titles and the cells of LogTableCells are matched by position alone: a column added or moved
// here must change there too.
QStringList LogTableHeader() {
  return {QStringLiteral("log"),          QStringLiteral("span"),         QStringLiteral("unit"),
          QStringLiteral("samples"),      QStringLiteral("readings"),     QStringLiteral("not readings"),
          QStringLiteral("mean"),         QStringLiteral("SD"),           QStringLiteral("minimum"),
          QStringLiteral("maximum"),      QStringLiteral("peak-to-peak"), QStringLiteral("raw mean"),
          QStringLiteral("raw SD")};
}

QStringList LogTableCells(const LogPlot& plot, const LogTableRow& row) {
  const SampleStatistics& st = row.statistics;
  const auto moments = [](const RunningMoments& m, int which) -> QString {
    // With a count of zero there is no mean or extreme to show.
    if (m.count == 0) return QStringLiteral("-");
    switch (which) {
      case 0:
        return QString::number(m.mean, 'f', 3);
      case 1:
        return QString::number(StandardDeviation(m), 'f', 3);
      case 2:
        return PlainText(m.min);
      case 3:
        return PlainText(m.max);
      default:
        return PlainText(PeakToPeak(m));
    }
  };
  return {plot.series()[row.series]->label(), row.what, row.unit, QString::number(st.count), QString::number(st.readings()),
          NotReadingsText(st.statuses), moments(st.value, 0), moments(st.value, 1), moments(st.value, 2),
          moments(st.value, 3), moments(st.value, 4), moments(st.raw, 0), moments(st.raw, 1)};
}

TextWriteResult WriteLogTableCsv(const QString& path, const LogPlot& plot, const std::vector<LogTableRow>& rows) {
  const auto csvField = [](const QString& s) {
    // Segment texts can contain commas, so such fields are quoted and their own quotes doubled.
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"'))) return s;
    return QLatin1Char('"') + QString(s).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
  };
  return WriteTextFile(path, false, [&](QIODevice& out) {
    QStringList header;
    for (const QString& h : LogTableHeader()) header << csvField(h);
    if (!WriteLine(out, header.join(QLatin1Char(',')))) return false;
    for (const LogTableRow& row : rows) {
      QStringList cells;
      for (const QString& c : LogTableCells(plot, row)) cells << csvField(c);
      if (!WriteLine(out, cells.join(QLatin1Char(',')))) return false;
    }
    return true;
  });
}

// Tries a UTC time, then a number with a unit, then a clock time. utc must not be null: it is
// written even when nothing is recognised.
std::optional<double> ParseLogTime(const QString& text, bool* utc) {
  const QString t = text.trimmed();
  *utc = false;
  if (const auto ms = ParseUtcMs(t.toStdString())) {
    *utc = true;
    return static_cast<double>(*ms) / 1e3;
  }
  static const QRegularExpression span(QStringLiteral("^([0-9]{1,9}(?:\\.[0-9]{1,6})?)(ms|s|m|h)$"));
  // Lower-casing makes 10M ten minutes. 1.5h gives 1.5 x 3600 = 5400 seconds; a sign or a missing
  // unit does not match.
  if (const auto m = span.match(t.toLower()); m.hasMatch()) {
    const QString unit = m.captured(2);
    const double scale = unit == QLatin1String("ms") ? 1e-3 : unit == QLatin1String("s") ? 1 : unit == QLatin1String("m") ? 60 : 3600;
    return m.captured(1).toDouble() * scale;
  }
  static const QRegularExpression clock(QStringLiteral("^([0-9]{1,6}):([0-5][0-9]):([0-5][0-9](?:\\.[0-9]{1,6})?)$"));
  // 1:02:03.5 gives 3600 + 120 + 3.5 = 3723.5 seconds. Hours may exceed 23, but 1:60:00 is
  // refused.
  if (const auto m = clock.match(t); m.hasMatch())
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
  return std::nullopt;
}

}  // namespace corvane
