#pragma once
// Escape closes a window that has nothing else to do with the key (the About box, the
// Timing Report), as it closes a dialog.
class QWidget;

namespace corvane {

void CloseOnEscape(QWidget* window);

}  // namespace corvane
