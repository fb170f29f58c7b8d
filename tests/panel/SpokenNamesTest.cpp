// What assistive technology reads out: every control a user can act on, every lamp and
// every frame of each form has a name of its own, unique within its frame, and no text
// box is read out as its frame's title.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <map>

#include "PanelFixture.h"
#include "script/form/frmScriptOps.h"
#include "shell/frmAbout2.h"
#include "shell/frmStartup.h"
#include "simwindow/SimControlRig.h"
#include "simwindow/frmSimBoard.h"
#include "ui/Lamp.h"

namespace corvane::test {
namespace {

// A widget counts if it derives from one of these classes, so a push button or check box comes in
// through QAbstractButton and a grid through QAbstractItemView. Plain labels match none of them,
// so namingFaults passes over them.
bool readOut(const QWidget* w) {
  return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const Lamp*>(w) ||
         qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QGroupBox*>(w) ||
         qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

QString spokenName(QWidget* w) {
  // The interface belongs to Qt's accessibility cache and must not be deleted here. A widget
  // without one yields an empty string, which namingFaults then reports as "no name".
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  return a ? a->text(QAccessible::Name) : QString();
}

// Each fault as "control: what".
QStringList namingFaults(QWidget* form) {
  QStringList out;
  // The frame is part of the key, so two frames may each hold a control of the same name, while a
  // second one inside the same frame is a fault.
  std::map<std::pair<QWidget*, QString>, QString> taken;  // (frame, name) -> control
  for (QWidget* w : form->findChildren<QWidget*>()) {
    // Qt builds helper widgets inside its own controls, with no object name or one that starts
    // with "qt_"; they are not the form's to name. A form's own control left without an object
    // name is passed over here too.
    if (!readOut(w) || w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    const QString name = spokenName(w);
    // The walk starts at the parent, so a group box is filed under the frame around it and not
    // under itself. Containers that are no group box are climbed through until a group box or the
    // form is reached.
    QWidget* frame = w->parentWidget();
    while (frame && !qobject_cast<QGroupBox*>(frame) && frame != form) frame = frame->parentWidget();
    if (name.isEmpty()) {
      out << w->objectName() + QStringLiteral(": no name");
      // Nameless controls stay out of the map; otherwise the second one in a frame would be
      // reported as a duplicate as well.
      continue;
    }
    // Qt can fall back to the title of the enclosing group box for a widget with no name of its
    // own, so a name that is not empty does not yet show that the text box was given one.
    if (auto* g = qobject_cast<QGroupBox*>(frame); g && qobject_cast<QLineEdit*>(w) && name == g->title())
      out << w->objectName() + QStringLiteral(": read out as its frame \"%1\"").arg(name);
    // When the key is taken, emplace changes nothing and returns the entry already there, so a
    // third control with the same name is also reported against the first.
    auto [at, fresh] = taken.emplace(std::make_pair(frame, name), w->objectName());
    if (!fresh) out << w->objectName() + QStringLiteral(": \"%1\" also names %2").arg(name, at->second);
  }
  return out;
}

// Comparing one joined string with "" makes a failure print the whole list of faults, one to a
// line.
std::string joined(const QStringList& faults) { return faults.join(QLatin1Char('\n')).toStdString(); }

TEST(SpokenNames, EveryFormNamesEachControlLampAndFrameOnceWithinItsFrame) {
  for (const char* chip : {"LXQ6540", "LXQ6547", "LXQ6549"}) {
    SCOPED_TRACE(chip);
    PanelRig panel{QString::fromLatin1(chip)};
    EXPECT_EQ(joined(namingFaults(panel.panel.get())), "");
  }
  PanelRig panel;
  // The form is handed the address of the panel's ui, so the panel rig is declared first and
  // outlives it.
  frmScriptOps script(panel.p(), &panel.ui());
  script.Form_Load();
  EXPECT_EQ(joined(namingFaults(&script)), "");

  SimRig rig;
  frmStartup startup(rig.program);
  startup.Form_Load();
  EXPECT_EQ(joined(namingFaults(&startup)), "");
  frmAbout2 about;
  EXPECT_EQ(joined(namingFaults(&about)), "");

  SimControlRig simRig;
  frmSimBoard simBoard(simRig.control);
  EXPECT_EQ(joined(namingFaults(&simBoard)), "");
}

TEST(SpokenNames, PanelControlsAreReadOutInThePanelsOwnWords) {
  PanelRig panel;
  // For the register controls the index after the underscore is the number read out: txtRegHex_4
  // gives "R4 Wr value" and cmdWrtReg_3 gives "R3 Wr".
  const std::pair<const char*, const char*> cases[] = {
      {"txtIHigh_0", "Upper Dec"},   {"txtILow_1", "Lower Hex"},          {"txtRegHex_4", "R4 Wr value"},
      {"txtRegRd_7", "R7 Rd value"}, {"ShpIndrd_4", "R4 Rd lamp"},        {"cmdWrtReg_3", "R3 Wr"},
      {"ShpAttach", "Attach lamp"},  {"Frame7", "IR Modulation Frequency kHz"}, {"Frame6", "IRDR Pin Source Current"},
      {"Frame10", "Prox & IR Decimal"}, {"OptMeasure_5", "ALS Cont."},
  };
  for (const auto& [control, name] : cases)
    EXPECT_EQ(spokenName(panel.widget(QString::fromLatin1(control))).toStdString(), name) << control;
  // Tooltips stay the descriptions; a lamp's description is what its colour means, then the colour.
  QAccessibleInterface* high = QAccessible::queryAccessibleInterface(panel.widget(QStringLiteral("txtIHigh_0")));
  // Only the opening words are compared, so the rest of the tooltip can change without breaking
  // this check.
  EXPECT_TRUE(high->text(QAccessible::Description).startsWith(QLatin1String("Enter Decimal value 1-65535")));
  QAccessibleInterface* attach = QAccessible::queryAccessibleInterface(panel.widget(QStringLiteral("ShpAttach")));
  EXPECT_EQ(attach->text(QAccessible::Description).toStdString(), "attached, light green");
  // The description is asked for at each call, so it shows the lamp as the latest click left it.
  const auto described = [&panel](const char* lamp) {
    return QAccessible::queryAccessibleInterface(panel.widget(QString::fromLatin1(lamp)))
        ->text(QAccessible::Description)
        .toStdString();
  };
  // This one click sets both lamps checked next, so it has to come before either description is
  // read.
  panel.click(QStringLiteral("cmdRDReg_0"));  // no interrupt pending
  EXPECT_EQ(described("ShpINt"), "interrupt status clear, black");
  const std::string read = described("ShpIndrd_0");
  // Either shade of green will do, but the meaning in front of it must be "read".
  EXPECT_TRUE(read == "read, light green" || read == "read, green") << read;
  // A frame whose title follows the operation is read out by the title it shows.
  panel.click(QStringLiteral("OptMeasure_5"));
  // Unless the title has really changed by now, the comparison below would say nothing about
  // following it, hence ASSERT.
  ASSERT_EQ(panel.text(QStringLiteral("Frame3")), QStringLiteral("ALS Continuous"));
  EXPECT_EQ(spokenName(panel.widget(QStringLiteral("Frame3"))).toStdString(), "ALS Continuous");
}

TEST(SpokenNames, SimulatedBoardWindowReadsOutItsOwnWordsAndTheLabelsAsTheyStand) {
  SimControlRig rig;
  frmSimBoard window(rig.control);
  auto named = [&window](const char* control) {
    return spokenName(window.ui().widget(QString::fromLatin1(control))).toStdString();
  };
  const std::pair<const char*, const char*> cases[] = {
      {"sldLux", "Ambient light slider"}, {"txtIr", "Infrared level fraction"}, {"txtShort", "Short replies bytes"},
      {"shpIntLine", "Interrupt line lamp"}, {"fraFaults", "Faults"},          {"chkSlow", "Slow transfers"},
  };
  for (const auto& [control, name] : cases) EXPECT_EQ(named(control), name) << control;
  // A label whose text changes is read out as it shows now, not as the window opened.
  window.cmdPlug_Click();
  // The rig settles after the click and before any text is read, so that the window shows the new
  // state.
  rig.panel.rig.settle();
  ASSERT_EQ(window.ui().text(QStringLiteral("lblPlugged")), SimBoardTexts::Unplugged);
  EXPECT_EQ(named("lblPlugged"), "Unplugged");
  // The button is named for what it will do next, so an unplugged board gives "Plug in".
  EXPECT_EQ(named("cmdPlug"), "Plug in");
  QAccessibleInterface* lamp = QAccessible::queryAccessibleInterface(window.ui().widget(QStringLiteral("shpPlugged")));
  EXPECT_EQ(lamp->text(QAccessible::Description).toStdString(), "unplugged, light red");
  // The second click plugs the board back in, so the rig is torn down in the state it started
  // from.
  window.cmdPlug_Click();
  rig.panel.rig.settle();
}

}  // namespace
}  // namespace corvane::test
