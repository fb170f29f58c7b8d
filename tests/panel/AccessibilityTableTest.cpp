// What a screen reader finds in every window, walked through Qt's accessibility tree as
// the bridge to the desktop's accessibility bus walks it: a role the bridge reads out
// (never "unknown", never "filler" but for a plain container), a name that, read with
// the names of the groups around it, is the window's only one and says what it is (a
// figure with its caption), a name for every group, and a lamp telling what its colour
// means as well as the colour.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>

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
#include "ui/Lamp.h"

namespace corvane::test {
namespace {

// Roles the desktop's accessibility bridge reads out as "unknown" or as "filler".
bool ReadOutAsNothing(QAccessible::Role role) {
  switch (role) {
    case QAccessible::NoRole:
    case QAccessible::Client:
    case QAccessible::Whitespace:
    case QAccessible::Indicator:
    case QAccessible::Grip:
    case QAccessible::Sound:
    case QAccessible::Cursor:
    case QAccessible::Caret:
    case QAccessible::Clock: return true;
    default: return role > QAccessible::LayeredPane;  // none of the bridge's
  }
}

// A widget that only holds others, read out as nothing of its own.
bool PlainContainer(const QObject* o) {
  const auto* w = qobject_cast<const QWidget*>(o);
  if (!w || w->isWindow()) return false;
  const QString cls = QString::fromLatin1(w->metaObject()->className());
  return cls == QLatin1String("QWidget") || cls == QLatin1String("QScrollArea") ||
         w->objectName() == QLatin1String("qt_scrollarea_viewport");
}

bool Named(QAccessible::Role role) {
  switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Table:
    case QAccessible::Graphic:
    case QAccessible::Grouping:
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::StaticText: return true;
    default: return false;
  }
}

QString Where(const QAccessibleInterface* a) {
  const QObject* o = a->object();
  if (o && !o->objectName().isEmpty()) return o->objectName();
  return QStringLiteral("(%1 \"%2\")").arg(o ? QString::fromLatin1(o->metaObject()->className()) : QString(),
                                            a->text(QAccessible::Name));
}

struct Faults {
  QStringList lines;
  QHash<QString, QString> names;  // groups + name -> object
};

// The caption a form layout or a caption label gives a label, without its colon.
QString CaptionOf(const QLabel* value) {
  const QWidget* parent = value->parentWidget();
  if (!parent) return {};
  for (const QLabel* l : parent->findChildren<const QLabel*>(Qt::FindDirectChildrenOnly))
    if (l->buddy() == value) return l->text().remove(QLatin1Char('&')).remove(QLatin1Char(':')).simplified();
  return {};
}

void Walk(QAccessibleInterface* a, const QStringList& groups, Faults& f, int depth = 0) {
  if (!a || depth > 40) return;
  if (a->state().invisible) return;
  const QAccessible::Role role = a->role();
  const QString name = a->text(QAccessible::Name).simplified();
  const QString where = Where(a);
  if (ReadOutAsNothing(role) && !PlainContainer(a->object()))
    f.lines << where + QStringLiteral(": read out as unknown or filler (role %1)").arg(role);
  if (role == QAccessible::Grouping && name.isEmpty()) f.lines << where + QStringLiteral(": a group without a name");
  // An empty label has nothing to say and is passed over.
  if (Named(role) && name.isEmpty() && role != QAccessible::Grouping && role != QAccessible::StaticText)
    f.lines << where + QStringLiteral(": no name");
  if (role == QAccessible::StaticText && !name.isEmpty()) {
    bool letters = false;
    for (const QChar c : name) letters |= c.isLetter();
    if (!letters) f.lines << where + QStringLiteral(": says only \"%1\"").arg(name);
    if (const auto* label = qobject_cast<const QLabel*>(a->object())) {
      const QString caption = CaptionOf(label);
      if (!caption.isEmpty() && !name.contains(caption))
        f.lines << where + QStringLiteral(": \"%1\" without its caption \"%2\"").arg(name, caption);
    }
  }
  if (const auto* lamp = qobject_cast<const Lamp*>(a->object())) {
    const QString said = a->text(QAccessible::Description);
    if (said == ColourName(lamp->colourIndex()))
      f.lines << where + QStringLiteral(": says only its colour \"%1\"").arg(said);
  }
  // Controls, lamps and groups: one of each name within the groups they sit in.
  if (Named(role) && role != QAccessible::StaticText && !name.isEmpty() && role != QAccessible::Window &&
      role != QAccessible::Dialog) {
    const QString key = (groups + QStringList{name}).join(QStringLiteral(" / "));
    if (f.names.contains(key)) f.lines << where + QStringLiteral(": \"%1\" also names %2").arg(key, f.names[key]);
    f.names.insert(key, where);
  }
  QStringList inner = groups;
  if (role == QAccessible::Grouping && !name.isEmpty()) inner << name;
  // A table's cells are its own business (the grid reads its cells by row and column).
  if (role == QAccessible::Table || role == QAccessible::MenuBar) return;
  for (int i = 0; i < a->childCount(); ++i) Walk(a->child(i), inner, f, depth + 1);
}

QStringList AccessibilityFaults(QWidget* window) {
  Faults f;
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
  if (!root) return {QStringLiteral("no accessible interface")};
  if (root->role() != QAccessible::Window && root->role() != QAccessible::Dialog)
    f.lines << NameOf(window) + QStringLiteral(": the window is read out as role %1, not as a window").arg(root->role());
  if (root->text(QAccessible::Name).isEmpty()) f.lines << NameOf(window) + QStringLiteral(": the window has no name");
  for (int i = 0; i < root->childCount(); ++i) Walk(root->child(i), {}, f);
  return f.lines;
}

std::string Joined(const QStringList& faults) { return faults.join(QLatin1Char('\n')).toStdString(); }

TEST(AccessibilityTable, EveryWindowReadsOutWhatEachOfItsObjectsIsAndSays) {
  PanelHooks hooks;
  hooks.showSimBoard = [] {};
  PanelRig rig(QStringLiteral("LXQ6540"), std::move(hooks));
  frmLXQ6540& panel = *rig.panel;
  std::vector<std::pair<std::string, QWidget*>> windows;

  SimRig startupRig;
  frmStartup startup(startupRig.program);
  startup.setSimBoardOpener([] {});
  startup.Form_Load();
  startupRig.settle();
  windows.emplace_back("start-up", &startup);

  panel.show();
  windows.emplace_back("panel, compact", &panel);

  frmScriptOps script(rig.p(), &rig.ui());
  script.Form_Load();
  script.show();
  windows.emplace_back("script form", &script);

  panel.findChild<QAction*>(QStringLiteral("mnuTimingReport"))->trigger();
  windows.emplace_back("timing report", panel.findChild<frmTimingReport*>(QStringLiteral("frmTimingReport")));

  frmScriptFormat help;
  help.show();
  windows.emplace_back("script format page", &help);
  frmAbout2 about;
  about.show();
  windows.emplace_back("about", &about);

  SimControlRig simRig;
  frmSimBoard simBoard(simRig.control);
  simBoard.show();
  windows.emplace_back("simulated board", &simBoard);

  QTemporaryDir logs;
  RecordingDialogs viewerDialogs;
  frmLogViewer viewer(viewerDialogs);
  QString error;
  EXPECT_TRUE(viewer.openLog(ViewerLog(logs), &error)) << error.toStdString();
  viewer.show();
  windows.emplace_back("log viewer", &viewer);

  startup.show();
  for (const auto& [what, window] : windows) {
    SCOPED_TRACE(what);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Joined(AccessibilityFaults(window)), "");
  }

  // The full layout, and the lamps once the link has been used.
  panel.Label13_DblClick();
  ASSERT_FALSE(rig.p().panel.CompactView);
  rig.click(QStringLiteral("cmdReadAllRegs"));
  SCOPED_TRACE("panel, full");
  EXPECT_EQ(Joined(AccessibilityFaults(&panel)), "");
  startup.close();
  startupRig.settle();
}

// The figures of the timing report and the panel's count read out what they are; the
// persistence options and the hexadecimal thresholds are described in their own words,
// their tooltips unchanged.
TEST(AccessibilityTable, FiguresAndMisleadingTooltipsAreReadOutForWhatTheyAre) {
  PanelRig rig;
  const auto read = [](QWidget* w, QAccessible::Text t) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(t).toStdString() : std::string("(none)");
  };
  EXPECT_EQ(read(rig.widget(QStringLiteral("lblLoop_Count")), QAccessible::Name), "Captured Readings: 0");
  EXPECT_EQ(read(rig.widget(QStringLiteral("optINTP_3")), QAccessible::Name), "Persistence 16");
  EXPECT_EQ(read(rig.widget(QStringLiteral("optINTP_3")), QAccessible::Description),
            "Interrupt persistence: 16 consecutive out-of-window conversions");
  EXPECT_EQ(rig.widget(QStringLiteral("optINTP_3"))->toolTip().toStdString(), "Sets the Clock Cycle Integration Time");
  EXPECT_EQ(read(rig.widget(QStringLiteral("txtIHigh_1")), QAccessible::Description),
            "Upper threshold, four hexadecimal digits");
  EXPECT_TRUE(rig.widget(QStringLiteral("txtIHigh_1"))->toolTip().startsWith(QLatin1String("Enter Decimal value")));
  EXPECT_EQ(read(rig.widget(QStringLiteral("txtILow_1")), QAccessible::Description),
            "Lower threshold, four hexadecimal digits");

  rig.panel->findChild<QAction*>(QStringLiteral("mnuTimingReport"))->trigger();
  auto* report = rig.panel->findChild<frmTimingReport*>(QStringLiteral("frmTimingReport"));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(read(report->findChild<QWidget*>(QStringLiteral("lblMedian")), QAccessible::Name), "Median period: -");
  EXPECT_EQ(read(report->findChild<QWidget*>(QStringLiteral("lblStat_2_3")), QAccessible::Name),
            "Mean, raw count, kept: -");
  EXPECT_EQ(read(report, QAccessible::Name), "Timing Report");
}

}  // namespace
}  // namespace corvane::test
