// `corvane-als view LOG…`: the log viewer window on the logs given, without a board.
#include <QApplication>

#include "app/HeadlessBoard.h"
#include "app/Subcommands.h"
#include "ui/QtDialogService.h"
#include "viewer/frmLogViewer.h"

namespace corvane {

int RunViewSubcommand(const LaunchRequest& request, const QCommandLineParser&, int argc, char** argv) {
  QApplication app(argc, argv);
  QtDialogService dialogs;
  frmLogViewer viewer(dialogs);
  for (const QString& path : request.arguments) {
    QString error;
    if (!viewer.openLog(path, &error)) {
      PrintLine(stderr, QStringLiteral("Cannot read the log %1").arg(error));
      return exitcode::Usage;
    }
  }
  viewer.show();
  return QApplication::exec();
}

}  // namespace corvane
