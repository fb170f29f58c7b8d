#pragma once
// The forms' controls as designed: each form keeps one table of kinds, object names,
// parents, captions, tooltips and geometry, and builds its controls from it here, so
// the panel, the script form and the Simulated Board window make a control one way.
#include <QString>
#include <span>

#include "ui/PanelScale.h"

class QWidget;

namespace corvane::form {

enum class Kind { Frame, Text, ReadOnlyText, Button, Option, Check, Label, Lamp, Circle, Picture, Slider, Number };

enum Flag : unsigned {
  Hidden = 1u,
  Checked = 2u,       // option and check boxes
  White = 4u,         // a picture that is a white colour box
  NotExclusive = 8u,  // an option box outside its frame's group
  Black = 16u,        // a picture that is a black colour box
  Wraps = 32u,        // a label whose caption wraps
  TopAligned = 64u,   // a label whose caption starts at its top left
};

// The range of a slider or a number box.
struct NumberRange {
  double low, high;
  int decimals;  // number boxes only
  double step;
  const char* suffix;
  double value;  // shown until the form shows a setting of its own
};

struct ControlDesign {
  Kind kind;
  const char* name;
  int index;           // control-array member, -1 for a single control
  const char* parent;  // object name of the containing frame, nullptr for the form
  const char* text;
  const char* tip;
  int left, top, width, height;  // in the form's units
  unsigned flags = 0;
  NumberRange range = {};
};

// How a form's table gives its geometry: in twips at the design font, or in pixels at it.
enum class Units { Twips, Pixels };

// The object name of a control or of a control-array member.
QString ControlName(const char* name, int index);

QWidget* MakeControl(const ControlDesign& d, QWidget* parent, const PanelScale& scale, Units units);

// Every control of the table, in its order, inside the frame it names (a frame comes
// before what it holds) or else on `area`.
void MakeControls(std::span<const ControlDesign> design, QWidget* area, const PanelScale& scale, Units units);

}  // namespace corvane::form
