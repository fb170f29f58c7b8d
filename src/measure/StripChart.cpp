#include "measure/StripChart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <climits>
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

// Rows beyond these lie outside every picture; loops stop there instead of running on.
inline std::int32_t nearRows(std::int32_t y) { return std::clamp(y, -2, 4096); }

QString fiveDigits(const QString& label) { return FormatFiveDigits(LeadingNumber(label)); }

}  // namespace

void PrepareChartImages(GraphState& g, QSize graph, QSize labels) {
  // The format of the screen's backing store, so showing it is a plain copy.
  g.GraphImage = QImage(graph, QImage::Format_ARGB32_Premultiplied);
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

namespace {

// Direct access to the graph's and the background's pixels for one scroll step.
class TracePixels {
 public:
  explicit TracePixels(GraphState& g)
      : width_(g.GraphImage.width()),
        height_(g.GraphImage.height()),
        dst_(reinterpret_cast<QRgb*>(g.GraphImage.bits())),
        dstStride_(g.GraphImage.bytesPerLine() / 4),
        src_(g.ScreenCopy.size() == g.GraphImage.size() && g.ScreenCopy.format() == g.GraphImage.format()
                 ? reinterpret_cast<const QRgb*>(g.ScreenCopy.constBits())
                 : nullptr),
        srcStride_(g.ScreenCopy.bytesPerLine() / 4) {}

  // Outside the picture a write has no effect.
  void set(int x, int y, QRgb c) {
    if (!inside(x, y)) return;
    dst_[y * dstStride_ + x] = c;
    touch(x, y, y);
  }
  // Rows from..to (either order) of column x: the background put back, or colour c.
  void restore(int x, std::int32_t from, std::int32_t to) {
    if (!clip(x, from, to)) return;
    for (std::int32_t y = from; y <= to; ++y)
      dst_[y * dstStride_ + x] = src_ ? src_[y * srcStride_ + x] : qRgb(255, 255, 255);
    touch(x, from, to);
  }
  void fill(int x, std::int32_t from, std::int32_t to, QRgb c) {
    if (!clip(x, from, to)) return;
    for (std::int32_t y = from; y <= to; ++y) dst_[y * dstStride_ + x] = c;
    touch(x, from, to);
  }
  QRect touched() const { return left_ > right_ ? QRect() : QRect(QPoint(left_, top_), QPoint(right_, bottom_)); }

 private:
  bool clip(int x, std::int32_t& from, std::int32_t& to) const {
    if (from > to) std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, height_ - 1);
    return dst_ && x >= 0 && x < width_ && from <= to;
  }
  bool inside(int x, int y) const { return dst_ && x >= 0 && y >= 0 && x < width_ && y < height_; }
  int width_, height_;
  QRgb* dst_;
  qsizetype dstStride_;
  const QRgb* src_;
  qsizetype srcStride_;
  void touch(int x, int from, int to) {
    left_ = std::min(left_, x);
    right_ = std::max(right_, x);
    top_ = std::min(top_, from);
    bottom_ = std::max(bottom_, to);
  }
  int left_ = INT_MAX, right_ = INT_MIN, top_ = INT_MAX, bottom_ = INT_MIN;
};

}  // namespace

QRect ScrollTrace(GraphState& g) {
  if (g.TraceStart >= 404) return {};
  auto& ty = g.TraceY;
  const QRgb c = qRgb(g.TraceColour[0], g.TraceColour[1], g.TraceColour[2]);
  TracePixels px(g);
  for (int k = std::max(g.TraceStart - 1, 0); k <= 402; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const int x = k;
    const std::int32_t old = nearRows(ty[i]);
    const std::int32_t next = nearRows(ty[i + 1]);
    // The old drawing of this column: from old - 1 up to new + 1, or from old + 1 down
    // to new - 1, both ends raised to 0 when negative.
    if (old < next) px.restore(x, std::max(old - 1, 0), std::max(next + 1, 0));
    if (old > next) px.restore(x, std::max(old + 1, 0), std::max(next - 1, 0));
    const std::int32_t v = next == 0 ? 1 : next;
    px.set(x, v, c);
    px.set(x, v + 1, c);
    px.set(x, v - 1, c);
    px.fill(x, next, nearRows(ty[i + 2]), c);  // joined to the next column
    ty[i] = v;
  }
  return px.touched();
}

}  // namespace corvane
