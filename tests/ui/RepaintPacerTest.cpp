// A paced window paints a change at once when a frame has passed since its last paint;
// changes within the frame are held and painted together, once, when the frame is over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QStringList>
#include <string>
#include <vector>

#include "core/Clock.h"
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

// A label in a paced window on a fake clock, its paints counted from the first one after showing.
struct PacedLabel {
  // The clock and the window are made before the pacer that uses them, and outlive it.
  explicit PacedLabel(int frameMs) : pacer(&window, frameMs, &clock) {
    window.resize(200, 100);
    label = new QLabel(QStringLiteral("0"), &window);
    label->setGeometry(10, 10, 100, 20);
    window.show();
    settle();
    label->installEventFilter(&counter);
  }
  // `ms` on the program's clock, then a new text and the events it makes.
  void changeAfter(int ms, const char* text) {
    clock.advance(ms);
    label->setText(QString::fromLatin1(text));
    settle();
  }
  FakeClock clock{1000};
  QWidget window;
  QLabel* label = nullptr;
  RepaintPacer pacer;
  PaintCounter counter;
};

TEST(RepaintPacer, ChangesWithinAFrameArePaintedOnceWhenTheFrameEnds) {
  PacedLabel paced(40);
  FakeClock& clock = paced.clock;
  QLabel* label = paced.label;
  PaintCounter& counter = paced.counter;
  struct Advance {
    FakeClock& c;
    Advance& operator+=(int ms) { c.advance(ms); return *this; }
  } now{clock};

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

// The frames are timed on the program's clock: a held frame is painted as soon as that
// clock reaches it and events run, without waiting for the frame in real time.
TEST(RepaintPacer, HeldFrameIsPaintedWhenTheProgramClockReachesIt) {
  PacedLabel paced(1000000);  // a frame far longer than the test, in real time
  paced.clock.advance(1000000);
  paced.label->setText(QStringLiteral("1"));
  settle();
  ASSERT_EQ(paced.counter.paints, 1);

  paced.clock.advance(10);
  paced.label->setText(QStringLiteral("2"));
  settle();
  EXPECT_EQ(paced.counter.paints, 1);  // held
  for (int pass = 0; pass < 5; ++pass) {  // passes of the program, each moving its clock
    paced.clock.advance(1000000 / 4);
    settle();
  }
  EXPECT_EQ(paced.counter.paints, 2);
  EXPECT_EQ(paced.label->text(), QStringLiteral("2"));
}


// Work asked to run before each frame runs just before it, in the order it was added,
// and what it changes is painted in that frame. Work whose owner is gone stops; work
// added by work starts with the next frame.
TEST(RepaintPacer, WorkBeforeEachFrameRunsInOrderWhileItsOwnerLives) {
  PacedLabel paced(1000000);
  std::vector<std::string> ran;
  QObject first, later;
  auto* second = new QObject;
  int frame = 0;
  paced.pacer.addBeforeFrame(&first, [&] {
    ran.push_back("first");
    paced.label->setText(QString::number(++frame));  // marked for this very frame
  });
  paced.pacer.addBeforeFrame(second, [&] {
    ran.push_back("second");
    if (frame == 1) paced.pacer.addBeforeFrame(&later, [&] { ran.push_back("later"); });
  });
  // What the label showed each time it was painted.
  struct TextAtPaint : QObject {
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Paint) painted.push_back(static_cast<QLabel*>(o)->text());
      return false;
    }
    QStringList painted;
  } shown;
  paced.label->installEventFilter(&shown);
  const auto nextFrame = [&] {
    paced.clock.advance(1000000);
    paced.label->update();
    settle();
  };

  nextFrame();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(shown.painted, QStringList{QStringLiteral("1")});  // set before the frame, painted in it

  ran.clear();
  delete second;
  nextFrame();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "later"}));
  EXPECT_EQ(shown.painted, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

// The clock going back (a fake clock set back, a system clock stepped) is no frame in
// the future to wait for: the next change is painted at once.
TEST(RepaintPacer, ClockSetBackPaintsTheNextChangeAtOnce) {
  PacedLabel paced(1000000);
  paced.changeAfter(1000000, "1");
  ASSERT_EQ(paced.counter.paints, 1);
  paced.clock.advance(-500);
  paced.label->setText(QStringLiteral("2"));
  // The window's repaint request alone, without an event pass that checks a held frame.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  EXPECT_EQ(paced.counter.paints, 2);
}

// A held frame is painted when its frame ends, on the next pass of the event loop: at
// exactly the frame's end as well as after it.
TEST(RepaintPacer, HeldFrameIsPaintedOnTheFirstEventPassAtItsEnd) {
  PacedLabel paced(1000000);
  paced.changeAfter(1000000, "1");
  ASSERT_EQ(paced.counter.paints, 1);
  paced.changeAfter(10, "2");
  ASSERT_EQ(paced.counter.paints, 1);
  paced.clock.advance(1000000 - 11);  // a millisecond before the end: still held
  settle();
  EXPECT_EQ(paced.counter.paints, 1);
  paced.clock.advance(1);  // exactly the end
  settle();
  EXPECT_EQ(paced.counter.paints, 2);
}

// A held frame waits for what is left of its frame, not for a whole frame: with the
// program's clock standing still, the pacer's timer paints it.
TEST(RepaintPacer, HeldFrameWaitsOnlyForTheRestOfItsFrame) {
  PacedLabel paced(2000);
  paced.changeAfter(2000, "1");
  ASSERT_EQ(paced.counter.paints, 1);
  paced.changeAfter(1900, "2");  // 100 ms of the frame left
  ASSERT_EQ(paced.counter.paints, 1);
  QElapsedTimer waited;
  waited.start();
  while (paced.counter.paints < 2 && waited.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  EXPECT_EQ(paced.counter.paints, 2);
  EXPECT_LT(waited.elapsed(), 1000) << "a whole frame is 2000 ms";
}

TEST(RepaintPacer, FrameIsThirtyASecondOrTheScreensOwnWhereThatIsSlower) {
  const struct {
    double hz;
    int frameMs;
  } screens[] = {{0, 33}, {144, 33}, {60, 33}, {31, 33}, {30, 34}, {25, 40}, {20, 50}, {7, 143}};
  for (const auto& s : screens) EXPECT_EQ(FrameMsForRefreshRate(s.hz), s.frameMs) << s.hz << " Hz";
}

}  // namespace
}  // namespace corvane::test
