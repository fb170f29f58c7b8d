#pragma once
// A status lamp: a filled shape painting one colour of the 16-colour palette, and
// telling what that colour means and the colour in words as its accessible
// description ("attached, light green"), which its accessible interface reads from the
// colour as it stands.
#include <QPixmap>
#include <QWidget>
#include <array>
#include <initializer_list>
#include <vector>

namespace corvane {

// The colour of a palette index in words ("black", "light green", "light red" ...).
QString ColourName(int index);

// The meanings of the link lamps (ShpAttach, Shp_USB_Init, Shp_USB_Info,
// Shp_USB_Transfer) given to those of them under `root`: every form carries some.
void DescribeLinkLamps(QWidget* root);

// What a lamp's colour tells, by palette index.
struct LampMeaning {
  int colour;
  const char* meaning;
};

class Lamp : public QWidget {
  Q_OBJECT
 public:
  enum class Shape { Rectangle, Circle };
  explicit Lamp(QWidget* parent = nullptr, Shape shape = Shape::Rectangle);

  int colourIndex() const { return colourIndex_; }
  void setColourIndex(int index);
  Shape shape() const { return shape_; }
  // What each colour means; a colour without a meaning is described by its name alone.
  void setMeanings(std::initializer_list<LampMeaning> meanings);
  // What the colour means and the colour ("attached, light green"): the lamp's
  // accessible description.
  QString description() const;

 signals:
  void colourChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void describe();

  int colourIndex_ = 0;
  bool paintPending_ = false;
  Shape shape_;
  // The description of each colour, made when the meanings are given.
  std::array<QString, 16> descriptions_;
  bool hasMeanings_ = false;
  // The lamp in each colour it has shown, at its size over its container's colour: a
  // collection flips lamps on every transfer, and copying a picture is far cheaper
  // than drawing an antialiased circle each time.
  std::array<QPixmap, 16> pictures_;
  QSize picturesSize_;
  qreal picturesRatio_ = 0;
  QRgb picturesUnder_ = 0;
};

}  // namespace corvane
