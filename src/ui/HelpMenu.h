#pragma once
// The "Help" menu the start-up form, the sensor panel and the script form share:
// "About…" (the About box) and "Script File Format…" (F1), which the window's owner
// carries out.
#include <QMenu>
#include <QMenuBar>
#include <functional>

namespace corvane {

struct HelpActions {
  std::function<void()> about;         // "About…"
  std::function<void()> scriptFormat;  // "Script File Format…", also F1
};

// Adds the menu (object name "mnuHelp", items "mnuAbout" and "mnuScriptFormat") at the
// end of `bar`. An action left empty does nothing when chosen.
QMenu* AddHelpMenu(QMenuBar* bar, HelpActions actions);

// Puts `item` on `bar` before the Help menu, so that Help stays last; at the end when
// the bar has none.
void InsertBeforeHelp(QMenuBar* bar, QAction* item);

}  // namespace corvane
