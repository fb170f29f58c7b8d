// Assistive technology operates the controls through their accessibility actions
// ("Press", "Toggle"): each runs the handler a click runs, so the form, the program's
// state and the board agree just as after a click.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCoreApplication>

#include "simwindow/SimControlRig.h"
#include "simwindow/frmSimBoard.h"

namespace corvane::test {
namespace {

// Runs `action` on the control as assistive technology does, and lets it arrive.
void act(QWidget* control, const QString& action) {
  ASSERT_NE(control, nullptr);
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
  ASSERT_NE(a, nullptr);
  QAccessibleActionInterface* actions = a->actionInterface();
  ASSERT_NE(actions, nullptr) << control->objectName().toStdString();
  ASSERT_TRUE(actions->actionNames().contains(action))
      << control->objectName().toStdString() << " offers " << actions->actionNames().join(QLatin1Char(',')).toStdString();
  actions->doAction(action);
  QCoreApplication::processEvents();
}

const QString kToggle = QAccessibleActionInterface::toggleAction();
const QString kPress = QAccessibleActionInterface::pressAction();

TEST(AccessibleActions, PanelOptionButtonsCheckBoxesAndButtonsRunTheirHandlers) {
  PanelRig panel;
  // "ALS Cont.": register 0 takes the operation, as a click sends it.
  panel.rig.board.clearCommandLog();
  act(panel.widget(QStringLiteral("OptMeasure_5")), kToggle);
  EXPECT_TRUE(panel.ui().isChecked(QStringLiteral("OptMeasure_5")));
  EXPECT_TRUE(panel.p().panel.AlsMode);
  EXPECT_EQ(panel.lastWrite(0), 0xA0);
  EXPECT_EQ(panel.rig.board.chipRegister(0) & 0xE0, 0xA0);  // the chip agrees with the panel

  // The range "16000": register 1's range bits.
  act(panel.widget(QStringLiteral("OptGain_2")), kToggle);
  EXPECT_EQ(panel.p().panel.RangeIndex, 2);
  EXPECT_EQ(panel.rig.board.chipRegister(1) & 0x03, 0x02);

  // "External LED": the board's LED port is written.
  panel.rig.board.clearCommandLog();
  act(panel.widget(QStringLiteral("ChKLed")), kToggle);
  EXPECT_TRUE(panel.ui().isChecked(QStringLiteral("ChKLed")));
  EXPECT_EQ(panel.rig.board.gpioCommands().size(), 1u);

  // "Rd" of row 4: register 4 is read.
  panel.rig.board.clearCommandLog();
  act(panel.widget(QStringLiteral("cmdRDReg_4")), kPress);
  bool readRow4 = false;
  for (const auto& cmd : panel.rig.board.sensorCommands()) readRow4 |= cmd.size() == 3 && cmd[0] == 1 && cmd[2] == 4;
  EXPECT_TRUE(readRow4);

  // A disabled control does nothing and offers no action.
  QWidget* scheme = panel.widget(QStringLiteral("OptIRMode_1"));
  scheme->setEnabled(false);
  QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(scheme)->actionInterface();
  EXPECT_FALSE(actions->actionNames().contains(kToggle));
  actions->doAction(kToggle);
  QCoreApplication::processEvents();
  EXPECT_FALSE(panel.ui().isChecked(QStringLiteral("OptIRMode_1")));
}

TEST(AccessibleActions, ButtonsKeepTheirNamesRolesAndStates) {
  PanelRig panel;
  QAccessibleInterface* start = QAccessible::queryAccessibleInterface(panel.widget(QStringLiteral("cmdCollectData")));
  EXPECT_EQ(start->role(), QAccessible::Button);
  EXPECT_EQ(start->text(QAccessible::Name), QStringLiteral("Start"));
  QAccessibleInterface* power = QAccessible::queryAccessibleInterface(panel.widget(QStringLiteral("OptMeasure_0")));
  EXPECT_EQ(power->role(), QAccessible::RadioButton);
  EXPECT_TRUE(power->state().checkable);
  EXPECT_TRUE(power->state().checked);
  QAccessibleInterface* led = QAccessible::queryAccessibleInterface(panel.widget(QStringLiteral("ChKLed")));
  EXPECT_EQ(led->role(), QAccessible::CheckBox);
  EXPECT_FALSE(led->state().checked);
}

TEST(AccessibleActions, SimulatedBoardFaultBoxesApplyTheirFault) {
  SimControlRig rig;
  frmSimBoard window(rig.control);
  act(window.ui().widget(QStringLiteral("chkNoAnswer")), kToggle);
  EXPECT_TRUE(window.ui().isChecked(QStringLiteral("chkNoAnswer")));
  EXPECT_FALSE(rig.control.chipAnswers());
  act(window.ui().widget(QStringLiteral("chkSlow")), kToggle);
  EXPECT_EQ(rig.control.faults().latencyMs, 200);
  act(window.ui().widget(QStringLiteral("chkNoAnswer")), kToggle);
  EXPECT_TRUE(rig.control.chipAnswers());
  act(window.ui().widget(QStringLiteral("chkSlow")), kToggle);
  EXPECT_EQ(rig.control.faults().latencyMs, 0);
}

}  // namespace
}  // namespace corvane::test
