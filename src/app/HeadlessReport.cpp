// `corvane-als report LOG…`: the picture of logged runs drawn offscreen (no display
// needed) as PNG and SVG, and their statistics as JSON; the statistics' summary lines
// on standard output. A log that cannot be read ends the run with status 2, naming the
// file, the line and why.
#include <QGuiApplication>
#include <memory>
#include <vector>

#include "app/HeadlessBoard.h"
#include "app/StandardOutput.h"
#include "app/Subcommands.h"
#include "measure/LogReport.h"
#include "measure/SampleLogReader.h"

namespace corvane {

namespace {

// The picture's size: a page's width, readable when printed.
constexpr QSize kReportPicture{1400, 800};

bool WriteOutput(const QString& what, const TextWriteResult& result) {
  if (result.ok) return true;
  PrintLine(stderr, QStringLiteral("Cannot write the %1: %2").arg(what, result.error));
  return false;
}

}  // namespace

int RunReportSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv) {
  // Drawn into images and files only: no window system is asked for.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  bool fromUtc = false, toUtc = false;
  std::optional<double> from, to;
  for (const auto& [name, value, utc] : {std::tuple{"from", &from, &fromUtc}, std::tuple{"to", &to, &toUtc}}) {
    const QString option = QString::fromLatin1(name);
    if (!parser.isSet(option)) continue;
    *value = ParseLogTime(parser.value(option), utc);
    if (!*value)
      return UsageError(QStringLiteral("Invalid value for --%1: \"%2\" (a run time such as 90s, 10m, 1:30:00, or a UTC "
                                       "time such as 2027-01-04T22:10:05Z)")
                            .arg(option, parser.value(option)));
  }
  if (from && to && fromUtc != toUtc)
    return UsageError(QStringLiteral("--from and --to must both be run times or both be UTC times"));

  std::vector<std::unique_ptr<LogSeries>> series;
  for (const QString& path : request.arguments) {
    QString error;
    QStringList notes;
    if (!ReadSampleLogFile(path, series, &error, &notes)) {
      PrintLine(stderr, QStringLiteral("Cannot read the log %1").arg(error));
      return exitcode::Usage;
    }
    for (const QString& note : notes) PrintLine(stderr, note);
  }
  std::vector<const LogSeries*> shown;
  for (const auto& s : series) shown.push_back(s.get());
  LogPlot plot(shown);
  const bool utc = fromUtc || toUtc;
  if (utc && !plot.hasUtc()) return UsageError(QStringLiteral("A UTC time for --from or --to, but a log has no utc column"));
  LogView view = plot.fit(utc ? LogAxis::Utc : LogAxis::RunTime, false);
  if (from) view.from = *from;
  if (to) view.to = *to;
  if (!(view.to > view.from)) return UsageError(QStringLiteral("--to must be after --from"));
  const QFont font = QGuiApplication::font();
  plot.fitValues(view, plot.layout(kReportPicture, font, true).plot.height());
  const std::vector<LogSpanFigures> figures = plot.figures(view);

  bool written = true;
  if (parser.isSet(QStringLiteral("png")))
    written = WriteOutput(QStringLiteral("picture"),
                          WriteLogPng(parser.value(QStringLiteral("png")), LogPicture(plot, view, figures, kReportPicture, font))) &&
              written;
  if (parser.isSet(QStringLiteral("svg")))
    written = WriteOutput(QStringLiteral("picture"),
                          WriteLogSvg(parser.value(QStringLiteral("svg")), plot, view, figures, kReportPicture, font)) &&
              written;
  if (parser.isSet(QStringLiteral("json"))) {
    const QString json = LogStatisticsJson(plot, view, figures);
    written = WriteOutput(QStringLiteral("statistics"), WriteTextFile(parser.value(QStringLiteral("json")), false,
                                                                     [&](QIODevice& out) { return WriteLine(out, json); })) &&
              written;
  }
  for (std::size_t k = 0; k < shown.size(); ++k) {
    if (!stdoutput::Line(QStringLiteral("%1: %2 rows shown").arg(shown[k]->label()).arg(figures[k].lastRow - figures[k].firstRow)))
      break;
    for (const QString& line : RunSummaryLines(figures[k].timing))
      if (!stdoutput::Line(QStringLiteral("  ") + line)) break;
  }
  return written ? exitcode::Ok : exitcode::Usage;
}

}  // namespace corvane
