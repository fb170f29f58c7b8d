// `corvane-als report LOG…`: the picture of logged runs drawn offscreen (no display
// needed) as PNG and SVG, and their statistics as JSON; the statistics' summary lines
// on standard output. A log that cannot be read ends the run with status 2, naming the
// file, the line and why.
#include <QGuiApplication>
#include <memory>
#include <vector>

#include "app/HeadlessBoard.h"
#include "app/LogSpanOptions.h"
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

  QString error;
  const std::optional<LogSpan> span = ParseLogSpanOptions(parser, &error);
  if (!span) return UsageError(error);

  std::vector<std::unique_ptr<LogSeries>> series;
  for (const QString& path : request.arguments) {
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
  std::optional<LogView> spanView = ViewOfSpan(plot, *span, &error);
  if (!spanView) return UsageError(error);
  LogView view = *spanView;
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
