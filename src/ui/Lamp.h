#pragma once
// A status lamp: a filled shape painting one colour of the 16-colour palette, and
// telling that colour in words as its accessible description.
#include <QWidget>

namespace corvane {

// The colour of a palette index in words ("black", "light green", "light red" ...).
QString ColourName(int index);

class Lamp : public QWidget {
  Q_OBJECT
 public:
  enum class Shape { Rectangle, Circle };
  explicit Lamp(QWidget* parent = nullptr, Shape shape = Shape::Rectangle);

  int colourIndex() const { return colourIndex_; }
  void setColourIndex(int index);
  Shape shape() const { return shape_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int colourIndex_ = 0;
  Shape shape_;
};

}  // namespace corvane
