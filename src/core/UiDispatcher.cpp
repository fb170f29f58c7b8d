/*
 * Runs the work in place when the caller is already on the application's thread, otherwise queues
 * it there; without an application object the work is dropped.
 */
#include "core/UiDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace corvane {

void QueuedUiDispatcher::post(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  if (QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace corvane
