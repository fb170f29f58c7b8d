#include "ui/ColourBox.h"

#include <QPainter>

namespace corvane {

ColourBox::ColourBox(const QColor& fill, QWidget* parent) : QLabel(parent), fill_(fill) {
  setFrameShape(QFrame::Box);
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted: nothing behind it is
}

void ColourBox::setFill(const QColor& colour) {
  if (colour == fill_) return;
  fill_ = colour;
  update();
}

void ColourBox::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    painter.fillRect(rect(), fill_);
  }
  QLabel::paintEvent(event);  // the frame
}

}  // namespace corvane
