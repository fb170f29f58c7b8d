// Start-up probe for tools/bench.sh: runs the program as the quick-start command does
// and, once the start-up form is on screen, prints the steady clock (microseconds,
// the system's monotonic clock) and ends the program.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

#include "app/Application.h"

namespace {

void watchForTheStartupForm() {
  auto* timer = new QTimer(qApp);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != QLatin1String("frmStartup") || !w->isVisible()) continue;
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
Q_COREAPP_STARTUP_FUNCTION(watchForTheStartupForm)

}  // namespace

int main(int argc, char** argv) { return corvane::RunApplication(argc, argv); }
