#include "panel/RasterPicture.h"

#include <QPaintEvent>
#include <QPainter>

namespace corvane {

RasterPicture::RasterPicture(const QImage& image, bool opaque, QWidget* parent) : QWidget(parent), image_(image) {
  setAttribute(Qt::WA_OpaquePaintEvent, opaque);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RasterPicture::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect().topLeft(), image_, event->rect());
}

}  // namespace corvane
