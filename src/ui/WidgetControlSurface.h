#pragma once
// ControlSurface over a form's widgets, found by objectName with findChild. Texts map
// to a line edit's, label's, button's or group box's text (a caption grows to fit its new
// text); lamps are Lamp widgets;
// checked states are check boxes and option buttons; back and fore colours are
// applied through the widget's palette.
//
// Readouts (controls PrepareReadout marked, which a collection rewrites on every pass)
// can be paced with their window: while it is on screen, a new text is held and handed to
// the control when the window paints its next frame, so a box laid out and painted many
// times a frame is laid out once. Reading the text back gives the new text at once.
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "ui/RepaintPacer.h"

#include "core/ControlSurface.h"

namespace corvane {

class Lamp;
class RepaintPacer;

class WidgetControlSurface : public ControlSurface {
 public:
  explicit WidgetControlSurface(QWidget* root);
  ~WidgetControlSurface() override;
  WidgetControlSurface(const WidgetControlSurface&) = delete;
  WidgetControlSurface& operator=(const WidgetControlSurface&) = delete;

  QWidget* root() const { return root_; }
  QWidget* widget(const QString& name) const;
  template <typename T>
  T* find(const QString& name) const {
    return root_ ? root_->findChild<T*>(name) : nullptr;
  }

  bool hasControl(const QString& name) const override;
  QString text(const QString& name) const override;
  void setText(const QString& name, const QString& text) override;
  int lampColour(const QString& name) const override;
  void setLampColour(const QString& name, int paletteIndex) override;
  QColor backColour(const QString& name) const override;
  void setBackColour(const QString& name, const QColor& colour) override;
  QColor foreColour(const QString& name) const override;
  void setForeColour(const QString& name, const QColor& colour) override;
  bool isVisible(const QString& name) const override;
  void setVisible(const QString& name, bool visible) override;
  bool isChecked(const QString& name) const override;
  void setChecked(const QString& name, bool checked) override;

  // Holds readout texts until `pacer`'s window paints a frame (see above).
  void holdReadoutTextsFor(RepaintPacer& pacer);
  // Hands every held text to its control now.
  void showHeldTexts();

 private:
  class Found;
  void showText(QWidget* w, const QString& text);
  Lamp* lamp(const QString& name) const;
  QPointer<RepaintPacer> pacer_;
  QPointer<QWidget> root_;
  std::unique_ptr<Found> found_;
};

}  // namespace corvane
