// Every window fits the screen and follows the desktop font: the panel scrolls where
// the screen is smaller than it, the status line shows its longest text whole, the
// script form keeps both frames and stretches its grid, and the script form and the
// Simulated Board window grow with the font as the panel does (as designed at 9 points).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "PanelFixture.h"
#include "panel/TimingReport.h"
#include "shell/frmAbout2.h"
#include "shell/frmScriptFormat.h"
#include "script/form/frmScriptOps.h"
#include "simwindow/SimControlRig.h"
#include "simwindow/frmSimBoard.h"
#include "support/RecordingDialogs.h"
#include "viewer/frmLogViewer.h"
#include "support/FormWalk.h"
#include "ui/ScreenFit.h"

namespace corvane::test {
namespace {

// Shown, and placed once on the test's own screen; the test then gives it another.
void showPastItsFirstPlacing(QWidget& window) {
  window.show();
  QTest::qWait(600);
}

TEST(ScreenFit, SizesAndPlacesInsideTheAvailableArea) {
  const QRect screen(0, 0, 1366, 768);
  const QMargins frame(4, 28, 4, 4);
  EXPECT_EQ(SizeWithin({1000, 665}, screen, frame), QSize(1000, 665));
  EXPECT_EQ(SizeWithin({1267, 865}, screen, frame), QSize(1267, 736));
  EXPECT_EQ(SizeWithin({1667, 1136}, screen, frame), QSize(1358, 736));
  const struct {
    QRect frame;
    bool bottom;
    QRect placed;
  } cases[] = {
      {{100, 100, 500, 300}, false, {100, 100, 500, 300}},  // inside: stays
      {{100, 600, 500, 300}, false, {100, 468, 500, 300}},  // below the edge: up
      {{1000, -20, 500, 300}, false, {866, 0, 500, 300}},   // right and above: in
      {{0, 0, 1400, 300}, false, {0, 0, 1400, 300}},        // wider than the screen: left edge kept
      {{0, 0, 1260, 360}, true, {0, 408, 1260, 360}},       // at the bottom edge
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceWithin(c.frame, screen, c.bottom), c.placed) << c.frame.y();
}

// The panel at 11 points is larger than a 1366 x 768 screen: it takes the screen and
// scrolls, in both layouts, down to its lowest control.
TEST(ScreenFit, PanelLargerThanTheScreenScrollsInBothLayouts) {
  DesktopFontAt font(11);
  PanelRig rig;
  frmLXQ6540& panel = *rig.panel;
  auto* scroll = qobject_cast<QScrollArea*>(panel.centralWidget());
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->widget()->height() + panel.menuBar()->sizeHint().height(), 768);
  showPastItsFirstPlacing(panel);
  const QRect screen(0, 0, 1366, 768);
  const QMargins frame(1, 24, 1, 1);
  panel.fitToScreen(screen, frame);
  QCoreApplication::processEvents();
  EXPECT_LE(panel.width(), 1366 - 2);
  EXPECT_LE(panel.height(), 768 - 25);
  for (const char* layout : {"compact", "full"}) {
    SCOPED_TRACE(layout);
    QScrollBar* down = scroll->verticalScrollBar();
    ASSERT_GT(down->maximum(), 0);
    EXPECT_TRUE(down->isVisible());
    down->setValue(down->maximum());
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const auto inView = [&](const char* name) {
      QWidget* w = rig.widget(QString::fromLatin1(name));
      return scroll->viewport()->rect().contains(QRect(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size()));
    };
    EXPECT_TRUE(inView("cmdAutoScale"));  // the lowest control, bottom right
    EXPECT_FALSE(inView("txtI2CADR"));
    down->setValue(0);
    scroll->horizontalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(inView("txtI2CADR"));  // back at the top left
    panel.Label13_DblClick();
  }
}

TEST(ScreenFit, PanelThatFitsShowsWholeWithoutScrollBars) {
  PanelRig rig;
  frmLXQ6540& panel = *rig.panel;
  auto* scroll = qobject_cast<QScrollArea*>(panel.centralWidget());
  ASSERT_NE(scroll, nullptr);
  showPastItsFirstPlacing(panel);
  panel.fitToScreen(QRect(0, 0, 1920, 1080), QMargins(1, 24, 1, 1));
  QCoreApplication::processEvents();
  EXPECT_EQ(scroll->viewport()->size(), scroll->widget()->size());
  EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
  EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
}

// "Save Measurements to File": the longest status line shows whole, at the design font
// and at two points more.
TEST(ScreenFit, StatusLineShowsItsLongestTextWhole) {
  for (double points : {9.0, 11.0}) {
    SCOPED_TRACE(points);
    DesktopFontAt font(points);
    PanelRig rig;
    rig.panel->Label13_DblClick();  // full layout: the recording frame shows
    rig.panel->show();
    for (const char* status : {" 1001 Measurement set(s) written: 12-28-2026 23:58:58", "Data Collection In Process",
                               "Data Collection Halted"}) {
      rig.ui().setText(QStringLiteral("Label18"), QString::fromLatin1(status));
      ASSERT_EQ(rig.text(QStringLiteral("Label18")), QString::fromLatin1(status));  // the text stays exact
      QStringList misfits;
      for (const QString& m : CaptionMisfits(rig.panel.get()))
        if (m.startsWith(QLatin1String("Label18"))) misfits << m;
      EXPECT_EQ(misfits.join(QLatin1Char('\n')).toStdString(), "") << status;
    }
  }
}

int rowHeight(frmScriptOps& form) { return form.grid()->verticalHeader()->defaultSectionSize(); }

TEST(ScreenFit, ScriptFormFollowsTheFontKeepsItsFramesAndStretchesItsGrid) {
  PanelRig panel;
  double designPoints = 0;
  int designRow = 0, designWidth = 0;
  {
    DesktopFontAt font(9);
    frmScriptOps form(panel.p(), &panel.ui());
    form.Form_Load();
    designPoints = form.grid()->parentWidget()->font().pointSizeF();
    designRow = rowHeight(form);
    designWidth = form.width();
    EXPECT_EQ(designRow, 15);
    EXPECT_EQ(form.grid()->columnWidth(7), 200);

    // Made as small as it goes: both frames still show, side by side, below the grid.
    form.show();
    form.resize(200, 150);
    QCoreApplication::processEvents();
    QWidget* exec = form.ui().widget(QStringLiteral("frmScriptExec"));
    QWidget* csv = form.ui().widget(QStringLiteral("frmDataRecord"));
    const QRect inside = form.grid()->parentWidget()->rect();  // the area the form scrolls
    EXPECT_TRUE(inside.contains(exec->geometry()));
    EXPECT_TRUE(inside.contains(csv->geometry()));
    EXPECT_FALSE(exec->geometry().intersects(csv->geometry()));
    EXPECT_LE(form.grid()->geometry().bottom(), csv->y());
    EXPECT_GE(form.grid()->height(), 4 * designRow);

    // Made wider: the "Comment" column takes the width, the others keep theirs.
    form.resize(1400, 700);
    QCoreApplication::processEvents();
    EXPECT_GT(form.grid()->columnWidth(7), 400);
    EXPECT_EQ(form.grid()->columnWidth(0), 64);
    EXPECT_LE(form.grid()->horizontalHeader()->length(), form.grid()->viewport()->width());
    EXPECT_GE(form.grid()->horizontalHeader()->length(), form.grid()->viewport()->width() - 20);
  }
  DesktopFontAt font(11);
  frmScriptOps form(panel.p(), &panel.ui());
  form.Form_Load();
  EXPECT_NEAR(form.grid()->parentWidget()->font().pointSizeF(), designPoints + 2, 0.01);
  EXPECT_GT(rowHeight(form), designRow);
  EXPECT_GT(form.width(), designWidth);
}

TEST(ScreenFit, SimulatedBoardWindowFollowsTheFont) {
  SimControlRig rig;
  double designPoints = 0;
  int designWidth = 0, designFrame = 0;
  {
    DesktopFontAt font(9);
    frmSimBoard window(rig.control);
    designPoints = window.font().pointSizeF();
    designWidth = window.width();
    designFrame = window.ui().widget(QStringLiteral("fraScene"))->height();
    EXPECT_EQ(QFontInfo(window.font()).pixelSize(), 11);  // the design's font
    EXPECT_EQ(designFrame, 318);
  }
  DesktopFontAt font(11);
  frmSimBoard window(rig.control);
  EXPECT_NEAR(window.font().pointSizeF(), designPoints + 2, 0.01);
  EXPECT_GT(window.width(), designWidth);
  EXPECT_GT(window.ui().widget(QStringLiteral("fraScene"))->height(), designFrame);
}

// The lowest shown control of `window` that lies below its bottom and that no scroll
// area of the window can bring into view, by name; empty when every control is within
// reach.
QString OutOfReach(QWidget* window) {
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) || !w->isVisibleTo(window) ||
        w->window() != window || !(w->focusPolicy() & Qt::TabFocus))
      continue;
    // Scrolled to, it shows in the scroll area (at least in part: a box wider than the
    // screen shows its start).
    const auto at = [w](QWidget* in) { return QRect(w->mapTo(in, QPoint(0, 0)), w->size()); };
    QScrollArea* area = nullptr;
    for (QWidget* up = w->parentWidget(); up && up != window && !area; up = up->parentWidget())
      area = qobject_cast<QScrollArea*>(up);
    if (area) area->ensureWidgetVisible(w, 0, 0);
    const bool shown = area ? area->viewport()->rect().intersects(at(area->viewport())) : window->rect().contains(at(window));
    if (!shown) return w->objectName();
  }
  return {};
}

// At a desktop font that makes the Timing Report taller than the test's screen (as 14
// points does on 1366 x 768), every window fits the screen, and what it cannot show at
// once it scrolls to: the Timing Report's "Refresh", the script format page's "Close",
// the panel's "Exit".
TEST(ScreenFit, EveryWindowTallerThanTheScreenScrollsOrFits) {
  const DesktopFontAt font(24);
  PanelHooks hooks;
  hooks.showSimBoard = [] {};
  PanelRig rig(QStringLiteral("LXQ6540"), std::move(hooks));
  rig.panel->findChild<QAction*>(QStringLiteral("mnuTimingReport"))->trigger();
  auto* report = rig.panel->findChild<frmTimingReport*>(QStringLiteral("frmTimingReport"));
  ASSERT_NE(report, nullptr);
  frmScriptFormat help;
  frmAbout2 about;
  frmScriptOps script(rig.p(), &rig.ui());
  script.Form_Load();
  SimControlRig simRig;
  frmSimBoard simBoard(simRig.control);
  RecordingDialogs viewerDialogs;
  frmLogViewer viewer(viewerDialogs);
  const std::vector<QWidget*> windows = {rig.panel.get(), report, &help, &about, &script, &simBoard, &viewer};
  const int reportHeight = report->sizeHint().height();
  for (QWidget* w : windows) w->show();
  QTest::qWait(600);  // placed once framed, or after a moment without a window manager
  const QRect area = rig.panel->screen()->availableGeometry();
  ASSERT_GT(reportHeight, area.height()) << "the screen is not small enough";
  for (QWidget* w : windows) {
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_LE(w->height(), area.height());
    EXPECT_LE(w->width(), area.width());
    EXPECT_EQ(OutOfReach(w).toStdString(), "");
  }
}

// A window that cannot be made as small as the screen keeps its minimum: it is made no
// smaller than that, and placed with its top-left corner inside the screen.
TEST(ScreenFit, WindowWhoseMinimumExceedsTheScreenKeepsItsMinimum) {
  QWidget window;
  const QRect available = window.screen()->availableGeometry();
  const QSize minimum = available.size() + QSize(200, 150);
  window.setMinimumSize(minimum);
  window.resize(minimum + QSize(100, 100));
  KeepInsideScreen(&window);
  showPastItsFirstPlacing(window);
  EXPECT_EQ(window.minimumSize(), minimum);
  EXPECT_EQ(window.size(), minimum);
  EXPECT_TRUE(available.contains(window.frameGeometry().topLeft()));
}

}  // namespace
}  // namespace corvane::test
