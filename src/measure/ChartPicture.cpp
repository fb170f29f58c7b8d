/*
 * Draws the label and graph pictures into one image and saves it as PNG at scale 1 and 2.
 * SaveChartPictures encodes both sizes in memory through ChartPicture and only then hands them to
 * ReplaceFiles together, so an encoding error returns before a file is written.
 */
#include "measure/ChartPicture.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include "core/TextFileWriter.h"

namespace corvane {

QImage ChartPicture(const GraphState& g, QPoint graphAt, const QColor& background, int scale) {
  scale = std::max(scale, 1);
  QImage out(g.LabelImage.size() * scale, QImage::Format_RGB32);
  out.fill(background);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);  // pixels stay square
  // The painter scales positions too, so the offsets below stay in unscaled picture pixels.
  painter.scale(scale, scale);
  painter.drawImage(QPoint(0, 0), g.LabelImage);
  // The pictures hold device pixels; `graphAt` counts the panel's.
  painter.drawImage((QPointF(graphAt) * g.PixelRatio).toPoint(), g.GraphImage);
  return out;
}

QString DoubleSizePath(const QString& path) {
  const QFileInfo info(path);
  const QString suffix = info.suffix();
  const QString stem = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
  return stem + QStringLiteral("@2x") + (suffix.isEmpty() ? QStringLiteral(".png") : QLatin1Char('.') + suffix);
}

QString SaveChartPictures(const GraphState& g, QPoint graphAt, const QColor& background, const QString& path) {
  // Both pictures are made first, then written as one: a failure leaves both old ones.
  std::vector<FileOutput> outputs;
  for (const int scale : {1, 2}) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter encoder(&buffer, "png");
    if (!encoder.write(ChartPicture(g, graphAt, background, scale))) return encoder.errorString();
    // The lambda keeps its own copy of png, because the local one is gone when ReplaceFiles runs.
    outputs.push_back({scale == 1 ? path : DoubleSizePath(path),
                       [png](QIODevice& out) { return out.write(png) == png.size(); }});
  }
  const TextWriteResult result = ReplaceFiles(outputs);
  return result.ok ? QString() : result.error;
}

}  // namespace corvane
