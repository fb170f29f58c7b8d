/*
 * Builds a form's widgets from its design table. MakeControls takes the rows in order, finds each
 * row's parent by object name and passes the row to MakeControl, which creates the widget for its
 * kind and then sets the name, tooltip, geometry and visibility shared by all kinds. The names set
 * by earlier rows are what later rows look up, and each widget belongs to its Qt parent.
 */
#include "ui/FormDesign.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "core/ControlSurface.h"
#include "ui/ColourBox.h"
#include "ui/Lamp.h"

namespace corvane::form {

QString ControlName(const char* name, int index) {
  const QString n = QString::fromUtf8(name);
  return index < 0 ? n : arrayName(n, index);
}

QWidget* MakeControl(const ControlDesign& d, QWidget* parent, const PanelScale& scale, Units units) {
  const QString text = d.text ? QString::fromUtf8(d.text) : QString();
  QWidget* w = nullptr;
  // Each kind must set w, which is used unchecked after the switch; a new Kind needs a case here.
  switch (d.kind) {
    case Kind::Frame: w = new QGroupBox(text, parent); break;
    case Kind::Text: w = new QLineEdit(text, parent); break;
    case Kind::ReadOnlyText: {
      auto* e = new QLineEdit(text, parent);
      e->setReadOnly(true);  // what the program counts; typing into it means nothing
      w = e;
      break;
    }
    case Kind::Button: w = new QPushButton(text, parent); break;
    case Kind::Option: {
      auto* b = new QRadioButton(text, parent);
      // Exclusivity goes first: checking a box that is still exclusive would uncheck its siblings.
      b->setAutoExclusive(!(d.flags & NotExclusive));
      b->setChecked(d.flags & Checked);
      w = b;
      break;
    }
    case Kind::Check: {
      auto* b = new QCheckBox(text, parent);
      b->setChecked(d.flags & Checked);
      w = b;
      break;
    }
    case Kind::Label: {
      auto* l = new QLabel(text, parent);
      if (d.flags & Wraps) l->setWordWrap(true);
      if (d.flags & TopAligned) l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      w = l;
      break;
    }
    case Kind::Lamp: w = new Lamp(parent, Lamp::Shape::Rectangle); break;
    case Kind::Circle: w = new Lamp(parent, Lamp::Shape::Circle); break;
    case Kind::Picture: {
      // White wins when both flags are set; with neither, the picture is an empty framed label.
      if (d.flags & (White | Black)) {
        w = new ColourBox((d.flags & White) ? QColor(255, 255, 255) : QColor(0, 0, 0), parent);
        break;
      }
      auto* l = new QLabel(parent);
      l->setFrameShape(QFrame::Box);
      w = l;
      break;
    }
    case Kind::Slider: {
      auto* s = new QSlider(Qt::Horizontal, parent);
      s->setRange(static_cast<int>(d.range.low), static_cast<int>(d.range.high));
      s->setSingleStep(static_cast<int>(d.range.step));
      // A twentieth of the range, cut to a whole number: 0 to 255 gives 12.
      s->setPageStep(static_cast<int>((d.range.high - d.range.low) / 20));
      w = s;
      break;
    }
    case Kind::Number: {
      auto* n = new QDoubleSpinBox(parent);
      // Decimals come before the range, whose limits are rounded to them, and the range before the
      // value, which is clamped to it: 500 set under the default maximum of 99.99 would be lost.
      n->setDecimals(d.range.decimals);
      n->setRange(d.range.low, d.range.high);
      n->setSingleStep(d.range.step);
      if (d.range.suffix) n->setSuffix(QString::fromUtf8(d.range.suffix));
      // Typing does not act at every keystroke; Enter, focus loss and the arrows do.
      n->setKeyboardTracking(false);
      n->setValue(d.range.value);
      w = n;
      break;
    }
  }
  w->setObjectName(ControlName(d.name, d.index));
  if (d.tip) w->setToolTip(QString::fromUtf8(d.tip));
  // Positions count from the parent's corner. At factor 1.2, 1500 twips become 120 pixels, as do
  // 100 design pixels.
  if (units == Units::Twips)
    w->setGeometry(scale.px(d.left), scale.px(d.top), scale.px(d.width), scale.px(d.height));
  else
    w->setGeometry(scale.scaled(d.left), scale.scaled(d.top), scale.scaled(d.width), scale.scaled(d.height));
  // An explicit hide lasts when the form is shown later.
  if (d.flags & Hidden) w->setVisible(false);
  return w;
}

void MakeControls(std::span<const ControlDesign> design, QWidget* area, const PanelScale& scale, Units units) {
  for (const ControlDesign& d : design) {
    // The search covers nested frames; a name not found puts the control on the area itself.
    QWidget* parent = d.parent ? area->findChild<QWidget*>(QString::fromUtf8(d.parent)) : area;
    MakeControl(d, parent ? parent : area, scale, units);
  }
}

}  // namespace corvane::form
