// The reference the start-up is held against in tools/bench.sh: a bare Qt Widgets
// program, an application and an empty main window, shown at once. Once the window is
// on screen it prints the steady clock (microseconds, the system's monotonic clock) and
// ends, watched the same way StartupProbe watches the start-up form.
#include <QMainWindow>

#include "WindowWatch.h"

namespace {

void watchForTheWindow() { WatchForShownWindow("bareWindow"); }
Q_COREAPP_STARTUP_FUNCTION(watchForTheWindow)

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setObjectName(QStringLiteral("bareWindow"));
  window.show();
  return QApplication::exec();
}
