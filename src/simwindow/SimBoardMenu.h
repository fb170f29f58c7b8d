#pragma once
// The "Simulated Board…" menu item of the start-up form and the sensor panel, present
// only when the program runs on the simulated board.
#include <QAction>
#include <QMenuBar>
#include <functional>

namespace corvane {

// Adds the item (object name "mnuSimBoard") to `bar`; choosing it calls `open`.
QAction* AddSimBoardMenuItem(QMenuBar* bar, std::function<void()> open);

}  // namespace corvane
