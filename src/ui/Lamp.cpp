#include "ui/Lamp.h"

#include <QPainter>

#include "core/ControlSurface.h"

namespace corvane {

QString ColourName(int index) {
  static const char* const names[16] = {"black",      "dark blue",   "green",       "dark cyan",
                                        "dark red",   "dark magenta", "dark yellow", "light grey",
                                        "grey",       "light blue",  "light green", "light cyan",
                                        "light red",  "light magenta", "light yellow", "white"};
  return QString::fromLatin1(index >= 0 && index < 16 ? names[index] : names[0]);
}

Lamp::Lamp(QWidget* parent, Shape shape) : QWidget(parent), shape_(shape) {
  setMinimumSize(8, 8);
  // The lamp paints every pixel of its rectangle (a round lamp's corners in its
  // container's background colour), so a colour change repaints the lamp alone and
  // not the frame or window behind it.
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  describe();
}

void Lamp::setColourIndex(int index) {
  if (colourIndex_ == index) return;
  colourIndex_ = index;
  describe();
  update();
  emit colourChanged(index);
}

void Lamp::setMeanings(std::initializer_list<LampMeaning> meanings) {
  meanings_.assign(meanings);
  describe();
}

// What assistive technology reads out for the lamp: what its colour means, and the colour.
void Lamp::describe() {
  QString text = ColourName(colourIndex_);
  for (const LampMeaning& m : meanings_)
    if (m.colour == colourIndex_) text = QString::fromUtf8(m.meaning) + QStringLiteral(", ") + text;
  setAccessibleDescription(text);
}

void DescribeLinkLamps(QWidget* root) {
  if (!root) return;
  const auto lamp = [root](const char* name) { return root->findChild<Lamp*>(QString::fromLatin1(name)); };
  using namespace palette;
  if (Lamp* l = lamp("ShpAttach")) l->setMeanings({{LightGreen, "attached"}, {LightRed, "not attached or failed"}});
  if (Lamp* l = lamp("Shp_USB_Init")) l->setMeanings({{LightGreen, "library ready"}, {LightRed, "library failed"}});
  if (Lamp* l = lamp("Shp_USB_Info"))
    l->setMeanings({{LightGreen, "device information read"},
                    {LightRed, "device information failed"},
                    {Black, "no device information"}});
  if (Lamp* l = lamp("Shp_USB_Transfer"))
    l->setMeanings({{LightGreen, "last read good"}, {LightRed, "last read failed"}, {Black, "no read"}});
}

void Lamp::paintEvent(QPaintEvent*) {
  const QWidget* under = parentWidget();
  const QColor underColour = under ? under->palette().color(under->backgroundRole()) : palette().color(QPalette::Window);
  const qreal ratio = devicePixelRatioF();
  if (picturesSize_ != size() || picturesRatio_ != ratio || picturesUnder_ != underColour.rgba()) {
    pictures_.fill(QPixmap());
    picturesSize_ = size();
    picturesRatio_ = ratio;
    picturesUnder_ = underColour.rgba();
  }
  const int slot = colourIndex_ >= 0 && colourIndex_ < 16 ? colourIndex_ : 0;  // outside the palette: black
  QPixmap& picture = pictures_[static_cast<std::size_t>(slot)];
  if (picture.isNull()) {
    picture = QPixmap((QSizeF(size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(underColour);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, shape_ == Shape::Circle);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(palette::colour(slot));
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (shape_ == Shape::Circle)
      painter.drawEllipse(r);
    else
      painter.drawRect(r);
  }
  QPainter(this).drawPixmap(0, 0, picture);
}

}  // namespace corvane
