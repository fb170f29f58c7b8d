// The Help menu of the start-up form, the sensor panel and the script form, and the
// "Script File Format" page it opens, whose text is the README's "Script files" section.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTextBrowser>

#include "panel/frmLXQ6540.h"
#include "script/form/frmScriptOps.h"
#include "shell/frmScriptFormat.h"
#include "shell/frmStartup.h"
#include "support/SimFixture.h"

namespace corvane::test {
namespace {

// Help counts as found only as the last entry of the menu bar; an empty bar, a last entry that is
// no menu and one with another object name all give nullptr.
QMenu* HelpMenuOf(QMainWindow& window) {
  const QList<QAction*> items = window.menuBar()->actions();
  if (items.isEmpty() || !items.last()->menu()) return nullptr;
  QMenu* last = items.last()->menu();
  return last->objectName() == QLatin1String("mnuHelp") ? last : nullptr;
}

QAction* Item(QMenu* menu, const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); }

// What every form's Help menu holds; `about` and `format` count what its items asked for.
void ExpectHelpMenu(QMainWindow& window, const int& about, const int& format) {
  // A failed ASSERT leaves just this helper, so the calling test goes on with its next form.
  QMenu* help = HelpMenuOf(window);
  ASSERT_NE(help, nullptr) << "Help is not the last menu of " << window.objectName().toStdString();
  EXPECT_EQ(help->title(), QStringLiteral("&Help"));
  QAction* formatItem = Item(help, "mnuScriptFormat");
  QAction* aboutItem = Item(help, "mnuAbout");
  ASSERT_NE(formatItem, nullptr);
  ASSERT_NE(aboutItem, nullptr);
  EXPECT_EQ(formatItem->text(), QStringLiteral("&Script File Format\u2026"));
  EXPECT_EQ(formatItem->shortcut(), QKeySequence(Qt::Key_F1));
  EXPECT_EQ(aboutItem->text(), QStringLiteral("&About\u2026"));
  // The counters are references to the caller's, which run on from form to form, so each step is
  // compared with the value before it. Checking both after the first trigger also catches two
  // items wired the wrong way round.
  const int aboutBefore = about, formatBefore = format;
  formatItem->trigger();
  EXPECT_EQ(format, formatBefore + 1);
  EXPECT_EQ(about, aboutBefore);
  aboutItem->trigger();
  EXPECT_EQ(about, aboutBefore + 1);
}

TEST(HelpMenu, PanelAndScriptFormEndTheirMenuBarsWithHelp) {
  SimRig rig;
  int about = 0, format = 0;
  PanelHooks hooks;
  hooks.showAbout = [&] { ++about; };
  hooks.showScriptFormat = [&] { ++format; };
  hooks.showSimBoard = [] {};  // its menu item comes before Help
  frmLXQ6540 panel(rig.program, hooks);
  ExpectHelpMenu(panel, about, format);

  frmScriptOps script(rig.program);
  script.setHelpActions({[&] { ++about; }, [&] { ++format; }});
  ExpectHelpMenu(script, about, format);
}

TEST(HelpMenu, StartupFormOpensTheAboutBoxAndOneFormatPageWhichF1AlsoOpens) {
  SimRig rig;
  frmStartup form(rig.program);
  form.setEndProgram([] {});
  form.setSimBoardOpener([] {});
  form.Form_Load();
  QMenu* help = HelpMenuOf(form);
  ASSERT_NE(help, nullptr);

  Item(help, "mnuAbout")->trigger();
  ASSERT_NE(form.aboutForm(), nullptr);
  EXPECT_TRUE(form.aboutForm()->isVisible());

  // The F1 shortcut answers only in an active window, so the form is shown and activated before
  // the key is sent.
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_F1);
  QPointer<frmScriptFormat> page = form.scriptFormatPage();
  ASSERT_FALSE(page.isNull()) << "F1 opened no page";
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->windowTitle(), QStringLiteral("Script File Format"));
  EXPECT_TRUE(page->page()->toPlainText().contains(QStringLiteral("What a read judges")));
  // The menu item must bring up the page F1 already opened, so the pointer stays the same.
  Item(help, "mnuScriptFormat")->trigger();
  EXPECT_EQ(form.scriptFormatPage(), page.data()) << "a second page";

  // The help windows go with the start-up form.
  form.close();
  // Carries out the posted deletes, as no event loop runs here to do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(page.isNull());
  EXPECT_EQ(form.aboutForm(), nullptr);
}

// One text, two places: the page in the program and the README's "Script files" section.
TEST(ScriptFormatPage, ItsTextIsTheReadmeSection) {
  const QString text = ScriptFileFormatText();
  ASSERT_FALSE(text.isEmpty()) << "the page's text is not among the program's resources";
  QFile readme(QStringLiteral(CORVANE_SOURCE_DIR "/README.md"));
  ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
  const QString all = QString::fromUtf8(readme.readAll());
  // The line ends on both sides match the heading as a whole line, so a mention in running text is
  // not taken for it.
  const QString heading = QStringLiteral("\n## Script files\n");
  const auto start = all.indexOf(heading);
  ASSERT_GE(start, 0) << "README has no \"Script files\" section";
  const auto bodyStart = start + heading.size();
  // The space after ## matters: a ### subheading does not match and stays part of the section. If
  // no further heading follows, the section runs to the end of the file.
  auto end = all.indexOf(QStringLiteral("\n## "), bodyStart);
  if (end < 0) end = all.size();
  // White space at the two ends is ignored; everything between must match exactly.
  EXPECT_EQ(all.mid(bodyStart, end - bodyStart).trimmed().toStdString(), text.trimmed().toStdString());
}

}  // namespace
}  // namespace corvane::test
