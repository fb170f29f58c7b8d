#pragma once
// Boxes and captions a collection rewrites on every pass. Such a control paints its
// whole rectangle (a rounded box's corners in its container's colour), so a new value
// repaints the control alone and not the form behind it; and its text, digits and signs,
// is laid out without the shaping engine, which only complex scripts need. A box's face
// and frame, which a new text does not change, are drawn by the style once and kept:
// each repaint copies them and draws only the text over them. The box stays the text
// box it is, with its name, its text and its focus for the user and assistive tools.
class QWidget;

namespace corvane {

void PrepareReadout(QWidget* control);

// Whether PrepareReadout marked the control.
bool IsReadout(const QWidget* control);

// False: the box's face and frame are drawn by the style at every repaint again, as a
// plain text box draws them (the way to hold the two against each other); true, as
// PrepareReadout leaves it: kept.
void KeepReadoutFace(QWidget* control, bool keep);

}  // namespace corvane
