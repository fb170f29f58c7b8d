#pragma once
// What the start-up probes share: once a top-level window of that object name is on
// screen (mapped and exposed: under an X server some time after it is shown), print
// the steady clock ("startup_window_us N", microseconds of the system's monotonic
// clock) and end the application.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>

inline void WatchForShownWindow(const char* objectName) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, objectName] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() != QLatin1String(objectName) || !w->isVisible()) continue;
      if (!w->windowHandle() || !w->windowHandle()->isExposed()) continue;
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
