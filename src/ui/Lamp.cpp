#include "ui/Lamp.h"

#include <QPainter>

#include "core/ControlSurface.h"

namespace corvane {

Lamp::Lamp(QWidget* parent, Shape shape) : QWidget(parent), shape_(shape) {
  setMinimumSize(8, 8);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void Lamp::setColourIndex(int index) {
  if (colourIndex_ == index) return;
  colourIndex_ = index;
  update();
}

void Lamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, shape_ == Shape::Circle);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(palette::colour(colourIndex_));
  const QRect r = rect().adjusted(0, 0, -1, -1);
  if (shape_ == Shape::Circle)
    painter.drawEllipse(r);
  else
    painter.drawRect(r);
}

}  // namespace corvane
