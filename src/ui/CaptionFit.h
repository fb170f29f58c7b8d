#pragma once
// Fitting a form's captions to the font it is shown in. The design gives each control
// its place and size; where a caption would not fit at the current font, the control
// grows to the size its text needs (never shrinking), and the contents of a frame sit
// below the frame's title and border.
#include <QSize>

class QGroupBox;
class QLabel;
class QWidget;

namespace corvane {

// The size a control needs to show its caption in full at its font: the text, a
// radio or check indicator and the style's margins. Text boxes, lamps and pictures
// need nothing (an empty size).
QSize CaptionNeed(const QWidget* control);

// True when a one-line caption plainly fits the label as it stands, told from the
// text's width alone: a counter rewritten on every pass of a collection need not be
// measured in full each time. False does not mean it does not fit.
bool SurelyFits(const QLabel* label);

// Grows the control to CaptionNeed where it is smaller, moving it left as far as its
// frame allows when it would pass the frame's inner right edge.
void FitCaption(QWidget* control);

// Moves every control of the frame down by as much as the highest one sits above the
// frame's contents area (below the title and border); the frame grows when its lowest
// control would then pass its inner bottom edge.
void KeepBelowTitle(QGroupBox* frame);

// Both, for every frame and every control under `root`.
void FitForm(QWidget* root);

}  // namespace corvane
