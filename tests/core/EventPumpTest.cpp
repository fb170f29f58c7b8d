#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <thread>

#include "core/EventPump.h"

using namespace corvane;

namespace {

// Stands for the accessibility bridge's object on the user-interface thread: the bridge's
// D-Bus thread posts each incoming request to it as an event and its answer is sent when
// the event is handled.
class RequestReceiver : public QObject {
 public:
  static QEvent::Type requestType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  int answered = 0;
  bool onOwnThread = true;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != requestType()) return QObject::event(e);
    ++answered;
    onOwnThread = onOwnThread && QThread::currentThread() == thread();
    return true;
  }
};

}  // namespace

// A screen reader asking several things at once while a long action runs: every request
// already waiting when the action lets events run is answered at that point, not one a
// point, so none waits a further pass of a collection.
TEST(EventPump, EveryRequestWaitingAtAnEventPointIsAnsweredThere) {
  for (const int waiting : {1, 2, 8, 64}) {
    RequestReceiver bridge;
    std::thread dbusThread([&bridge, waiting] {
      for (int k = 0; k < waiting; ++k) QCoreApplication::postEvent(&bridge, new QEvent(RequestReceiver::requestType()));
    });
    dbusThread.join();
    QtEventPump pump;
    pump.letEventsRun();
    EXPECT_EQ(bridge.answered, waiting) << waiting << " requests waiting";
    EXPECT_TRUE(bridge.onOwnThread);
  }
}
