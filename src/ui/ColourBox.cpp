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
  // A repaint already asked for paints the colour as it is then.
  if (paintPending_) return;
  paintPending_ = true;
  update();
}

// The fill and a plain one-pixel box in the text colour, as a plain framed label draws
// its frame, without going through the style for it.
void ColourBox::paintEvent(QPaintEvent*) {
  paintPending_ = false;
  QPainter painter(this);
  const QRect r = rect();
  const int line = lineWidth();
  painter.fillRect(r.adjusted(line, line, -line, -line), fill_);
  const QColor edge = palette().color(foregroundRole());
  painter.fillRect(QRect(r.left(), r.top(), r.width(), line), edge);
  painter.fillRect(QRect(r.left(), r.bottom() - line + 1, r.width(), line), edge);
  painter.fillRect(QRect(r.left(), r.top() + line, line, r.height() - 2 * line), edge);
  painter.fillRect(QRect(r.right() - line + 1, r.top() + line, line, r.height() - 2 * line), edge);
}

}  // namespace corvane
