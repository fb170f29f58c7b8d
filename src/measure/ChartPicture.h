#pragma once
// The chart as one picture, the way the panel shows it: the label picture on its
// background with the graph picture inside it, at its pixel size or enlarged.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

#include "core/Program.h"

namespace corvane {

// `graphAt` is where the graph picture sits inside the label picture, in the panel's
// pixels (the pictures are g.PixelRatio times as large); `scale` >= 1 enlarges every
// pixel to a square of that size.
QImage ChartPicture(const GraphState& g, QPoint graphAt, const QColor& background, int scale = 1);

// The file of the enlarged copy beside `path`: "chart.png" -> "chart@2x.png".
QString DoubleSizePath(const QString& path);

// Writes the chart at its size to `path` and at twice its size beside it. Returns the
// system's reason when a file could not be written, empty on success.
QString SaveChartPictures(const GraphState& g, QPoint graphAt, const QColor& background, const QString& path);

}  // namespace corvane
