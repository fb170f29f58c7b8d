// Keyboard use: within each frame Tab goes row by row, left to right, and every button
// can be reached with Tab and pressed with the space bar.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QKeyEvent>

#include "PanelFixture.h"
#include "script/form/frmScriptOps.h"
#include "simwindow/SimControlRig.h"
#include "simwindow/frmSimBoard.h"

namespace corvane::test {
namespace {

// The controls of `frame` that Tab reaches, in the order Tab reaches them.
QStringList tabOrder(QWidget* frame) {
  QStringList out;
  QWidget* first = nullptr;
  for (QWidget* w = frame->nextInFocusChain(); w != frame && w != first; w = w->nextInFocusChain()) {
    if (!first) first = w;
    if ((w->focusPolicy() & Qt::TabFocus) && frame->isAncestorOf(w) && !out.contains(w->objectName()))
      out << w->objectName();
  }
  return out;
}

// Each frame's Tab order never goes back up a row, nor left within one.
QStringList backwardSteps(QWidget* form) {
  QStringList out;
  for (QGroupBox* frame : form->findChildren<QGroupBox*>()) {
    const QStringList order = tabOrder(frame);
    for (qsizetype i = 0; i + 1 < order.size(); ++i) {
      QWidget* a = frame->findChild<QWidget*>(order[i]);
      QWidget* b = frame->findChild<QWidget*>(order[i + 1]);
      const QPoint pa = a->mapTo(form, a->rect().center());
      const QPoint pb = b->mapTo(form, b->rect().center());
      const bool sameRow = std::abs(pa.y() - pb.y()) <= 8;
      if ((sameRow && pb.x() < pa.x()) || (!sameRow && pb.y() < pa.y()))
        out << frame->objectName() + QStringLiteral(": ") + order[i] + QStringLiteral(" -> ") + order[i + 1];
    }
  }
  return out;
}

TEST(KeyboardOrder, TabFollowsEachFrameRowByRowOnEveryForm) {
  for (const char* chip : {"LXQ6540", "LXQ6547", "LXQ6549"}) {
    PanelRig rig{QString::fromLatin1(chip)};
    for (const char* layout : {"compact", "full"}) {
      SCOPED_TRACE(std::string(chip) + " " + layout);
      EXPECT_EQ(backwardSteps(rig.panel.get()).join(QLatin1Char('\n')).toStdString(), "");
      rig.panel->Label13_DblClick();
    }
  }
  PanelRig panel;
  frmScriptOps script(panel.p(), &panel.ui());
  script.Form_Load();
  EXPECT_EQ(backwardSteps(&script).join(QLatin1Char('\n')).toStdString(), "");
  SimControlRig simRig;
  frmSimBoard simBoard(simRig.control);
  EXPECT_EQ(backwardSteps(&simBoard).join(QLatin1Char('\n')).toStdString(), "");
}

TEST(KeyboardOrder, InterruptFrameAndRegisterTableInReadingOrder) {
  PanelRig rig;
  rig.panel->Label13_DblClick();  // full layout: the register table shows
  const QStringList limits = tabOrder(rig.widget(QStringLiteral("fraINT"))).mid(0, 6);
  EXPECT_EQ(limits.join(QLatin1Char(' ')).toStdString(),
            "txtIHigh_0 txtIHigh_1 txtILow_0 txtILow_1 cmdReadILimits cmdWrtILimits");
  const QStringList table = tabOrder(rig.widget(QStringLiteral("Frame2")));
  ASSERT_FALSE(table.isEmpty());
  EXPECT_EQ(table.first().toStdString(), "txtRegHex_0");
  EXPECT_EQ(table.indexOf(QStringLiteral("txtRegHex_1")), table.indexOf(QStringLiteral("txtRegHex_0")) + 1);
  EXPECT_EQ(table.last().toStdString(), "cmdReadAllRegs");
}

TEST(KeyboardOrder, EveryButtonTakesTabFocusAndTheSpaceBarPressesIt) {
  PanelRig rig;
  rig.panel->Label13_DblClick();
  for (QPushButton* b : rig.panel->findChildren<QPushButton*>())
    EXPECT_TRUE(b->focusPolicy() & Qt::TabFocus) << b->objectName().toStdString();

  // "Rd" of row 4 pressed from the keyboard reads register 4.
  rig.rig.board.clearCommandLog();
  auto* read = rig.panel->findChild<QPushButton*>(QStringLiteral("cmdRDReg_4"));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(read, &press);
  QCoreApplication::sendEvent(read, &release);
  bool readRow4 = false;
  for (const auto& cmd : rig.rig.board.sensorCommands()) readRow4 |= cmd.size() == 3 && cmd[0] == 1 && cmd[2] == 4;
  EXPECT_TRUE(readRow4);
}

}  // namespace
}  // namespace corvane::test
