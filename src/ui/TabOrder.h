#pragma once
// Keyboard order: within each frame, Tab visits the controls row by row from the top,
// left to right within a row, whatever order the design created them in.
#include <initializer_list>

class QWidget;

namespace corvane {

// Also makes Tab enter each group of option buttons under `root` at its chosen button
// (the first, while none is chosen) and leave the group from there; the arrow keys move
// the choice within the group.
void OrderTabsWithinFrames(QWidget* root);

// The control that has the keyboard when `window` first opens: `preferred` when it is
// shown and enabled then, else the first control Tab reaches that is not in `avoid`
// (controls whose focus handlers do something).
void FocusOnOpen(QWidget* window, QWidget* preferred, std::initializer_list<QWidget*> avoid = {});

}  // namespace corvane
