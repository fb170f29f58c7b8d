/*
 * Paints a borrowed image, copying the exposed part one to one when the sizes match and mapping it
 * by ratio otherwise.
 */
#include "panel/RasterPicture.h"

#include <QPaintEvent>
#include <QPainter>
#include <utility>

namespace corvane {

// The image is held by reference, so it must outlive the widget.
RasterPicture::RasterPicture(const QImage& image, bool opaque, QWidget* parent, std::function<void()> beforePaint)
    : QWidget(parent), image_(image), beforePaint_(std::move(beforePaint)) {
  setAttribute(Qt::WA_OpaquePaintEvent, opaque);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RasterPicture::paintEvent(QPaintEvent* event) {
  // Runs before the image's size is read, so it may still redraw the image.
  if (beforePaint_) beforePaint_();
  QPainter painter(this);
  const QRect r = event->rect();
  if (image_.size() == size()) {
    painter.drawImage(r.topLeft(), image_, r);
    return;
  }
  // An image at device pixels: each of its pixels lands on one of the screen's.
  const double sx = width() > 0 ? static_cast<double>(image_.width()) / width() : 1.0;
  const double sy = height() > 0 ? static_cast<double>(image_.height()) / height() : 1.0;
  painter.drawImage(QRectF(r), image_, QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy));
}

}  // namespace corvane
