/*
 * Draws logged series over a span of time as traces, status lanes, an optional histogram and a
 * legend. A view is made in two steps: fit sets the time span, then fitValues sets the value range
 * from the rows inside it. figures works out statistics and bins for that view, and paint takes
 * them as an optional extra, matched to series_ by index. The drawing shares one pair of pixel
 * mappings, xPixel and yPixel, which need a span and a range wider than zero. The series are held
 * by pointer and read again at each paint, so they must outlive the plot's use of them.
 */
#include "measure/LogPlot.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "core/TextRules.h"
#include "measure/SampleTiming.h"

namespace corvane {

namespace {

constexpr int kHistogramWidth = 150;
// DrawMark halves this to a radius of 3. It also sets the least lane height (12 pixels) and the
// spacing of marks along a lane (21).
constexpr int kMarkSize = 7;

// Step 0.05 gives ceil(1.301) = 2 decimals. The 1e-9 keeps a power of ten from gaining a decimal
// when its logarithm comes out a hair too large, so 0.01 stays at 2.
QString ValueText(double v, double step) {
  // As many decimals as the step needs, no more.
  const int decimals = step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
  return QString::number(v, 'f', decimals);
}

// Leaves the painter's pen and brush changed, so whatever is drawn next has to set its own.
void DrawMark(QPainter& p, const StatusMark& m, QPoint c) {
  const int r = kMarkSize / 2;
  p.setPen(QPen(m.colour, 1.5));
  const std::string_view shape = m.shape;
  if (shape == "cross") {
    p.setBrush(Qt::NoBrush);
    p.drawLine(c.x() - r, c.y() - r, c.x() + r, c.y() + r);
    p.drawLine(c.x() - r, c.y() + r, c.x() + r, c.y() - r);
  } else if (shape == "diamond") {
    p.setBrush(m.colour);
    const QPoint d[] = {{c.x(), c.y() - r - 1}, {c.x() + r + 1, c.y()}, {c.x(), c.y() + r + 1}, {c.x() - r - 1, c.y()}};
    p.drawPolygon(d, 4);
  } else if (shape == "circle") {
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
  } else if (shape == "triangle") {
    p.setBrush(m.colour);
    const QPoint t[] = {{c.x(), c.y() - r - 1}, {c.x() + r + 1, c.y() + r}, {c.x() - r - 1, c.y() + r}};
    p.drawPolygon(t, 3);
  } else {
    // Reached by "square" and by any name not handled above.
    p.setBrush(Qt::NoBrush);
    p.drawRect(c.x() - r, c.y() - r, 2 * r, 2 * r);
  }
}

// The first row whose x is at or after `x`.
std::size_t FirstRowFrom(const LogSeries& s, LogAxis axis, double x) {
  // The columns hold whole milliseconds or microseconds, so x is rounded up to the next one:
  // 0.0015 s on the UTC axis looks for 2 ms. The times must ascend for the binary search.
  if (axis == LogAxis::Utc)
    return static_cast<std::size_t>(std::lower_bound(s.utcMs.begin(), s.utcMs.end(), static_cast<std::int64_t>(std::ceil(x * 1e3))) -
                                    s.utcMs.begin());
  return static_cast<std::size_t>(std::lower_bound(s.timeUs.begin(), s.timeUs.end(), static_cast<std::int64_t>(std::ceil(x * 1e6))) -
                                  s.timeUs.begin());
}

}  // namespace

// The position in this array is also the lane number, and layout reserves height by its size. Ok
// has no entry, so ordinary readings get neither mark nor lane.
const std::array<StatusMark, 5>& StatusMarks() {
  static const std::array<StatusMark, 5> marks = {{
      {SampleStatus::Fail, "cross", QColor(210, 0, 0)},
      {SampleStatus::Resumed, "diamond", QColor(0, 90, 200)},
      {SampleStatus::WarmUp, "circle", QColor(100, 100, 100)},
      {SampleStatus::OverRange, "triangle", QColor(220, 110, 0)},
      {SampleStatus::Settling, "square", QColor(140, 50, 170)},
  }};
  return marks;
}

QColor LogPlot::SeriesColour(std::size_t k) {
  static const QColor colours[] = {QColor(0, 70, 170), QColor(200, 60, 0), QColor(0, 130, 60),
                                   QColor(120, 40, 160), QColor(140, 90, 0), QColor(0, 130, 150)};
  return colours[k % std::size(colours)];
}

// Four styles run against six colours: series 6 has the colour of series 0 but is dotted, and a
// pair of colour and style first repeats at series 12.
Qt::PenStyle LogPlot::SeriesStyle(std::size_t k) {
  static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine};
  return styles[k % std::size(styles)];
}

// Every series must have UTC times, because xOf indexes utcMs without looking whether it is
// filled. The empty case is answered first, as all_of would call it true.
bool LogPlot::hasUtc() const {
  if (series_.empty()) return false;
  return std::all_of(series_.begin(), series_.end(), [](const LogSeries* s) { return s->hasUtc(); });
}

// Both axes come out in seconds, so views, grid steps and pixel mappings need not know which one
// they serve.
double LogPlot::xOf(const LogSeries& s, std::size_t row, LogAxis axis) {
  return axis == LogAxis::Utc ? static_cast<double>(s.utcMs[row]) / 1e3 : static_cast<double>(s.timeUs[row]) / 1e6;
}

std::pair<std::size_t, std::size_t> LogPlot::rowsIn(const LogSeries& s, LogAxis axis, double from, double to) {
  if (axis == LogAxis::Utc) {
    // Rounded inwards, so both ends of the span are inclusive without taking a row outside it:
    // 1.0004 to 2.0006 s becomes 1001 to 2000 ms.
    const auto lo = static_cast<std::int64_t>(std::ceil(from * 1e3)), hi = static_cast<std::int64_t>(std::floor(to * 1e3));
    const auto first = std::lower_bound(s.utcMs.begin(), s.utcMs.end(), lo);
    const auto last = std::upper_bound(first, s.utcMs.end(), hi);
    return {static_cast<std::size_t>(first - s.utcMs.begin()), static_cast<std::size_t>(last - s.utcMs.begin())};
  }
  return s.rowsBetween(static_cast<std::int64_t>(std::ceil(from * 1e6)), static_cast<std::int64_t>(std::floor(to * 1e6)));
}

// Picks the smallest 1, 2 or 5 times a power of ten that keeps lines about `every` pixels apart or
// more. A span of 130 over 400 pixels with every = 40 wants 13; the power is 10, so the step is
// 20.
double LogPlot::GridStep(double span, double pixels, double every) {
  const double wanted = span / std::max(1.0, pixels / every);
  // Written as a negated comparison so that NaN is caught along with zero and negative spans;
  // log10 below needs a positive, finite number.
  if (!(wanted > 0) || !std::isfinite(wanted)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(wanted)));
  for (const double m : {1.0, 2.0, 5.0, 10.0})
    if (m * power >= wanted) return m * power;
  return 10 * power;
}

double LogPlot::TimeGridStep(double span, double pixels, double every) {
  const double wanted = span / std::max(1.0, pixels / every);
  // Below a second the decimal steps serve; from there on the steps divide minutes, hours and days
  // evenly, so labels fall on round clock times. A wanted step of 78 s becomes 120.
  if (!(wanted >= 1)) return GridStep(span, pixels, every);
  static constexpr double kSteps[] = {1,    2,    5,    10,   15,    30,    60,    120,   300,  600,
                                      900,  1800, 3600, 7200, 10800, 21600, 43200, 86400};
  for (const double s : kSteps)
    if (s >= wanted) return s;
  // Beyond a day the step is a whole number of days: 200000 s becomes 3 days.
  return 86400 * std::ceil(wanted / 86400);
}

LogView LogPlot::fit(LogAxis axis, bool raw) const {
  LogView v;
  v.axis = axis;
  v.raw = raw;
  bool any = false;
  for (const LogSeries* s : series_) {
    if (s->rows() == 0) continue;
    // The first and last rows stand for the whole series, which holds because its times ascend.
    const double a = xOf(*s, 0, axis), b = xOf(*s, s->rows() - 1, axis);
    v.from = any ? std::min(v.from, a) : a;
    v.to = any ? std::max(v.to, b) : b;
    any = true;
  }
  // With no rows, or all at one instant, the span is made one second wide, since xPixel divides by
  // it.
  if (!any || v.to <= v.from) v.to = v.from + 1;
  return v;
}

void LogPlot::fitValues(LogView& view, int plotHeight) const {
  LogBlock all;
  for (const LogSeries* s : series_) {
    const auto [first, last] = rowsIn(*s, view.axis, view.from, view.to);
    all.join(ExtremesOf(*s, first, last));
  }
  // The readings alone set the scale, so a failed or over-range sample does not squash the trace.
  // When the span has none, the minimum is +inf and the maximum -inf, the test below fails and all
  // rows are used instead.
  double lo = view.raw ? all.okRawMin : all.okValueMin, hi = view.raw ? all.okRawMax : all.okValueMax;
  if (!(lo <= hi)) lo = view.raw ? all.rawMin : all.valueMin, hi = view.raw ? all.rawMax : all.valueMax;
  // Nothing finite to show, as in an empty span, gives the range 0 to 1.
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo <= hi)) lo = 0, hi = 1;
  // A constant 500 is widened by 1 % to 495 and 505; a constant 0.5 gets the least margin, 1 on
  // each side.
  if (hi == lo) {
    // A constant: centred on its grid line.
    const double d = std::max(1.0, std::fabs(lo) * 0.01);
    lo -= d;
    hi += d;
  }
  const double step = GridStep(hi - lo, std::max(40, plotHeight), 40);
  // Both ends move outwards to grid lines: 3.2 to 47 on 400 pixels has step 5 and becomes 0 to 50.
  view.low = std::floor(lo / step) * step;
  view.high = std::ceil(hi / step) * step;
  if (view.high <= view.low) view.high = view.low + step;
}

LogPlotLayout LogPlot::layout(QSize size, const QFont& font, bool histogram) const {
  const QFontMetrics fm(font);
  LogPlotLayout l;
  l.laneHeight = std::max(kMarkSize + 5, fm.height());
  const int left = fm.horizontalAdvance(QStringLiteral("-000000.000")) + 10;
  const int right = histogram ? kHistogramWidth + 16 : 12;
  const int top = 2 * fm.height() + 10;  // the title and the segments' labels
  // Room for one lane per status, then two lines of text: the time labels and the axis title.
  const int bottom = static_cast<int>(StatusMarks().size()) * l.laneHeight + 2 * fm.height() + 14;
  // At least 10 pixels each way, so a tiny window still leaves the mappings a plot to divide by.
  l.plot = QRect(left, top, std::max(10, size.width() - left - right), std::max(10, size.height() - top - bottom));
  l.lanes = QRect(left, l.plot.bottom() + 6, l.plot.width(), static_cast<int>(StatusMarks().size()) * l.laneHeight);
  if (histogram) l.histogram = QRect(l.plot.right() + 12, l.plot.top(), kHistogramWidth, l.plot.height());
  return l;
}

int LogPlot::yPixel(const QRect& plot, const LogView& view, double v) {
  const double f = (v - view.low) / (view.high - view.low);
  // Pixel rows count downwards, so low lands on plot.bottom() and high on plot.top(). The clamp
  // keeps values far outside the view within what an int can hold.
  const double y = plot.bottom() - f * (plot.height() - 1);
  return static_cast<int>(std::lround(std::clamp(y, -1e6, 1e6)));
}

int LogPlot::xPixel(const QRect& plot, const LogView& view, double x) {
  const double f = (x - view.from) / (view.to - view.from);
  return static_cast<int>(std::lround(std::clamp(plot.left() + f * (plot.width() - 1), -1e6, 1e6)));
}

// The inverse of xPixel: pixel plot.left() gives view.from and the last pixel column gives
// view.to.
double LogPlot::xAt(const QRect& plot, const LogView& view, int px) {
  return view.from + (px - plot.left()) * (view.to - view.from) / std::max(1, plot.width() - 1);
}

double LogPlot::valueAt(const QRect& plot, const LogView& view, int py) {
  return view.low + (plot.bottom() - py) * (view.high - view.low) / std::max(1, plot.height() - 1);
}

QString LogPlot::TimeText(double x, LogAxis axis, double step) {
  if (axis == LogAxis::Utc) {
    const auto ms = static_cast<qint64>(std::llround(x * 1e3));
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return t.toString(step < 1 ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
  }
  if (step >= 60 || std::fabs(x) >= 3600) {
    const auto s = static_cast<std::int64_t>(std::llround(x));
    // The sign is taken off first because division and remainder would otherwise both carry it:
    // -90 s reads -0:01:30. Hours are not wrapped at 24.
    const std::int64_t a = s < 0 ? -s : s;
    return QStringLiteral("%1%2:%3:%4")
        .arg(s < 0 ? QStringLiteral("-") : QString())
        .arg(a / 3600)
        .arg(a / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(a % 60, 2, 10, QLatin1Char('0'));
  }
  return ValueText(x, step) + QStringLiteral(" s");
}

std::vector<LogSpanFigures> LogPlot::figures(const LogView& view) const {
  std::vector<LogSpanFigures> out;
  for (const LogSeries* s : series_) {
    LogSpanFigures f;
    std::tie(f.firstRow, f.lastRow) = rowsIn(*s, view.axis, view.from, view.to);
    f.timing = StatisticsOf(*s, f.firstRow, f.lastRow);
    f.statistics = RunStatistics(f.timing);
    f.bins.assign(kHistogramBins, 0);
    f.binsLow = view.low;
    f.binsHigh = view.high;
    const std::vector<double>& v = view.raw ? s->raw : s->value;
    const double scale = kHistogramBins / (view.high - view.low);
    for (std::size_t i = f.firstRow; i < f.lastRow; ++i) {
      if (s->status[i] != SampleStatus::Ok) continue;
      const double b = (v[i] - view.low) * scale;
      // A reading equal to view.high gives b = kHistogramBins and goes into the last bin. Readings
      // outside the value range are left out of the bins but still count in the statistics.
      if (b >= 0 && b <= kHistogramBins) ++f.bins[std::min<std::size_t>(static_cast<std::size_t>(b), kHistogramBins - 1)];
    }
    out.push_back(std::move(f));
  }
  return out;
}

void LogPlot::paint(QPainter& p, QSize size, const LogView& view, const std::vector<LogSpanFigures>* figures) const {
  const QFont font = p.font();
  const QFontMetrics fm(font);
  const LogPlotLayout l = layout(size, font, figures != nullptr);
  const QRect& plot = l.plot;
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(QPoint(0, 0), size), Qt::white);

  // Title: what is plotted against what.
  QString unit = QStringLiteral("counts");
  // The title has room for one unit, taken from the last segment of the first series.
  if (!series_.empty() && !series_[0]->segments.empty()) unit = SampleUnitName(series_[0]->segments.back().unit);
  const QString quantity = view.raw ? QStringLiteral("Raw count") : QStringLiteral("Value (%1)").arg(unit);
  p.setPen(Qt::black);
  p.drawText(QRect(plot.left(), 2, plot.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("%1 against %2").arg(quantity, view.axis == LogAxis::Utc ? QStringLiteral("UTC") : QStringLiteral("run time")));

  // The value grid and its labels.
  const double yStep = GridStep(view.high - view.low, plot.height(), 40);
  p.setPen(QColor(225, 225, 225));
  // The small slack keeps a low end that already lies on the grid from being rounded up to the
  // next line.
  const double firstY = std::ceil(view.low / yStep - 1e-9) * yStep;
  // Repeated adding gathers rounding errors, so the limit is stretched a little to still reach the
  // line at view.high.
  for (double v = firstY; v <= view.high + yStep * 1e-6; v += yStep) {
    const int y = yPixel(plot, view, v);
    p.setPen(QColor(220, 220, 220));
    p.drawLine(plot.left(), y, plot.right(), y);
    p.setPen(Qt::black);
    // A sum that should be zero may come out as a tiny remainder, which could print as -0.
    p.drawText(QRect(0, y - fm.height() / 2, plot.left() - 6, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
               ValueText(std::fabs(v) < yStep * 1e-9 ? 0 : v, yStep));
  }
  // The time grid and its labels.
  const double xStep = TimeGridStep(view.to - view.from, plot.width(), std::max(90, fm.horizontalAdvance(QStringLiteral("00:00:00.000")) + 20));
  const double firstX = std::ceil(view.from / xStep - 1e-9) * xStep;
  const int labelsY = l.lanes.bottom() + 4;
  for (double x = firstX; x <= view.to + xStep * 1e-6; x += xStep) {
    const int px = xPixel(plot, view, x);
    p.setPen(QColor(220, 220, 220));
    p.drawLine(px, plot.top(), px, plot.bottom());
    p.setPen(Qt::black);
    p.drawLine(px, l.lanes.bottom(), px, l.lanes.bottom() + 3);
    p.drawText(QRect(px - 80, labelsY, 160, fm.height()), Qt::AlignHCenter | Qt::AlignTop, TimeText(x, view.axis, xStep));
  }
  QString axisTitle = QStringLiteral("Run time");
  // The UTC labels carry no date, so the title gives the one at the left edge of the view.
  if (view.axis == LogAxis::Utc)
    axisTitle = QStringLiteral("UTC, %1").arg(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(view.from * 1e3), Qt::UTC)
                                                   .toString(QStringLiteral("yyyy-MM-dd")));
  p.drawText(QRect(plot.left(), labelsY + fm.height(), plot.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, axisTitle);
  p.setPen(Qt::black);
  p.setBrush(Qt::NoBrush);
  // With a pen one pixel wide, drawRect reaches one pixel beyond the rectangle's width and height,
  // hence the -1.
  p.drawRect(plot.adjusted(0, 0, -1, -1));

  // The status lanes, each named.
  for (std::size_t k = 0; k < StatusMarks().size(); ++k) {
    const QRect lane = l.lane(static_cast<int>(k));
    p.setPen(QColor(235, 235, 235));
    p.drawLine(lane.left(), lane.bottom(), lane.right(), lane.bottom());
    p.setPen(Qt::black);
    p.drawText(QRect(0, lane.top(), plot.left() - 6, lane.height()), Qt::AlignRight | Qt::AlignVCenter,
               SampleStatusName(StatusMarks()[k].status));
  }

  const int columns = plot.width();
  // Column c holds the rows whose x rounds to it: bounds[c] to bounds[c + 1].
  const double half = 0.5 * (view.to - view.from) / std::max(1, columns - 1);
  // Columns are half-open, so a row falls into one column at most. With 0 to 10 s on 101 columns a
  // pixel is 0.1 s, and column 5 holds the rows from 0.45 up to, but not including, 0.55 s.
  const auto columnRows = [&](const LogSeries& s, std::vector<std::size_t>& bounds) {
    bounds.resize(static_cast<std::size_t>(columns) + 1);
    for (int c = 0; c <= columns; ++c)
      bounds[static_cast<std::size_t>(c)] = FirstRowFrom(s, view.axis, xAt(plot, view, plot.left() + c) - half);
  };

  p.save();
  // The trace may run past the view on purpose, so it is clipped just inside the frame.
  p.setClipRect(plot.adjusted(1, 1, -1, -1));
  std::vector<std::size_t> bounds;
  int labelRight = -1;
  for (std::size_t k = 0; k < series_.size(); ++k) {
    const LogSeries& s = *series_[k];
    if (s.rows() == 0) continue;
    // Segment boundaries, with their settings above the plot.
    const auto [first, last] = rowsIn(s, view.axis, view.from, view.to);
    for (const LogSegment& seg : s.segments) {
      if (seg.end <= first || seg.begin >= last) continue;
      // A segment that began before the view has its label at the left edge.
      const int px = std::max(plot.left(), xPixel(plot, view, xOf(s, seg.begin, view.axis)));
      // Row 0 is no change of settings, and a start left of the view is not visible; neither gets
      // a line.
      if (seg.begin > 0 && seg.begin >= first) {
        p.setPen(QPen(SeriesColour(k), 1, Qt::DashLine));
        p.drawLine(px, plot.top(), px, plot.bottom());
      }
      if (k == 0) {
        const QString text = SegmentSettingsText(seg.settings);
        const int w = fm.horizontalAdvance(text) + 8;
        // A label that would run into the one before is dropped; labelRight moves on only when a
        // label is drawn.
        if (px > labelRight) {
          p.save();
          // The label lies above the plot, outside the clip; the restore brings the clip back.
          p.setClipping(false);
          p.setPen(Qt::black);
          p.drawText(QRect(px + 3, plot.top() - fm.height() - 3, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
          p.restore();
          labelRight = px + w;
        }
      }
    }
    // The trace: each column from the lowest to the highest sample in it.
    const std::size_t visible = last - first;
    const double rowsPerColumn = static_cast<double>(visible) / std::max(1, columns);
    p.setPen(QPen(SeriesColour(k), 1, SeriesStyle(k)));
    QPolygon line;
    if (rowsPerColumn <= 1.5) {
      // Few rows: the samples themselves, joined.
      const std::size_t a = first > 0 ? first - 1 : first, b = std::min(s.rows(), last + 1);
      const std::vector<double>& v = view.raw ? s.raw : s.value;
      // One row more on each side than is visible lets the line run on to the plot's edges. Points
      // match rows one to one, so line[i - a] below is the place of row i.
      for (std::size_t i = a; i < b; ++i) line << QPoint(xPixel(plot, view, xOf(s, i, view.axis)), yPixel(plot, view, v[i]));
      p.drawPolyline(line);
      for (std::size_t i = a; i < b; ++i) {
        if (s.status[i] == SampleStatus::Ok) continue;
        for (const StatusMark& m : StatusMarks())
          if (m.status == s.status[i]) DrawMark(p, m, line[static_cast<int>(i - a)]);
      }
    } else {
      columnRows(s, bounds);
      int lastY = -1;
      for (int c = 0; c < columns; ++c) {
        const std::size_t r0 = bounds[static_cast<std::size_t>(c)], r1 = bounds[static_cast<std::size_t>(c) + 1];
        if (r1 <= r0) continue;
        const LogBlock b = ExtremesOf(s, r0, r1);
        const double lo = view.raw ? b.rawMin : b.valueMin, hi = view.raw ? b.rawMax : b.valueMax;
        // A column with no finite value adds no points, and the line goes straight on to the next
        // one that has some.
        if (!std::isfinite(lo) || !std::isfinite(hi)) continue;
        const int x = plot.left() + c, y0 = yPixel(plot, view, hi), y1 = yPixel(plot, view, lo);
        // Joined to the column before, so a slow change stays one line.
        if (lastY >= 0) line << QPoint(x, std::clamp(lastY, y0, y1));
        line << QPoint(x, y0) << QPoint(x, y1);
        // The next column is entered at the height nearest this midpoint: with lastY = 50 and a
        // column from 20 to 40, the joining point is at 40.
        lastY = (y0 + y1) / 2;
      }
      p.drawPolyline(line);
    }
  }
  p.restore();

  // The statuses in their lanes: a band where they occur, a mark at its start and at
  // least every few marks' widths along it.
  for (std::size_t k = 0; k < series_.size(); ++k) {
    const LogSeries& s = *series_[k];
    if (s.rows() == 0) continue;
    // Needed for each series here too, because the trace fills bounds only when rows are dense.
    columnRows(s, bounds);
    for (std::size_t m = 0; m < StatusMarks().size(); ++m) {
      const StatusMark& mark = StatusMarks()[m];
      const QRect lane = l.lane(static_cast<int>(m));
      const int cy = lane.center().y();
      int lastMark = -1000, runStart = -1;
      // Runs one step past the last column, where `here` is false, so a band reaching the right
      // edge is still closed and drawn.
      for (int c = 0; c <= columns; ++c) {
        const bool here = c < columns && bounds[static_cast<std::size_t>(c) + 1] > bounds[static_cast<std::size_t>(c)] &&
                          ExtremesOf(s, bounds[static_cast<std::size_t>(c)], bounds[static_cast<std::size_t>(c) + 1]).has(mark.status);
        const int x = plot.left() + c;
        if (here && runStart < 0) runStart = x;
        if (!here && runStart >= 0) {
          p.fillRect(QRect(runStart, cy - 1, x - runStart, 3), mark.colour);
          runStart = -1;
        }
        if (here && x - lastMark >= 3 * kMarkSize) {
          DrawMark(p, mark, QPoint(x, cy));
          lastMark = x;
        }
      }
    }
  }

  // The histogram of the span's readings, on the plot's value axis.
  if (figures != nullptr && !l.histogram.isEmpty()) {
    const QRect& h = l.histogram;
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(h.adjusted(0, 0, -1, -1));
    p.drawText(QRect(h.left(), plot.top() - 2 * fm.height() - 6, h.width(), fm.height()), Qt::AlignHCenter,
               QStringLiteral("Readings shown"));
    // The fullest bin of all series sets one common scale, so their bars compare. Starting at 1
    // avoids dividing by zero when the bins are empty.
    std::int64_t most = 1;
    for (const LogSpanFigures& f : *figures)
      for (const std::int64_t n : f.bins) most = std::max(most, n);
    for (std::size_t k = 0; k < figures->size() && k < series_.size(); ++k) {
      const LogSpanFigures& f = (*figures)[k];
      QColor fill = SeriesColour(k);
      fill.setAlpha(figures->size() > 1 ? 90 : 160);
      for (int b = 0; b < kHistogramBins && b < static_cast<int>(f.bins.size()); ++b) {
        const double lo = f.binsLow + b * (f.binsHigh - f.binsLow) / kHistogramBins;
        const double hi = f.binsLow + (b + 1) * (f.binsHigh - f.binsLow) / kHistogramBins;
        // Bin edges come from the range stored with the figures but are placed by the current
        // view, so a bin may lie partly or wholly outside the plot. Bars are cut to it, and the
        // test below skips those with nothing left inside.
        const int y0 = std::max(plot.top(), yPixel(plot, view, hi)), y1 = std::min(plot.bottom() + 1, yPixel(plot, view, lo));
        if (y1 <= y0 && (y0 == plot.top() || y1 == plot.bottom() + 1)) continue;
        // The fullest bin spans the box inside its frame, 148 pixels. With 1000 there, a bin of 3
        // rounds to 0 and is not drawn.
        const int w = static_cast<int>(std::lround(static_cast<double>(f.bins[static_cast<std::size_t>(b)]) * (h.width() - 2) / static_cast<double>(most)));
        if (w > 0) p.fillRect(QRect(h.left() + 1, y0, w, std::max(1, y1 - y0)), fill);
      }
      const RunningMoments& mo = view.raw ? f.statistics.raw : f.statistics.value;
      // Without readings there is no mean to draw.
      if (mo.count == 0) continue;
      const double sd = StandardDeviation(mo);
      const struct {
        double v;
        const char* name;
        Qt::PenStyle style;
      } lines[] = {{mo.mean, "mean", Qt::SolidLine}, {mo.mean + sd, "+1 SD", Qt::DashLine}, {mo.mean - sd, "-1 SD", Qt::DashLine}};
      for (const auto& ln : lines) {
        const int y = yPixel(plot, view, ln.v);
        if (y < plot.top() || y > plot.bottom()) continue;
        p.setPen(QPen(SeriesColour(k).darker(130), 1, ln.style));
        p.drawLine(h.left(), y, h.right(), y);
        if (k == 0) {
          p.setPen(Qt::black);
          p.drawText(QRect(h.right() - 60, y - fm.height(), 58, fm.height()), Qt::AlignRight | Qt::AlignBottom,
                     QString::fromLatin1(ln.name));
        }
      }
    }
  }

  // The legend: each series' line, its name and, with figures, its readings' mean and SD.
  p.setPen(Qt::black);
  int y = plot.top() + 6;
  int widest = 0;
  QStringList texts;
  for (std::size_t k = 0; k < series_.size(); ++k) {
    QString text = series_[k]->label();
    // Drawn without figures, the legend gives the names alone.
    if (figures != nullptr && k < figures->size()) {
      const SampleStatistics& st = (*figures)[k].statistics;
      const RunningMoments& mo = view.raw ? st.raw : st.value;
      text += mo.count == 0 ? QStringLiteral(": no readings")
                            : QStringLiteral(": mean %1, SD %2 (%3 readings)")
                                  .arg(QString::number(mo.mean, 'f', 3), QString::number(StandardDeviation(mo), 'f', 3))
                                  .arg(mo.count);
    }
    texts << text;
    widest = std::max(widest, fm.horizontalAdvance(text));
  }
  const int boxW = widest + 40, boxX = plot.right() - boxW - 6;
  if (!texts.isEmpty()) {
    // Painted last and nearly opaque, so the text stays legible over the traces.
    p.fillRect(QRect(boxX, y - 3, boxW, static_cast<int>(texts.size()) * fm.height() + 6), QColor(255, 255, 255, 220));
    for (int k = 0; k < texts.size(); ++k) {
      p.setPen(QPen(SeriesColour(static_cast<std::size_t>(k)), 2, SeriesStyle(static_cast<std::size_t>(k))));
      p.drawLine(boxX + 4, y + fm.height() / 2, boxX + 28, y + fm.height() / 2);
      p.setPen(Qt::black);
      p.drawText(QRect(boxX + 34, y, widest + 4, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, texts[k]);
      y += fm.height();
    }
  }
}

}  // namespace corvane
