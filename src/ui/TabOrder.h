#pragma once
// Keyboard order: within each frame, Tab visits the controls row by row from the top,
// left to right within a row, whatever order the design created them in.
class QWidget;

namespace corvane {

void OrderTabsWithinFrames(QWidget* root);

}  // namespace corvane
