#pragma once
// A window made of a plain widget (the Simulated Board window, the Timing Report, the
// script format page, the About box) is read out as a window, or as a dialog where it
// is one, not as a filler inside some other window: a screen reader announces it as it
// opens.
class QString;
class QWidget;

namespace corvane {

// Marks `window` as a window (or, with `dialog`, as a dialog) for assistive technology;
// call it before the window is first shown.
void ReadOutAsWindow(QWidget* window, bool dialog = false);

// Gives a widget of the program's own that paints what it shows (a chart) the role and
// the name it is read out by.
void ReadOutAs(QWidget* widget, int role, const QString& name);

}  // namespace corvane
