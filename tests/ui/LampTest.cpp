// A lamp tells assistive technology what its colour means and the colour in words, and
// follows every change.
#include <gtest/gtest.h>

#include <QAccessible>

#include "ui/Lamp.h"

namespace corvane::test {
namespace {

// What assistive technology reads.
QString spokenDescription(Lamp& lamp) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&lamp);
  // Without an interface the returned text matches no expected description, so the comparison
  // fails instead of a null pointer being followed.
  return iface ? iface->text(QAccessible::Description) : QStringLiteral("(no interface)");
}

TEST(Lamp, AccessibleDescriptionIsTheColourInWords) {
  Lamp lamp;
  EXPECT_EQ(spokenDescription(lamp), QStringLiteral("black"));
  // One lamp goes through all the cases, so a description left over from the previous colour would
  // show; 99 must read like 0.
  const std::pair<int, const char*> cases[] = {
      {10, "light green"}, {12, "light red"}, {2, "green"}, {0, "black"}, {99, "black"}};
  for (const auto& [index, words] : cases) {
    lamp.setColourIndex(index);
    EXPECT_EQ(spokenDescription(lamp), QString::fromLatin1(words)) << index;
  }
}

TEST(Lamp, DescriptionSaysWhatTheColourMeansBeforeTheColour) {
  Lamp lamp;
  lamp.setObjectName(QStringLiteral("ShpAttach"));
  QWidget form;
  lamp.setParent(&form);
  DescribeLinkLamps(&form);
  const std::pair<int, const char*> cases[] = {
      {10, "attached, light green"},
      {12, "not attached or failed, light red"},
      {0, "not known until the next transfer, black"},  // before the link first paints it
      {2, "green"}};
  for (const auto& [index, words] : cases) {
    lamp.setColourIndex(index);
    EXPECT_EQ(spokenDescription(lamp).toStdString(), words) << index;
  }
  lamp.setParent(nullptr);
}

}  // namespace
}  // namespace corvane::test
