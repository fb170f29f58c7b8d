// The panel from the keyboard alone: the full layout through "View" > "Full Layout"
// and a Tab walk over it, the focus handed between "Start" and "Stop", Escape on the
// helper windows, and a mnemonic on every menu and menu item of every form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

#include "PanelFixture.h"
#include "panel/TimingReport.h"
#include "script/form/frmScriptOps.h"
#include "shell/frmAbout2.h"
#include "shell/frmStartup.h"

namespace corvane::test {
namespace {

class PanelKeyboardTest : public PanelFixture {
 protected:
  void activate() {
    panel().show();
    panel().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel()));
  }
  QAction* fullLayout() { return panel().findChild<QAction*>(QStringLiteral("mnuFullLayout")); }
  // The names Tab reaches, from the focus widget round to where it started.
  QStringList tabWalk() {
    QStringList seen;
    for (int k = 0; k < 400; ++k) {
      QWidget* f = QApplication::focusWidget();
      if (!f || seen.contains(f->objectName())) break;
      seen << f->objectName();
      QTest::keyClick(f, Qt::Key_Tab);
    }
    return seen;
  }
  // What the layouts show and hide, by name.
  std::string shown() {
    QStringList out;
    for (QWidget* w : panel().findChildren<QWidget*>())
      if (!w->objectName().isEmpty() && w->isVisibleTo(&panel())) out << w->objectName();
    out.sort();
    return out.join(QLatin1Char(' ')).toStdString();
  }
};

TEST_F(PanelKeyboardTest, FullLayoutShortcutDoesWhatTheDoubleClickDoesAndTabReachesTheRegisterTable) {
  activate();
  ASSERT_NE(fullLayout(), nullptr);
  EXPECT_TRUE(fullLayout()->isCheckable());
  EXPECT_FALSE(fullLayout()->isChecked());
  const std::string compact = shown();

  // What the double-click on "USB COMM" shows, and back.
  QTest::mouseDClick(rig().widget(QStringLiteral("Label13")), Qt::LeftButton);
  ASSERT_FALSE(p().panel.CompactView);
  const std::string full = shown();
  EXPECT_TRUE(fullLayout()->isChecked());  // the menu follows the double-click
  QTest::mouseDClick(rig().widget(QStringLiteral("Label13")), Qt::LeftButton);
  ASSERT_TRUE(p().panel.CompactView);
  EXPECT_FALSE(fullLayout()->isChecked());
  EXPECT_EQ(shown(), compact);

  rig().widget(QStringLiteral("txtI2CADR"))->setFocus();
  QTest::keyClick(&panel(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_FALSE(p().panel.CompactView);
  EXPECT_TRUE(fullLayout()->isChecked());
  EXPECT_EQ(shown(), full);

  const QStringList walk = tabWalk();
  for (const char* name : {"txtRegHex_0", "cmdWrtReg_0", "txtRegRd_8", "cmdRDReg_8", "cmdReadAllRegs",
                           "txtSampling_Delay", "txtFilePath", "cmdBrowse", "chkAppend", "cmdStartRec_0",
                           "cmdRead_ADC", "cmdCollectData", "Command4"})
    EXPECT_TRUE(walk.contains(QString::fromLatin1(name))) << name << " not reached by Tab";

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::ControlModifier);
  EXPECT_TRUE(p().panel.CompactView);
  EXPECT_FALSE(fullLayout()->isChecked());
  for (const char* name : {"Frame2", "Frame3", "frmDataRecord", "Frame11"})
    EXPECT_FALSE(rig().visible(QString::fromLatin1(name))) << name;  // (Tab onto "Proximity-IR" showed Frame9)
}

TEST_F(PanelKeyboardTest, StartHandsTheFocusToStopAndGetsItBackAfterTheRun) {
  activate();
  QWidget* start = rig().widget(QStringLiteral("cmdCollectData"));
  start->setFocus();
  ASSERT_TRUE(start->hasFocus());
  QString focusedDuringRun;
  int passes = 0;
  rig().rig.pump.everyCall = [&](int) {
    if (!p().measure.CollectRunning || p().tx.BusBusy || ++passes < 3) return;
    if (passes > 3) {  // the Space went elsewhere: end the run all the same
      panel().cmdStopData_Click();
      return;
    }
    QWidget* f = QApplication::focusWidget();
    focusedDuringRun = f ? f->objectName() : QStringLiteral("(none)");
    // The next Space goes to whatever has the focus: it must stop the run.
    QTest::keyClick(f, Qt::Key_Space);
  };
  QTest::keyClick(start, Qt::Key_Space);
  rig().rig.pump.everyCall = nullptr;
  EXPECT_EQ(focusedDuringRun.toStdString(), "cmdStopData");
  EXPECT_FALSE(p().measure.CollectRunning);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "cmdCollectData");
  EXPECT_FALSE(rig().text(QStringLiteral("txtScale")).contains(QLatin1Char(' ')));  // no Space typed into it
}

TEST_F(PanelKeyboardTest, EscapeClosesTheAboutBoxAndTheTimingReport) {
  auto* about = new frmAbout2;
  QPointer<frmAbout2> alive(about);
  about->show();
  QTest::keyClick(about->findChild<QWidget*>(QStringLiteral("cmdOK")), Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());  // unloaded, as OK does

  panel().findChild<QAction*>(QStringLiteral("mnuTimingReport"))->trigger();
  auto* report = panel().findChild<frmTimingReport*>(QStringLiteral("frmTimingReport"));
  ASSERT_NE(report, nullptr);
  ASSERT_TRUE(report->isVisible());
  QTest::keyClick(report->findChild<QWidget*>(QStringLiteral("cmdRefresh")), Qt::Key_Escape);
  EXPECT_FALSE(report->isVisible());
}

// Each menu and item of a menu bar: a mnemonic, none twice in one menu.
QStringList mnemonicFaults(QWidget* form) {
  QStringList out;
  const auto check = [&out, form](const QList<QAction*>& actions, const QString& where) {
    QSet<QChar> used;
    for (QAction* a : actions) {
      if (a->isSeparator()) continue;
      const QString text = a->text();
      const qsizetype at = text.indexOf(QLatin1Char('&'));
      if (at < 0 || at + 1 >= text.size() || !text[at + 1].isLetterOrNumber()) {
        out << form->objectName() + QStringLiteral(" ") + where + QStringLiteral(": \"") + text +
                   QStringLiteral("\" has no mnemonic");
        continue;
      }
      const QChar key = text[at + 1].toLower();
      if (used.contains(key)) out << form->objectName() + QStringLiteral(" ") + where + QStringLiteral(": ") + key + QStringLiteral(" twice");
      used.insert(key);
    }
  };
  for (QMenuBar* bar : form->findChildren<QMenuBar*>()) {
    check(bar->actions(), QStringLiteral("menu bar"));
    for (QAction* a : bar->actions())
      if (QMenu* m = a->menu()) check(m->actions(), a->text());
  }
  return out;
}

TEST(MenuMnemonics, EveryMenuAndItemOfEveryFormHasOne) {
  PanelHooks hooks;
  hooks.showSimBoard = [] {};
  PanelRig panel(QStringLiteral("LXQ6540"), hooks);
  frmStartup startup(panel.p());
  startup.setSimBoardOpener([] {});
  frmScriptOps script(panel.p(), &panel.ui());
  QStringList faults;
  for (QWidget* form : {static_cast<QWidget*>(panel.panel.get()), static_cast<QWidget*>(&startup),
                        static_cast<QWidget*>(&script)})
    faults << mnemonicFaults(form);
  EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
  // Spelt out: a desktop's standard keys may be empty (Save As is on a plain X11 desktop).
  struct Key {
    QWidget* form;
    const char* item;
    const char* key;
  };
  const Key keys[] = {{&script, "mnuScript_Read", "Ctrl+O"},
                      {&script, "mnuWriteCsv", "Ctrl+S"},
                      {panel.panel.get(), "mnuExportSamplesCsv", "Ctrl+S"},
                      {panel.panel.get(), "mnuSaveChartPng", "Ctrl+Shift+S"}};
  for (const Key& k : keys)
    EXPECT_EQ(k.form->findChild<QAction*>(QString::fromLatin1(k.item))->shortcut().toString().toStdString(), k.key)
        << k.item;
}

}  // namespace
}  // namespace corvane::test
