#include "measure/StripChart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "boardlink/TextRules.h"

namespace corvane {

namespace {

const QRgb kBlack = qRgb(0, 0, 0);

// Single-pixel write, rows from the top; outside the image it has no effect.
inline void setPixel(QImage& image, int x, int y, QRgb colour) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
  reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
}

inline QRgb pixelOf(const QImage& image, int x, int y, QRgb otherwise) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return otherwise;
  return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

// The background's pixel put back over the graph's.
inline void restorePixel(GraphState& g, int x, int y) {
  if (x < 0 || y < 0 || x >= g.GraphImage.width() || y >= g.GraphImage.height()) return;
  setPixel(g.GraphImage, x, y, pixelOf(g.ScreenCopy, x, y, qRgb(255, 255, 255)));
}

// Rows beyond these lie outside every picture; loops stop there instead of running on.
inline std::int32_t nearRows(std::int32_t y) { return std::clamp(y, -2, 4096); }

QString fiveDigits(const QString& label) { return FormatFiveDigits(LeadingNumber(label)); }

}  // namespace

void PrepareChartImages(GraphState& g, QSize graph, QSize labels) {
  g.GraphImage = QImage(graph, QImage::Format_RGB32);
  g.GraphImage.fill(qRgb(255, 255, 255));
  g.ScreenCopy = g.GraphImage.copy();
  g.LabelImage = QImage(labels, QImage::Format_ARGB32_Premultiplied);
  g.LabelImage.fill(Qt::transparent);
}

void DrawGrid(QImage& graph) {
  const int w = graph.width() - 1;
  const int h = graph.height();
  // The pixel array is stored bottom-up: array row y is image row height - 1 - y.
  const auto setBottomUp = [&](int x, int y) { setPixel(graph, x, graph.height() - 1 - y, kBlack); };
  const int xStep = RoundHalfEven(w / 10.0);
  if (xStep > 0)
    for (int x = xStep; x <= w; x += xStep)
      for (int y = 0; y <= h; ++y) setBottomUp(x, y);
  const int yStep = RoundHalfEven(h / 10.0);
  if (yStep > 0)
    for (int x = 0; x <= w; ++x)
      for (int y = 0; y <= h; y += yStep) setBottomUp(x, y);
}

std::vector<PlacedLabel> GridLabelLayout(const GraphState& g, const PanelConfig& panel, QSize graph,
                                         const QFont& font, int labelWidthTwips) {
  std::vector<PlacedLabel> out;
  const QFontMetricsF metrics(font);
  const double th = metrics.height();
  const double tw = metrics.horizontalAdvance(QStringLiteral("W"));
  const int gw = graph.width();
  const int gh = graph.height();

  const int rowStep = gh / 10;
  if (rowStep > 0) {
    std::size_t k = 0;
    for (int y = gh; y >= 0 && k < g.ValueAxisLabels.size(); y -= rowStep, ++k) {
      const double top = y + th / 1.5;
      out.push_back({fiveDigits(g.ValueAxisLabels[k]), {tw, top}});
      out.push_back({fiveDigits(g.RawAxisLabels[k]), {tw + 450, top}});
    }
  }

  out.push_back({panel.ValueUnit, {tw, 340}});
  out.push_back({panel.RawUnit, {tw + 450, 340}});

  double printY = 0;  // where the next line would be printed
  const int columnStep = RoundHalfEven(gw / 10.0);
  if (columnStep > 0) {
    int k = 10;
    for (int x = 0; x <= gw && k >= 0; x += columnStep, --k) {
      out.push_back({g.TimeAxisLabels[static_cast<std::size_t>(k)], {4 * tw + x, 325}});
      printY = 325 + th;
    }
  }
  const double samplesX = RoundHalfEven(labelWidthTwips / 11.0) / 5.0;
  out.push_back({QStringLiteral("                     Total 400 Samples"), {samplesX, printY + 5}});
  return out;
}

void DrawGridLabels2(GraphState& g, const PanelConfig& panel, const QFont& font, int labelWidthTwips) {
  if (g.LabelImage.isNull()) return;
  g.LabelImage.fill(Qt::transparent);
  QPainter painter(&g.LabelImage);
  painter.setFont(font);
  painter.setPen(QColor(0, 0, 0));
  const double ascent = QFontMetricsF(font).ascent();
  for (const PlacedLabel& label : GridLabelLayout(g, panel, g.GraphImage.size(), font, labelWidthTwips))
    painter.drawText(QPointF(label.at.x(), label.at.y() + ascent), label.text);
}

void SaveScreen(GraphState& g) { g.ScreenCopy = g.GraphImage.copy(); }

void RestoreScreen(GraphState& g) {
  if (g.ScreenCopy.size() != g.GraphImage.size() || g.ScreenCopy.format() != g.GraphImage.format()) {
    g.GraphImage = g.ScreenCopy.copy();
    return;
  }
  // In place: whoever shows the graph keeps showing the same image.
  std::memcpy(g.GraphImage.bits(), g.ScreenCopy.constBits(), static_cast<std::size_t>(g.GraphImage.sizeInBytes()));
}

std::optional<std::int32_t> TraceRow(const GraphState& g, const PanelConfig& panel, double reading) {
  double row = 0;
  if (panel.ProxMode && panel.IrScheme == 1) {
    if (g.GraphSpan == 0) return std::nullopt;
    row = 304.0 - (reading - g.GraphMin) * (304.0 / g.GraphSpan);
  } else {
    const double divisor = static_cast<double>(g.GraphMax) - g.GraphMin;
    if (divisor == 0) return std::nullopt;
    const double d = RoundHalfEven(reading - g.GraphMin);
    row = 304.0 - d * (304.0 / divisor);
  }
  if (std::isnan(row)) return std::nullopt;
  const std::int32_t rounded = RoundHalfEven(std::clamp(row, -1.0e9, 1.0e9));
  return std::clamp(rounded, 1, 304);
}

void ScrollTrace(GraphState& g) {
  if (g.TraceStart >= 404) return;
  auto& ty = g.TraceY;
  const QRgb c = qRgb(g.TraceColour[0], g.TraceColour[1], g.TraceColour[2]);
  for (int k = std::max(g.TraceStart - 1, 0); k <= 402; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const int x = k;
    const std::int32_t old = nearRows(ty[i]);
    const std::int32_t next = nearRows(ty[i + 1]);
    if (old != next) {
      if (old < next) {
        for (int y = std::max(old - 1, 0), end = std::max(next + 1, 0); y <= end; ++y) restorePixel(g, x, y);
      } else {
        for (int y = std::max(old + 1, 0), end = std::max(next - 1, 0); y >= end; --y) restorePixel(g, x, y);
      }
    }
    const std::int32_t v = next == 0 ? 1 : next;
    setPixel(g.GraphImage, x, v, c);
    setPixel(g.GraphImage, x, v + 1, c);
    setPixel(g.GraphImage, x, v - 1, c);
    const std::int32_t joinEnd = nearRows(ty[i + 2]);
    const int dir = joinEnd >= next ? 1 : -1;
    for (std::int32_t y = next;; y += dir) {
      setPixel(g.GraphImage, x, y, c);
      if (y == joinEnd) break;
    }
    ty[i] = v;
  }
}

}  // namespace corvane
