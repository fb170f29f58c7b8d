#include "measure/ChartPicture.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

namespace corvane {

QImage ChartPicture(const GraphState& g, QPoint graphAt, const QColor& background, int scale) {
  scale = std::max(scale, 1);
  QImage out(g.LabelImage.size() * scale, QImage::Format_RGB32);
  out.fill(background);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);  // pixels stay square
  painter.scale(scale, scale);
  painter.drawImage(QPoint(0, 0), g.LabelImage);
  painter.drawImage(graphAt, g.GraphImage);
  return out;
}

QString DoubleSizePath(const QString& path) {
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
  return stem + QStringLiteral("@2x") + (suffix.isEmpty() ? QStringLiteral(".png") : QLatin1Char('.') + suffix);
}

QString SaveChartPictures(const GraphState& g, QPoint graphAt, const QColor& background, const QString& path) {
  for (const int scale : {1, 2}) {
    QImageWriter writer(scale == 1 ? path : DoubleSizePath(path), "png");
    if (!writer.write(ChartPicture(g, graphAt, background, scale))) return writer.errorString();
  }
  return {};
}

}  // namespace corvane
