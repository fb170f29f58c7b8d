// `corvane-als view LOG…`: the log viewer window on the logs given, without a board.
#include <QApplication>

#include "app/HeadlessBoard.h"
#include "app/LogSpanOptions.h"
#include "app/Subcommands.h"
#include "ui/QtDialogService.h"
#include "viewer/frmLogViewer.h"

namespace corvane {

int RunViewSubcommand(const LaunchRequest& request, const QCommandLineParser& parser, int argc, char** argv) {
  QString error;
  // Parsed before the QApplication exists, so that a mistyped time ends in the usage error even
  // where no display can be opened.
  const std::optional<LogSpan> span = ParseLogSpanOptions(parser, &error);
  if (!span) return UsageError(error);
  QApplication app(argc, argv);
  QtDialogService dialogs;
  frmLogViewer viewer(dialogs);
  for (const QString& path : request.arguments) {
    if (!viewer.openLog(path, &error)) {
      PrintLine(stderr, QStringLiteral("Cannot read the log %1").arg(error));
      return exitcode::Usage;
    }
  }
  // Waits until every log is open: the span is cut from the extent of the whole plot, and a UTC
  // time needs the plot's utc data.
  if (span->from || span->to) {
    const std::optional<LogView> view = ViewOfSpan(viewer.plot(), *span, &error);
    if (!view) return UsageError(error);
    viewer.showView(*view);
  }
  viewer.show();
  return QApplication::exec();
}

}  // namespace corvane
