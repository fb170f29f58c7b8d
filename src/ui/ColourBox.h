#pragma once
// A framed box filled with one colour (the light-level swatch). Its colour is a value
// of its own, painted directly: changing it repaints the box alone, without the palette
// change (and the change events to the box and its children) that a background colour
// set through the palette costs on every collection pass.
#include <QColor>
#include <QLabel>

namespace corvane {

class ColourBox : public QLabel {
  Q_OBJECT

 public:
  ColourBox(const QColor& fill, QWidget* parent = nullptr);

  QColor fill() const { return fill_; }
  // Repaints only when the colour changes.
  void setFill(const QColor& colour);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fill_;
  bool paintPending_ = false;
};

}  // namespace corvane
