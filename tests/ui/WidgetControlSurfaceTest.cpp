// The surface remembers the controls it has found; a control that is gone, renamed or
// moved off the form is never handed out again.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include <QApplication>

#include "core/Clock.h"
#include "ui/CaptionFit.h"
#include "ui/Readout.h"
#include "ui/RepaintPacer.h"
#include "ui/WidgetControlSurface.h"

namespace corvane::test {
namespace {

TEST(WidgetControlSurface, RememberedControlThatIsGoneRenamedOrMovedIsLookedUpAgain) {
  QWidget form;
  QWidget elsewhere;
  WidgetControlSurface surface(&form);
  auto* first = new QLineEdit(&form);
  first->setObjectName(QStringLiteral("txt"));
  surface.setText(QStringLiteral("txt"), QStringLiteral("1"));
  EXPECT_EQ(surface.widget(QStringLiteral("txt")), first);

  delete first;
  EXPECT_EQ(surface.widget(QStringLiteral("txt")), nullptr);
  auto* second = new QLineEdit(&form);
  second->setObjectName(QStringLiteral("txt"));
  surface.setText(QStringLiteral("txt"), QStringLiteral("2"));
  EXPECT_EQ(second->text(), QStringLiteral("2"));

  second->setObjectName(QStringLiteral("other"));
  EXPECT_EQ(surface.widget(QStringLiteral("txt")), nullptr);
  EXPECT_EQ(surface.widget(QStringLiteral("other")), second);

  second->setParent(&elsewhere);
  EXPECT_EQ(surface.widget(QStringLiteral("other")), nullptr);
  EXPECT_EQ(surface.text(QStringLiteral("other")), QString());

  // A box inside a frame leaves with its frame.
  auto* frame = new QWidget(&form);
  auto* inner = new QLineEdit(frame);
  inner->setObjectName(QStringLiteral("inner"));
  EXPECT_EQ(surface.widget(QStringLiteral("inner")), inner);
  frame->setParent(&elsewhere);
  EXPECT_EQ(surface.widget(QStringLiteral("inner")), nullptr);
}

// A caption set through the surface always ends up shown in full, whether its width was
// told at a glance or measured; the quick test never claims a fit the full measure denies.
TEST(WidgetControlSurface, LabelGrowsToEveryNewCaptionAndTheQuickFitNeverOverclaims) {
  QWidget form;
  WidgetControlSurface surface(&form);
  auto* label = new QLabel(&form);
  label->setObjectName(QStringLiteral("lbl"));
  label->setGeometry(0, 0, 40, 16);
  for (const char* text : {" 1", " 10", " 1000", "W", "WWWWWWWWWWWW", " 99999999", "<b>bold</b> caption", "two\nlines",
                           " 2"}) {
    surface.setText(QStringLiteral("lbl"), QString::fromLatin1(text));
    const QSize need = label->sizeHint();
    EXPECT_GE(label->width(), need.width()) << text;
    EXPECT_GE(label->height(), need.height()) << text;
    QLabel probe(QString::fromLatin1(text));
    for (const int width : {10, 30, 60, 120, 400}) {
      probe.resize(width, 16);
      if (SurelyFits(&probe)) {
        EXPECT_GE(width, probe.sizeHint().width()) << text << " at " << width;
      }
    }
  }
  EXPECT_GE(label->width(), QLabel(QStringLiteral("WWWWWWWWWWWW")).sizeHint().width());  // never shrinks
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

// A readout's text is held while its paced window is on screen: read back at once, shown
// by the window's next frame (once, however often it changed), and shown at once when
// the window is hidden. Other controls are never held.
TEST(WidgetControlSurface, ReadoutTextsReachTheBoxAtTheNextFrameAndReadBackAtOnce) {
  FakeClock clock(1000);
  QWidget window;
  window.resize(300, 100);
  auto* readout = new QLineEdit(&window);
  readout->setObjectName(QStringLiteral("txtReading"));
  PrepareReadout(readout);
  auto* plain = new QLineEdit(&window);
  plain->setObjectName(QStringLiteral("txtOther"));
  plain->move(0, 40);
  WidgetControlSurface surface(&window);
  auto* pacer = new RepaintPacer(&window, 1000000, &clock);  // a frame longer than the test
  surface.holdReadoutTextsFor(*pacer);
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  };

  // Hidden: no frame comes, so the text goes to the box at once.
  surface.setText(QStringLiteral("txtReading"), QStringLiteral("1.00"));
  EXPECT_EQ(readout->text(), QStringLiteral("1.00"));

  window.show();
  settle();
  clock.advance(10);  // within the frame painted at showing
  for (const char* text : {"2.00", "3.00", "4.00"}) {
    surface.setText(QStringLiteral("txtReading"), QString::fromLatin1(text));
    EXPECT_EQ(surface.text(QStringLiteral("txtReading")), QString::fromLatin1(text));
    settle();
  }
  surface.setText(QStringLiteral("txtOther"), QStringLiteral("x"));
  EXPECT_EQ(plain->text(), QStringLiteral("x"));
  EXPECT_EQ(readout->text(), QStringLiteral("1.00"));  // held until the frame

  int changes = 0;
  QObject::connect(readout, &QLineEdit::textChanged, [&changes] { ++changes; });
  clock.advance(1000000);
  settle();
  EXPECT_EQ(readout->text(), QStringLiteral("4.00"));
  EXPECT_EQ(changes, 1);

  clock.advance(10);
  surface.setText(QStringLiteral("txtReading"), QStringLiteral("5.00"));
  EXPECT_EQ(readout->text(), QStringLiteral("4.00"));
  window.hide();
  EXPECT_EQ(readout->text(), QStringLiteral("5.00"));
}

}  // namespace
}  // namespace corvane::test

namespace corvane::test {
namespace {

// A readout destroyed while its text is held takes the text along: the next box of that
// name gets only what is set for it, and the frame shows it.
TEST(WidgetControlSurface, AHeldTextGoesWithItsDestroyedBox) {
  FakeClock clock(1000);
  QWidget window;
  const auto box = [&window] {
    auto* e = new QLineEdit(&window);
    e->setObjectName(QStringLiteral("txtReading"));
    PrepareReadout(e);
    e->show();
    return e;
  };
  QLineEdit* first = box();
  WidgetControlSurface surface(&window);
  auto* pacer = new RepaintPacer(&window, 1000000, &clock);
  surface.holdReadoutTextsFor(*pacer);
  window.show();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  clock.advance(10);
  surface.setText(QStringLiteral("txtReading"), QStringLiteral("1.00"));
  delete first;
  QLineEdit* second = box();
  EXPECT_EQ(surface.text(QStringLiteral("txtReading")), QString());
  second->setText(QStringLiteral("typed"));
  surface.showHeldTexts();
  EXPECT_EQ(second->text(), QStringLiteral("typed"));
  surface.setText(QStringLiteral("txtReading"), QStringLiteral("2.00"));
  surface.showHeldTexts();
  EXPECT_EQ(second->text(), QStringLiteral("2.00"));
}

}  // namespace
}  // namespace corvane::test
