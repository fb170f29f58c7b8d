// The surface remembers the controls it has found; a control that is gone, renamed or
// moved off the form is never handed out again.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "ui/CaptionFit.h"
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
