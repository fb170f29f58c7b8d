#include "measure/StripChart.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/TextRules.h"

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

void PrepareChartImages(GraphState& g, QSize graph, QSize labels, QPoint graphAt, double pixelRatio) {
  pixelRatio = pixelRatio > 0 ? pixelRatio : 1.0;
  const auto device = [pixelRatio](QSize s) {
    return QSize(static_cast<int>(std::lround(s.width() * pixelRatio)), static_cast<int>(std::lround(s.height() * pixelRatio)));
  };
  g.PixelRatio = pixelRatio;
  // The format of the screen's backing store, so showing it is a plain copy.
  g.GraphImage = QImage(device(graph), QImage::Format_ARGB32_Premultiplied);
  g.GraphImage.fill(qRgb(255, 255, 255));
  g.ScreenCopy = g.GraphImage.copy();
  g.LabelImage = QImage(device(labels), QImage::Format_ARGB32_Premultiplied);
  g.LabelImage.fill(Qt::transparent);
  g.GraphAt = QPoint(static_cast<int>(std::lround(graphAt.x() * pixelRatio)),
                     static_cast<int>(std::lround(graphAt.y() * pixelRatio)));
  g.TraceStepsFrom = -1;  // steps taken on the pictures replaced are not drawn on these
  g.TraceOverBackground = false;
  // Room for the rows the scroll step reads past the newest column.
  g.TraceY.resize(static_cast<std::size_t>(std::max(g.GraphImage.width(), kGraphWidth)) + 7, 0);
}

GridLines GridLinesOf(QSize graph) {
  // Whole steps of a tenth, rounded down so that the tenth line still lies inside.
  GridLines lines;
  lines.columnStep = std::max(graph.width() - 1, 0) / 10;
  lines.rowStep = std::max(graph.height() - 1, 0) / 10;
  lines.bottomRow = graph.height() - 1;
  return lines;
}

void DrawGrid(QImage& graph) {
  const GridLines lines = GridLinesOf(graph.size());
  if (lines.columnStep > 0)
    for (int k = 1; k <= 10; ++k)
      for (int y = 0; y < graph.height(); ++y) setPixel(graph, lines.column(k), y, kBlack);
  if (lines.rowStep > 0)
    for (int k = 0; k <= 10; ++k)
      for (int x = 0; x < graph.width(); ++x) setPixel(graph, x, lines.row(k), kBlack);
}

int NewestColumn(const GraphState& g) { return g.GraphImage.isNull() ? kGraphWidth - 1 : g.GraphImage.width() - 1; }

void ClearTrace(GraphState& g) {
  const auto end = std::min(g.TraceY.size(), static_cast<std::size_t>(NewestColumn(g)) + 1);
  std::fill(g.TraceY.begin(), g.TraceY.begin() + static_cast<std::ptrdiff_t>(end), 1);
}

QFont DeviceFont(const QFont& font, double pixelRatio) {
  if (pixelRatio == 1.0 || pixelRatio <= 0) return font;
  QFont out(font);
  if (font.pointSizeF() > 0)
    out.setPointSizeF(font.pointSizeF() * pixelRatio);
  else if (font.pixelSize() > 0)
    out.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * pixelRatio))));
  return out;
}

std::vector<PlacedLabel> GridLabelLayout(const GraphState& g, const PanelConfig& panel, QSize graph,
                                         const QFont& font, int labelWidthTwips) {
  std::vector<PlacedLabel> out;
  const QFontMetricsF metrics(DeviceFont(font, g.PixelRatio));
  const double th = metrics.height();
  const double tw = metrics.horizontalAdvance(QStringLiteral("W"));
  const GridLines grid = GridLinesOf(graph);
  const double labelHeight = g.LabelImage.isNull() ? kLabelHeight : g.LabelImage.height();

  // Row labels: each row's text at the grid line's row (graph rows, as the label
  // picture's own top margin lifts them onto their lines); the raw column starts just
  // right of the graph.
  const double rawX = tw + g.GraphAt.x() + graph.width() - 6;
  if (grid.rowStep > 0) {
    for (int k = 0; k <= 10; ++k) {
      const double top = grid.row(k) + 1 + th / 1.5;
      const auto i = static_cast<std::size_t>(k);
      out.push_back({fiveDigits(g.ValueAxisLabels[i]), {tw, top}});
      out.push_back({fiveDigits(g.RawAxisLabels[i]), {rawX, top}});
    }
  }

  // Time labels on the first row under the graph; the unit titles under them.
  const double timeY = g.GraphAt.y() + graph.height() + 1;
  const double titleY = std::max(340.0 * labelHeight / kLabelHeight, timeY + th);
  out.push_back({panel.ValueUnit, {tw, titleY}});
  out.push_back({panel.RawUnit, {rawX, titleY}});

  double printY = 0;  // where the next line would be printed
  if (grid.columnStep > 0) {
    for (int j = 0; j <= 10; ++j) {  // "400" at the left, "0" at the right
      out.push_back({g.TimeAxisLabels[static_cast<std::size_t>(10 - j)], {4 * tw + grid.column(j), timeY}});
      printY = timeY + th;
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
  const QFont deviceFont = DeviceFont(font, g.PixelRatio);
  painter.setFont(deviceFont);
  painter.setPen(QColor(0, 0, 0));
  const double ascent = QFontMetricsF(deviceFont).ascent();
  for (const PlacedLabel& label : GridLabelLayout(g, panel, g.GraphImage.size(), font, labelWidthTwips))
    painter.drawText(QPointF(label.at.x(), label.at.y() + ascent), label.text);
}

void SaveScreen(GraphState& g) {
  DrawTrace(g);
  g.ScreenCopy = g.GraphImage.copy();
}

void RestoreScreen(GraphState& g) {
  g.TraceStepsFrom = -1;
  if (g.ScreenCopy.size() != g.GraphImage.size() || g.ScreenCopy.format() != g.GraphImage.format()) {
    g.GraphImage = g.ScreenCopy.copy();
  } else {
    // In place: whoever shows the graph keeps showing the same image.
    std::memcpy(g.GraphImage.bits(), g.ScreenCopy.constBits(), static_cast<std::size_t>(g.GraphImage.sizeInBytes()));
  }
  // Nothing of the trace is left on the picture.
  g.TraceDrawn.assign(g.TraceY.size(), GraphState::DrawnRows{});
  g.TraceDrawnKey = g.GraphImage.cacheKey();
  g.TraceDrawnColour = qRgb(g.TraceColour[0], g.TraceColour[1], g.TraceColour[2]);
  g.TraceOverBackground = true;
}

namespace {

// Rows of the value scale: GraphMin at row `bottom`, the span over `rows` rows, and the
// lowest row a reading may take.
struct ScaleRows {
  double bottom;
  double rows;
  std::int32_t lowest;
};

ScaleRows scaleRowsOf(const GraphState& g) {
  const QSize size = g.GraphImage.isNull() ? QSize(kGraphWidth, kGraphHeight) : g.GraphImage.size();
  // The design's picture keeps its own rows: the span over all 304, GraphMin one row
  // below the bottom line.
  if (size.height() == kGraphHeight) return {304.0, 304.0, 304};
  const GridLines grid = GridLinesOf(size);
  return {static_cast<double>(grid.bottomRow), 10.0 * grid.rowStep, size.height()};
}

}  // namespace

std::optional<std::int32_t> TraceRow(const GraphState& g, const PanelConfig& panel, double reading) {
  const ScaleRows scale = scaleRowsOf(g);
  double row = 0;
  if (panel.ProxMode && panel.IrScheme == 1) {
    if (g.GraphSpan == 0) return std::nullopt;
    row = scale.bottom - (reading - g.GraphMin) * (scale.rows / g.GraphSpan);
  } else {
    const double divisor = static_cast<double>(g.GraphMax) - g.GraphMin;
    if (divisor == 0) return std::nullopt;
    const double d = RoundHalfEven(reading - g.GraphMin);
    row = scale.bottom - d * (scale.rows / divisor);
  }
  if (std::isnan(row)) return std::nullopt;
  const std::int32_t rounded = RoundHalfEven(std::clamp(row, -1.0e9, 1.0e9));
  return std::clamp(rounded, 1, std::max(scale.lowest, 1));
}

namespace {

// The background copy's columns as GraphState keeps them (see BackgroundColumns): read
// a row at a time, a column's rows lie in one or two cache lines instead of one line
// each, and the few kinds of column stay in the cache.
void prepareBackgroundColumns(GraphState& g) {
  if (g.BackgroundKey == g.ScreenCopy.cacheKey() && g.BackgroundKey != 0) return;
  g.BackgroundKey = g.ScreenCopy.cacheKey();
  g.BackgroundColumns.clear();
  g.BackgroundColumnAt.assign(static_cast<std::size_t>(std::max(g.ScreenCopy.width(), 0)), 0);
  const int w = g.ScreenCopy.width(), h = g.ScreenCopy.height();
  if (w <= 0 || h <= 0 || g.ScreenCopy.depth() != 32) return;
  const auto* bits = reinterpret_cast<const QRgb*>(g.ScreenCopy.constBits());
  const qsizetype stride = g.ScreenCopy.bytesPerLine() / 4;
  std::vector<QRgb> column(static_cast<std::size_t>(h));
  std::unordered_multimap<std::uint64_t, std::size_t> kinds;  // a column's hash: where its rows start
  for (int x = 0; x < w; ++x) {
    std::uint64_t hash = 1469598103934665603ull;
    for (int y = 0; y < h; ++y) {
      column[static_cast<std::size_t>(y)] = bits[y * stride + x];
      hash = (hash ^ column[static_cast<std::size_t>(y)]) * 1099511628211ull;
    }
    std::size_t at = g.BackgroundColumns.size();
    const auto [first, end] = kinds.equal_range(hash);
    for (auto it = first; it != end; ++it)
      if (std::equal(column.begin(), column.end(), g.BackgroundColumns.begin() + static_cast<std::ptrdiff_t>(it->second)))
        at = it->second;
    if (at == g.BackgroundColumns.size()) {
      g.BackgroundColumns.insert(g.BackgroundColumns.end(), column.begin(), column.end());
      kinds.emplace(hash, at);
    }
    g.BackgroundColumnAt[static_cast<std::size_t>(x)] = at;
  }
}

// The run of rows a column's step draws in the trace's colour: its point v with the
// rows above and below it, joined from the row `next` (v's own row before a 0 was
// raised to 1) to the next column's row `after`; clipped to the picture's rows.
GraphState::DrawnRows traceRun(std::int32_t v, std::int32_t next, std::int32_t after, std::int32_t bottomRow) {
  return {std::max(std::min({v - 1, next, after}), 0), std::min(std::max({v + 1, next, after}), bottomRow)};
}

// Direct access to the graph's and the background's pixels for one scroll step, a
// column's run of rows at a time; outside the picture a write has no effect.
class TracePixels {
 public:
  explicit TracePixels(GraphState& g)
      : width_(g.GraphImage.width()),
        height_(g.GraphImage.height()),
        dst_(reinterpret_cast<QRgb*>(g.GraphImage.bits())),
        dstStride_(g.GraphImage.bytesPerLine() / 4) {
    if (g.ScreenCopy.size() == g.GraphImage.size() && g.ScreenCopy.format() == g.GraphImage.format()) {
      prepareBackgroundColumns(g);
      if (g.BackgroundColumnAt.size() == static_cast<std::size_t>(width_) && !g.BackgroundColumns.empty()) {
        columns_ = g.BackgroundColumns.data();
        columnAt_ = g.BackgroundColumnAt.data();
      }
    }
  }

  // Rows from..to of column x (none when from > to): the background put back.
  void restore(int x, std::int32_t from, std::int32_t to) {
    if (!clip(x, from, to)) return;
    QRgb* d = dst_ + from * dstStride_ + x;
    if (columns_) {
      const QRgb* s = columns_ + columnAt_[x];
      for (std::int32_t y = from; y <= to; ++y, d += dstStride_) *d = s[y];
    } else {
      for (std::int32_t y = from; y <= to; ++y, d += dstStride_) *d = qRgb(255, 255, 255);
    }
    touch(x, from, to);
  }
  // Rows from..to of column x (none when from > to) in colour c.
  void fill(int x, std::int32_t from, std::int32_t to, QRgb c) {
    if (!clip(x, from, to)) return;
    QRgb* d = dst_ + from * dstStride_ + x;
    for (std::int32_t y = from; y <= to; ++y, d += dstStride_) *d = c;
    touch(x, from, to);
  }
  QRect touched() const { return left_ > right_ ? QRect() : QRect(QPoint(left_, top_), QPoint(right_, bottom_)); }

 private:
  bool clip(int x, std::int32_t& from, std::int32_t& to) const {
    from = std::max(from, 0);
    to = std::min(to, height_ - 1);
    return dst_ && x >= 0 && x < width_ && from <= to;
  }
  void touch(int x, int from, int to) {
    left_ = std::min(left_, x);
    right_ = std::max(right_, x);
    top_ = std::min(top_, from);
    bottom_ = std::max(bottom_, to);
  }
  int width_, height_;
  QRgb* dst_;
  qsizetype dstStride_;
  const QRgb* columns_ = nullptr;  // none: no background copy of the picture's size
  const std::size_t* columnAt_ = nullptr;
  int left_ = INT_MAX, right_ = INT_MIN, top_ = INT_MAX, bottom_ = INT_MIN;
};

}  // namespace

QRect ScrollTrace(GraphState& g) {
  DrawTrace(g);  // the steps waiting come first
  const int newest = NewestColumn(g);
  if (g.TraceStart > newest) return {};
  // Each step reads two rows past its column. A plain pointer: the pixel writes
  // cannot move it, so it is not read again after each of them.
  const int last = std::min(newest - 1, static_cast<int>(g.TraceY.size()) - 3);
  std::int32_t* const ty = g.TraceY.data();
  const QRgb c = qRgb(g.TraceColour[0], g.TraceColour[1], g.TraceColour[2]);
  // What the steps drew still stands only if nothing has written to the picture since
  // the last one (any write changes its key) and the colour is the same.
  const bool drawnStands = g.TraceDrawnKey != 0 && g.TraceDrawnKey == g.GraphImage.cacheKey() &&
                           g.TraceDrawnColour == c && g.TraceDrawn.size() == g.TraceY.size();
  if (!drawnStands) g.TraceDrawn.assign(g.TraceY.size(), GraphState::DrawnRows{});
  GraphState::DrawnRows* const drawn = g.TraceDrawn.data();
  const std::int32_t bottomRow = g.GraphImage.height() - 1;
  TracePixels px(g);
  for (int k = std::max(g.TraceStart - 1, 0); k <= last; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const int x = k;
    const std::int32_t old = nearRows(ty[i]);
    const std::int32_t next = nearRows(ty[i + 1]);
    const std::int32_t after = nearRows(ty[i + 2]);
    // The old drawing of this column is put back to the background: from old - 1 up to
    // new + 1, or from old + 1 down to new - 1, both ends raised to 0 when negative.
    std::int32_t eraseTop = 1, eraseBottom = 0;
    if (old < next) eraseTop = std::max(old - 1, 0), eraseBottom = std::max(next + 1, 0);
    if (old > next) eraseTop = std::max(next - 1, 0), eraseBottom = std::max(old + 1, 0);
    // Then the point (its row and the rows above and below it) joined to the next
    // column, in the colour: one run of rows, as the join starts at the point's row.
    const std::int32_t v = next == 0 ? 1 : next;
    const auto [top, bottom] = traceRun(v, next, after, bottomRow);
    ty[i] = v;
    // The same pixels, written only where they change: the erased rows outside the new
    // run, and the rows of the run the column did not already hold in the colour (rows
    // it held are kept, as they are not erased).
    const GraphState::DrawnRows held = drawn[i];
    px.restore(x, eraseTop, std::min(eraseBottom, top - 1));
    px.restore(x, std::max(eraseTop, bottom + 1), eraseBottom);
    if (held.top > held.bottom || held.bottom < top || held.top > bottom) {
      px.fill(x, top, bottom, c);
    } else {
      px.fill(x, top, std::min(bottom, held.top - 1), c);
      px.fill(x, std::max(top, held.bottom + 1), bottom, c);
    }
    drawn[i] = {top, bottom};
  }
  g.TraceDrawnColour = c;
  g.TraceDrawnKey = g.GraphImage.cacheKey();
  return px.touched();
}

QRect StepTrace(GraphState& g) {
  const int newest = NewestColumn(g);
  if (g.TraceStart > newest) return {};
  const int last = std::min(newest - 1, static_cast<int>(g.TraceY.size()) - 3);
  const int first = std::max(g.TraceStart - 1, 0);
  const QRgb c = qRgb(g.TraceColour[0], g.TraceColour[1], g.TraceColour[2]);
  std::int32_t* const ty = g.TraceY.data();
  // A column's drawing is known from its row and the next column's only where the rows
  // the step reads lie in the picture's reach (a 0 is raised to 1 as it moves, but the
  // join is drawn to it as it was), and only over the background and what the steps
  // drew last, in the same colour: with a new colour the first step is drawn at once,
  // and after anything else has written to the picture every step is, until the
  // background is restored.
  if (g.TraceDrawnKey != g.GraphImage.cacheKey()) g.TraceOverBackground = false;
  bool plain = g.TraceOverBackground && (g.TraceStepsFrom < 0 || g.TraceStepsColour == c) &&
               g.TraceDrawnColour == c && g.TraceDrawn.size() == g.TraceY.size();
  for (int k = first; k <= last && plain; ++k) plain = ty[k + 1] >= 1 && ty[k + 1] <= 4096;
  if (!plain || first > last) return ScrollTrace(g);
  for (int k = first; k <= last; ++k) ty[k] = ty[k + 1];
  g.TraceStepsFrom = g.TraceStepsFrom < 0 ? first : std::min(g.TraceStepsFrom, first);
  g.TraceStepsColour = c;
  return {};
}

QRect DrawTrace(GraphState& g) {
  if (g.TraceStepsFrom < 0) return {};
  const int from = g.TraceStepsFrom;
  g.TraceStepsFrom = -1;
  const int newest = NewestColumn(g);
  const int last = std::min(newest - 1, static_cast<int>(g.TraceY.size()) - 3);
  const QRgb c = g.TraceStepsColour;
  const bool drawnStands = g.TraceDrawnKey != 0 && g.TraceDrawnKey == g.GraphImage.cacheKey() &&
                           g.TraceDrawnColour == c && g.TraceDrawn.size() == g.TraceY.size();
  if (!drawnStands) g.TraceDrawn.assign(g.TraceY.size(), GraphState::DrawnRows{});
  GraphState::DrawnRows* const drawn = g.TraceDrawn.data();
  const std::int32_t* const ty = g.TraceY.data();
  const std::int32_t bottomRow = g.GraphImage.height() - 1;
  TracePixels px(g);
  for (int x = from; x <= last; ++x) {
    const auto i = static_cast<std::size_t>(x);
    // The last step drew this column's row joined to the row the next column then held
    // and now holds; the last column's join goes to the row past the newest, which no
    // step moves.
    const std::int32_t v = ty[i];
    const std::int32_t after = x < last ? ty[i + 1] : ty[i + 2];
    const GraphState::DrawnRows run = traceRun(v, v, after, bottomRow);
    const GraphState::DrawnRows held = drawn[i];
    if (held.top == run.top && held.bottom == run.bottom) continue;
    if (held.top > held.bottom || held.bottom < run.top || held.top > run.bottom) {
      px.restore(x, held.top, held.bottom);
      px.fill(x, run.top, run.bottom, c);
    } else {
      px.restore(x, held.top, std::min(held.bottom, run.top - 1));
      px.restore(x, std::max(held.top, run.bottom + 1), held.bottom);
      px.fill(x, run.top, std::min(run.bottom, held.top - 1), c);
      px.fill(x, std::max(run.top, held.bottom + 1), run.bottom, c);
    }
    drawn[i] = run;
  }
  g.TraceDrawnColour = c;
  g.TraceDrawnKey = g.GraphImage.cacheKey();
  return px.touched();
}

}  // namespace corvane
