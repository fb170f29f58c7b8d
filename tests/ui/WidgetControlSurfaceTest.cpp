// The surface remembers the controls it has found; a control that is gone, renamed or
// moved off the form is never handed out again.
#include <gtest/gtest.h>

#include <QLineEdit>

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
}

}  // namespace
}  // namespace corvane::test
