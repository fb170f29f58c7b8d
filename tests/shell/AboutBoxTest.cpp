// The About box: its texts and the OK button that unloads it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "shell/frmAbout2.h"

namespace corvane::test {
namespace {

// findChild looks through the whole form, by type and by name. An absent label gives <missing>, so
// it cannot be taken for a label that is there but has no text.
QString label(QWidget& form, const char* name) {
  auto* l = form.findChild<QLabel*>(QString::fromLatin1(name));
  return l ? l->text() : QStringLiteral("<missing>");
}

TEST(AboutBox, ShowsTitleVersionAndDisclaimerAndOkUnloadsIt) {
  // The box has no parent and nothing in the test deletes it, so it goes only if its own unloading
  // works; QPointer turns null when that happens.
  QPointer<frmAbout2> about = new frmAbout2();
  about->show();
  EXPECT_EQ(about->windowTitle(), QStringLiteral("About Corvane ALS Demonstration"));
  EXPECT_EQ(label(*about, "lblTitle"), QStringLiteral("Corvane ALS Demonstration"));
  EXPECT_EQ(label(*about, "lblVersion"), QStringLiteral("Version 1.0.2"));
  EXPECT_EQ(label(*about, "lblDescription"), QString());
  EXPECT_EQ(label(*about, "lblDisclaimer_0"), QStringLiteral("ACCURACY OF INFORMATION"));
  EXPECT_EQ(label(*about, "lblDisclaimer_1"),
            QStringLiteral("Every effort has been made to ensure the accuracy of the information presented. "
                           "However, Corvane assumes no responsibility for the accuracy of the information. "
                           "Product information is subject to change without notice. Changes, if any, will be "
                           "incorporated in new editions of these publications. Corvane may make improvements "
                           "and/or changes in the products and/or the programs described in these publications "
                           "at any time without notice"));
  EXPECT_NE(about->findChild<QWidget*>(QStringLiteral("picLogo")), nullptr);

  auto* ok = about->findChild<QPushButton*>(QStringLiteral("cmdOK"));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("OK"));
  ok->click();
  // The click ends in a deferred delete, which waits for an event loop that the test does not run.
  // Sending these events by hand carries it out; without this step the pointer would still be set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(about.isNull());
}

}  // namespace
}  // namespace corvane::test
