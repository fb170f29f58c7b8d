// The reference the start-up is held against in tools/bench.sh: a bare Qt Widgets
// program, an application and an empty main window, shown at once. Once the window is
// on screen it prints the steady clock (microseconds, the system's monotonic clock) and
// ends, watched the same way StartupProbe watches the start-up form.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>

namespace {

void watchForTheWindow() {
  auto* timer = new QTimer(qApp);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != QLatin1String("bareWindow") || !w->isVisible()) continue;
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
      std::printf("startup_window_us %lld\n", static_cast<long long>(us));
      std::fflush(stdout);
      timer->stop();
      QApplication::exit(0);
      return;
    }
  });
  timer->start();
}
Q_COREAPP_STARTUP_FUNCTION(watchForTheWindow)

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setObjectName(QStringLiteral("bareWindow"));
  window.show();
  return QApplication::exec();
}
