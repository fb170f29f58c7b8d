// Every window from the keyboard alone: Tab from the control that has the keyboard as
// the window opens reaches every shown, enabled control and comes round; Shift+Tab goes
// back the same way; each push button is pressed by its Alt key (the space bar where a
// caption is shared); the focus handlers still do what they do.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTableView>
#include <QTest>

#include "PanelFixture.h"
#include "panel/TimingReport.h"
#include "script/form/frmScriptOps.h"
#include "shell/frmAbout2.h"
#include "shell/frmScriptFormat.h"
#include "shell/frmStartup.h"
#include "simwindow/SimControlRig.h"
#include "simwindow/frmSimBoard.h"
#include "support/RecordingDialogs.h"
#include "viewer/frmLogViewer.h"
#include "support/KeyboardWalk.h"
#include "support/ViewerLog.h"

namespace corvane::test {
namespace {

[[nodiscard]] bool ShowActive(QWidget* window) {
  window->show();
  window->activateWindow();
  return QTest::qWaitForWindowActive(window);
}

// What the focus handlers guard: a box left with a value applies it, "Proximity-IR"
// shows its frame as it gets the keyboard.
struct FocusEffects {
  PanelRig& rig;
  bool frame9Shown = false;
  void operator()(QWidget* now) {
    if (now && now->objectName() == QLatin1String("cmdProx_IR")) frame9Shown = rig.visible(QStringLiteral("Frame9"));
  }
};

class PanelWalk : public ::testing::TestWithParam<bool> {};

TEST_P(PanelWalk, TabReachesEveryControlAndEveryButtonHasItsKey) {
  const bool full = GetParam();
  PanelHooks hooks;
  hooks.showSimBoard = [] {};  // its menu's letter is no button's
  PanelRig rig(QStringLiteral("LXQ6540"), std::move(hooks));
  frmLXQ6540& panel = *rig.panel;
  if (full) panel.Label13_DblClick();
  ASSERT_EQ(rig.p().panel.CompactView, !full);
  ASSERT_TRUE(ShowActive(&panel));
  EXPECT_EQ(rig.p().link.CurrentForm, &rig.ui());  // the form's focus makes it current

  // No box whose focus loss applies it opens with the keyboard.
  for (const char* name : {"txtI2CADR", "txtInterval", "cmdProx_IR", "txtRegHex_0"})
    EXPECT_NE(NameOf(QApplication::focusWidget()).toStdString(), name);

  FocusEffects effects{rig};
  const TabWalk walk = WalkByTab(&panel, std::ref(effects));
  EXPECT_EQ(Lines(walk.faults), "") << "first: " << walk.first.toStdString();
  if (full) {
    EXPECT_TRUE(effects.frame9Shown) << "Tab onto \"Proximity-IR\" did not show Frame9";
  }
  EXPECT_EQ(Lines(AltKeyFaults(&panel)), "");

  // The boxes' focus-loss handlers, by Tab: the I2C address applied, the row value cut
  // to two upper-case digits, the interval copied to the sampling delay.
  const auto typeAndTab = [&](const char* box, const char* text) {
    QWidget* w = rig.widget(QString::fromLatin1(box));
    w->setFocus(Qt::TabFocusReason);
    rig.type(QString::fromLatin1(box), QString::fromLatin1(text));
    QTest::keyClick(w, Qt::Key_Tab);
  };
  typeAndTab("txtI2CADR", "8a");
  EXPECT_EQ(rig.p().tx.I2cAddrWrite, 0x8A);
  typeAndTab("txtI2CADR", "88");
  if (full) {
    typeAndTab("txtRegHex_4", "abc");
    EXPECT_EQ(rig.text(QStringLiteral("txtRegHex_4")).toStdString(), "AB");
    typeAndTab("txtInterval", "150");
    EXPECT_EQ(rig.text(QStringLiteral("txtSampling_Delay")).trimmed().toStdString(), "150");
  }

  // Every button by its key; a collection started is stopped after a few passes.
  int passes = 0;
  rig.rig.pump.everyCall = [&](int) {
    if (rig.p().measure.CollectRunning && !rig.p().tx.BusBusy && ++passes > 3) panel.cmdStopData_Click();
  };
  EXPECT_EQ(Lines(PressEveryButton(&panel, {QStringLiteral("cmdCollectData"), QStringLiteral("Command4")})), "");
  rig.rig.pump.everyCall = nullptr;
  // The save dialogs' entry points, by their keys.
  const std::size_t asked = rig.rig.dialogs.fileRequests.size();
  QTest::keyClick(&panel, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(&panel, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  ASSERT_EQ(rig.rig.dialogs.fileRequests.size(), asked + 2);
  EXPECT_EQ(rig.rig.dialogs.fileRequests[asked + 1].title.toStdString(), "Save Chart as PNG");
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, PanelWalk, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Full" : "Compact"; });

TEST(WindowWalk, ScriptFormRunsFromTheKeyboard) {
  PanelRig rig;
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("walk.txt"));
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("04,12\r\n04,,12\r\n");  // a write and its read-back
  }
  frmScriptOps form(rig.p(), &rig.ui());
  form.Form_Load();
  rig.rig.dialogs.paths.push_back(script);
  ASSERT_TRUE(ShowActive(&form));
  QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);  // "Open Script File"
  ASSERT_TRUE(rig.visible(QStringLiteral("frmScriptOps")) || form.isVisible());
  ASSERT_TRUE(form.ui().isVisible(script::control::ExecAll));
  // The grid's focus makes the form current, as the form's activation does.
  rig.p().link.CurrentForm = &rig.ui();
  form.grid()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(rig.p().link.CurrentForm, &form.ui());
  form.ui().widget(script::control::ExecAll)->setFocus(Qt::TabFocusReason);

  const TabWalk walk = WalkByTab(&form);
  EXPECT_EQ(Lines(walk.faults), "") << "first: " << walk.first.toStdString();
  EXPECT_EQ(Lines(AltKeyFaults(&form)), "");
  for (const char* name : {"cmdExecAll", "cmdRunContinuous", "cmdBrowse", "cmdStartRec", "vbalGrid1"})
    EXPECT_TRUE(walk.forward.contains(QString::fromLatin1(name)) || walk.first == QLatin1String(name)) << name;

  // "Run All Steps" by its key: the keyboard is on "Abort" while the pass runs (Space
  // would end it) and back on "Run All Steps" after.
  ASSERT_GE(form.engine().table().rows(), 2);
  QString duringPass;
  rig.rig.pump.everyCall = [&](int) {
    if (duringPass.isEmpty()) duringPass = NameOf(QApplication::focusWidget());
  };
  QTest::keyClick(&form, Qt::Key_R, Qt::AltModifier);
  EXPECT_EQ(duringPass.toStdString(), "cmdAbort");
  EXPECT_EQ(NameOf(QApplication::focusWidget()).toStdString(), "cmdExecAll");
  EXPECT_EQ(form.ui().text(QStringLiteral("txtRdPass")).trimmed().toStdString(), "1");

  // Every button by its key; "Loop Cont" is ended by "Abort".
  rig.rig.pump.everyCall = [&](int calls) {
    if (calls > 40) rig.p().script.AbortRequest = true;
  };
  EXPECT_EQ(Lines(PressEveryButton(&form)), "");
  rig.rig.pump.everyCall = nullptr;
  EXPECT_FALSE(form.engine().busy());
}

TEST(WindowWalk, StartupFormHasTheChipListFirst) {
  SimRig rig;
  frmStartup form(rig.program);
  form.setSimBoardOpener([] {});
  form.Form_Load();
  rig.settle();
  ASSERT_TRUE(ShowActive(&form));
  const TabWalk walk = WalkByTab(&form);
  EXPECT_EQ(walk.first.toStdString(), "cboTypeSelect");
  EXPECT_EQ(Lines(walk.faults), "");
  EXPECT_EQ(Lines(AltKeyFaults(&form)), "");
  form.close();
  rig.settle();
}

TEST(WindowWalk, SimulatedBoardWindow) {
  SimControlRig rig;
  frmSimBoard window(rig.control);
  ASSERT_TRUE(ShowActive(&window));
  const TabWalk walk = WalkByTab(&window);
  EXPECT_EQ(Lines(walk.faults), "") << "first: " << walk.first.toStdString();
  EXPECT_EQ(Lines(AltKeyFaults(&window)), "");
  EXPECT_EQ(Lines(PressEveryButton(&window)), "");
  // "Unplug" pressed once: plugged back in for the rig's end.
  if (window.ui().text(QStringLiteral("cmdPlug")) != QLatin1String("Unplug")) window.cmdPlug_Click();
  rig.panel.rig.settle();
}

TEST(WindowWalk, LogViewerWindow) {
  QTemporaryDir dir;
  RecordingDialogs dialogs;
  frmLogViewer window(dialogs);
  QString error;
  ASSERT_TRUE(window.openLog(ViewerLog(dir), &error)) << error.toStdString();
  ASSERT_TRUE(ShowActive(&window));
  const TabWalk walk = WalkByTab(&window);
  EXPECT_EQ(Lines(walk.faults), "") << "first: " << walk.first.toStdString();
  EXPECT_EQ(Lines(AltKeyFaults(&window)), "");
  EXPECT_EQ(Lines(PressEveryButton(&window)), "");
  // Its file keys are spelt out, the same on every desktop; Ctrl+O asks for a log.
  const std::pair<const char*, const char*> keys[] = {
      {"mnuOpenLog", "Ctrl+O"}, {"mnuExportPng", "Ctrl+S"}, {"mnuClose", "Ctrl+W"}};
  for (const auto& [item, key] : keys)
    EXPECT_EQ(window.findChild<QAction*>(QString::fromLatin1(item))->shortcut().toString().toStdString(), key) << item;
  const std::size_t asked = dialogs.fileRequests.size();
  QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogs.fileRequests.size(), asked + 1);
}

TEST(WindowWalk, TimingReportHelpAndAbout) {
  PanelRig rig;
  rig.panel->findChild<QAction*>(QStringLiteral("mnuTimingReport"))->trigger();
  auto* report = rig.panel->findChild<frmTimingReport*>(QStringLiteral("frmTimingReport"));
  ASSERT_NE(report, nullptr);
  auto* help = new frmScriptFormat;  // both unload as they close
  auto* about = new frmAbout2;
  QPointer<frmScriptFormat> helpAlive(help);
  QPointer<frmAbout2> alive(about);
  for (QWidget* window : {static_cast<QWidget*>(report), static_cast<QWidget*>(help), static_cast<QWidget*>(about)}) {
    SCOPED_TRACE(NameOf(window).toStdString());
    ASSERT_TRUE(ShowActive(window));
    const TabWalk walk = WalkByTab(window);
    EXPECT_EQ(Lines(walk.faults), "") << "first: " << walk.first.toStdString();
    EXPECT_EQ(Lines(AltKeyFaults(window)), "");
    EXPECT_EQ(Lines(PressEveryButton(window)), "");
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());  // its OK unloaded it
  EXPECT_TRUE(helpAlive.isNull());  // and "Close" the help page
}

}  // namespace
}  // namespace corvane::test
