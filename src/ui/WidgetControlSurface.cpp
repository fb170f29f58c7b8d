#include "ui/WidgetControlSurface.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "ui/Readout.h"

#include "ui/CaptionFit.h"
#include "ui/ColourBox.h"
#include "ui/Lamp.h"
#include "ui/SpokenNames.h"

namespace corvane {

namespace {
// Equal colours, set on the widget itself (not only inherited from its parent).
bool sameColours(const QPalette& a, const QPalette& b) { return a == b && a.resolveMask() == b.resolveMask(); }
}  // namespace

// The controls found so far. Looking a control up on every access is the costliest
// part of a collection pass, so a control found once is remembered; renaming it, or
// moving it or one of its containers to another parent, forgets everything found, and a
// deleted control is let go as it is destroyed. Held readout texts live here too,
// beside their controls; they are shown before anything is forgotten.
class WidgetControlSurface::Found : public QObject {
 public:
  struct Control {
    QWidget* widget = nullptr;  // cleared when the control is destroyed
    // The widget as each kind it may be (null where it is not), known once.
    Lamp* lamp = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* label = nullptr;
    QAbstractButton* button = nullptr;
    bool readout = false;
    bool held = false;
    QString text;  // the held text
  };

  explicit Found(WidgetControlSurface& surface) : surface_(surface) {}

  // The control of that name under `root` (not the root itself), found once.
  Control* control(const QString& name, const QWidget* root) {
    if (Control* c = remembered(name)) return c;
    QWidget* w = root ? root->findChild<QWidget*>(name) : nullptr;
    return w ? remember(name, w, root) : nullptr;
  }

  Control* remembered(const QString& name) {
    // The same name text asked again (the program's names are literals and names made
    // once) is found by where its characters are, without hashing it: the entry keeps
    // its own reference to them, so they cannot be freed and reused for another name.
    Recent& recent = recent_[(reinterpret_cast<std::uintptr_t>(name.constData()) >> 4) % recent_.size()];
    if (recent.control && recent.name.constData() == name.constData() && recent.name.size() == name.size())
      return recent.control->widget ? recent.control : nullptr;
    const auto it = controls_.find(name);
    if (it == controls_.end()) return nullptr;
    recent = {name, &it->second};
    return it->second.widget ? &it->second : nullptr;
  }

  // Whether the text is newly held (the control then wants its next frame).
  bool hold(Control& c, const QString& text) {
    c.text = text;
    if (c.held) return false;
    held_.push_back(&c);
    c.held = true;
    return true;
  }

  void showHeld() {
    // Showing a text can fit a caption and move controls, which may forget what was found.
    std::vector<Control*> held;
    held.swap(held_);
    for (Control* c : held) {
      c->held = false;
      if (c->widget) surface_.showText(c->widget, c->text);
    }
    if (held_.empty()) {  // keep the room for the next frame
      held.clear();
      held_.swap(held);
    }
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ParentChange) forget();
    if (event->type() == QEvent::Hide) showHeld();  // no frame comes while it is hidden
    return false;
  }

 private:
  Control* remember(const QString& name, QWidget* control, const QWidget* root) {
    Control& c = controls_[name];
    c = Control{control,
                qobject_cast<Lamp*>(control),
                qobject_cast<QLineEdit*>(control),
                qobject_cast<QLabel*>(control),
                qobject_cast<QAbstractButton*>(control),
                IsReadout(control),
                false,
                {}};
    connect(control, &QObject::objectNameChanged, this, &Found::forget, Qt::UniqueConnection);
    // Every entry naming the control lets it go (a name and its array name may both).
    connect(control, &QObject::destroyed, this, &Found::forgetDestroyed, Qt::UniqueConnection);
    for (QWidget* w = control; w && w != root; w = w->parentWidget()) w->installEventFilter(this);
    return &c;
  }

  // A text held for a control that is gone goes with it: a new control of the same name
  // starts with nothing held.
  void forgetDestroyed(QObject* gone) {
    for (auto& [name, c] : controls_) {
      if (c.widget != gone) continue;
      if (c.held) held_.erase(std::remove(held_.begin(), held_.end(), &c), held_.end());
      c = Control{};
    }
  }

  void forget() {
    showHeld();
    recent_.fill({});
    controls_.clear();
  }

  struct Recent {
    QString name;
    Control* control = nullptr;
  };
  WidgetControlSurface& surface_;
  std::unordered_map<QString, Control> controls_;  // nodes stay put: held_ and recent_ point into them
  std::vector<Control*> held_;
  std::array<Recent, 64> recent_;
};

WidgetControlSurface::WidgetControlSurface(QWidget* root) : root_(root), found_(std::make_unique<Found>(*this)) {}

WidgetControlSurface::~WidgetControlSurface() = default;  // the pacer lets go of found_'s work

QWidget* WidgetControlSurface::widget(const QString& name) const {
  if (!root_) return nullptr;
  if (Found::Control* c = found_->remembered(name)) return c->widget;
  if (root_->objectName() == name) return root_;
  Found::Control* c = found_->control(name, root_);
  return c ? c->widget : nullptr;
}

void WidgetControlSurface::holdReadoutTextsFor(RepaintPacer& pacer) {
  if (root_) root_->installEventFilter(found_.get());
  pacer_ = &pacer;
  pacer.addBeforeFrame(found_.get(), [this] { showHeldTexts(); });
}

void WidgetControlSurface::showHeldTexts() { found_->showHeld(); }

bool WidgetControlSurface::hasControl(const QString& name) const { return widget(name) != nullptr; }

// A control found before is read as the kind it is known to be. (While one is
// remembered its window is alive: a window's controls go before it.)
QString WidgetControlSurface::text(const QString& name) const {
  if (const Found::Control* c = found_->remembered(name)) {
    if (c->held) return c->text;
    if (c->edit) return c->edit->text();
    if (c->label) return c->label->text();
    if (c->button) return c->button->text();
  }
  QWidget* w = widget(name);
  if (const Found::Control* c = found_->remembered(name); c && c->held) return c->text;
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (w && w->isWindow()) return w->windowTitle();
  return {};
}

// A readout's text is held while its paced window is on screen: the window's next frame
// shows it. The control is marked for that frame, so the frame comes.
void WidgetControlSurface::setText(const QString& name, const QString& text) {
  if (!root_) return;
  if (Found::Control* c = found_->control(name, root_); c && c->readout && pacer_ && root_->isVisible()) {
    if (found_->hold(*c, text)) c->widget->update();
    return;
  }
  if (QWidget* w = widget(name)) showText(w, text);
}

// A text set to what the control already shows changes nothing, so it is skipped: no
// repaint and no caption fitting.
void WidgetControlSurface::showText(QWidget* w, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    if (e->text() != text) e->setText(text);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    if (l->text() == text) return;
    l->setText(text);
    if (!SurelyFits(l)) FitCaption(l);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (b->text() == text) return;
    b->setText(text);
    FitCaption(b);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    if (g->title() == text) return;
    RetitleFrame(g, text);
    FitCaption(g);
  } else if (w && w->isWindow()) {
    w->setWindowTitle(text);
  }
}

// The link paints its lamps on every transfer: a lamp found once is a lamp at once.
Lamp* WidgetControlSurface::lamp(const QString& name) const {
  if (const Found::Control* c = found_->remembered(name)) return c->lamp;
  if (!root_) return nullptr;
  if (Found::Control* c = found_->control(name, root_)) return c->lamp;
  return root_->objectName() == name ? qobject_cast<Lamp*>(root_.data()) : nullptr;
}

int WidgetControlSurface::lampColour(const QString& name) const {
  Lamp* l = lamp(name);
  return l ? l->colourIndex() : 0;
}

void WidgetControlSurface::setLampColour(const QString& name, int paletteIndex) {
  if (Lamp* l = lamp(name)) l->setColourIndex(paletteIndex);
}

QColor WidgetControlSurface::backColour(const QString& name) const {
  QWidget* w = widget(name);
  if (auto* box = qobject_cast<ColourBox*>(w)) return box->fill();
  return w ? w->palette().color(w->backgroundRole()) : QColor();
}

void WidgetControlSurface::setBackColour(const QString& name, const QColor& colour) {
  QWidget* w = widget(name);
  if (!w) return;
  if (auto* box = qobject_cast<ColourBox*>(w)) return box->setFill(colour);
  QPalette pal = w->palette();
  pal.setColor(w->backgroundRole(), colour);
  pal.setColor(QPalette::Base, colour);
  pal.setColor(QPalette::Button, colour);
  if (w->autoFillBackground() && sameColours(pal, w->palette())) return;  // already this colour
  w->setAutoFillBackground(true);
  w->setPalette(pal);
}

QColor WidgetControlSurface::foreColour(const QString& name) const {
  QWidget* w = widget(name);
  return w ? w->palette().color(w->foregroundRole()) : QColor();
}

void WidgetControlSurface::setForeColour(const QString& name, const QColor& colour) {
  QWidget* w = widget(name);
  if (!w) return;
  QPalette pal = w->palette();
  pal.setColor(w->foregroundRole(), colour);
  pal.setColor(QPalette::WindowText, colour);
  pal.setColor(QPalette::Text, colour);
  pal.setColor(QPalette::ButtonText, colour);
  if (sameColours(pal, w->palette())) return;  // already this colour
  w->setPalette(pal);
}

bool WidgetControlSurface::isVisible(const QString& name) const {
  QWidget* w = widget(name);
  // The control's own visibility setting, whether or not its window is on screen.
  return w && !w->isHidden();
}

void WidgetControlSurface::setVisible(const QString& name, bool visible) {
  if (QWidget* w = widget(name)) w->setVisible(visible);
}

bool WidgetControlSurface::isChecked(const QString& name) const {
  if (const Found::Control* c = found_->remembered(name)) return c->button && c->button->isChecked();
  auto* b = qobject_cast<QAbstractButton*>(widget(name));
  return b && b->isChecked();
}

void WidgetControlSurface::setChecked(const QString& name, bool checked) {
  auto* b = qobject_cast<QAbstractButton*>(widget(name));
  if (!b) return;
  const QSignalBlocker blocker(b);
  if (!checked && b->autoExclusive() && b->isChecked()) {
    // An exclusive option button can only be cleared with exclusivity lifted.
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
    return;
  }
  b->setChecked(checked);
}

}  // namespace corvane
