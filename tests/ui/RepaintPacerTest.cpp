// A paced window paints a change at once when a frame has passed since its last paint;
// changes within the frame are held and painted together, once, when the frame is over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>

#include "ui/RepaintPacer.h"

namespace corvane::test {
namespace {

class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST(RepaintPacer, ChangesWithinAFrameArePaintedOnceWhenTheFrameEnds) {
  std::int64_t now = 1000;
  QWidget window;
  window.resize(200, 100);
  auto* label = new QLabel(QStringLiteral("0"), &window);
  label->setGeometry(10, 10, 100, 20);
  RepaintPacer pacer(&window, 40, [&] { return now; });
  window.show();
  settle();
  PaintCounter counter;
  label->installEventFilter(&counter);

  now += 40;  // a frame after the window was first painted: painted at once
  label->setText(QStringLiteral("1"));
  settle();
  EXPECT_EQ(counter.paints, 1);

  now += 10;  // within the frame: held
  label->setText(QStringLiteral("2"));
  settle();
  label->setText(QStringLiteral("3"));
  settle();
  EXPECT_EQ(counter.paints, 1);

  // The held frame is painted by the pacer's timer (30 ms of real time at most).
  QElapsedTimer waited;
  waited.start();
  while (counter.paints < 2 && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(counter.paints, 2);
  settle();
  EXPECT_EQ(counter.paints, 2);  // both held changes in that one paint

  now += 40;  // a frame after the held one: painted at once
  label->setText(QStringLiteral("4"));
  settle();
  EXPECT_EQ(counter.paints, 3);
}

}  // namespace
}  // namespace corvane::test
