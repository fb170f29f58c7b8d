#pragma once
// Boxes and captions a collection rewrites on every pass. Such a control paints its
// whole rectangle (a rounded box's corners in its container's colour), so a new value
// repaints the control alone and not the form behind it; and its text, digits and signs,
// is laid out without the shaping engine, which only complex scripts need.
class QWidget;

namespace corvane {

void PrepareReadout(QWidget* control);

// Whether PrepareReadout marked the control.
bool IsReadout(const QWidget* control);

}  // namespace corvane
