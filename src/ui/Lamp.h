#pragma once
// A status lamp: a filled shape painting one colour of the 16-colour palette, and
// telling that colour in words as its accessible description.
#include <QPixmap>
#include <QWidget>
#include <array>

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

 signals:
  void colourChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int colourIndex_ = 0;
  Shape shape_;
  // The lamp in each colour it has shown, at its size over its container's colour: a
  // collection flips lamps on every transfer, and copying a picture is far cheaper
  // than drawing an antialiased circle each time.
  std::array<QPixmap, 16> pictures_;
  QSize picturesSize_;
  qreal picturesRatio_ = 0;
  QRgb picturesUnder_ = 0;
};

}  // namespace corvane
