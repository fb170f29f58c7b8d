#pragma once
// The picture of logged runs: the value (or the raw count) of one or more log series
// against run time or UTC, each status marked by a shape of its own in a lane of its
// own (so it reads without colour), the segments' boundaries labelled with their
// settings, a legend, and beside the plot a histogram of the span's readings with their
// mean and ±1 SD. Painted with QPainter on any device (window, image, SVG), in time that
// grows with the pixels, not with the rows.
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "measure/LogModel.h"
#include "measure/RunningStatistics.h"

namespace corvane {

enum class LogAxis { RunTime, Utc };

// What is shown: the x span (seconds of run time, or seconds since 1970 in UTC), the
// value span, value or raw count.
struct LogView {
  LogAxis axis = LogAxis::RunTime;
  bool raw = false;
  double from = 0, to = 1;
  double low = 0, high = 1;
};

// The span's readings of one series: their statistics by the collection's rule and a
// histogram over the view's value span.
struct LogSpanFigures {
  CollectionTiming timing;
  SampleStatistics statistics;
  std::vector<std::int64_t> bins;
  double binsLow = 0, binsHigh = 1;  // the value span the bins divide (the view's, when counted)
  std::size_t firstRow = 0, lastRow = 0;  // the span's rows [firstRow, lastRow)
};

// How a status is drawn: its shape's name and colour.
struct StatusMark {
  SampleStatus status;
  const char* shape;  // "cross", "diamond", "circle", "triangle", "square"
  QColor colour;
};
// The statuses that are not readings, in the order of their lanes (top to bottom).
const std::array<StatusMark, 5>& StatusMarks();

// Where the parts of a picture of `size` lie.
struct LogPlotLayout {
  QRect plot;       // the traces
  QRect lanes;      // the status lanes, under the plot
  QRect histogram;  // beside the plot; empty when not drawn
  int laneHeight = 0;
  QRect lane(int k) const { return {lanes.left(), lanes.top() + k * laneHeight, lanes.width(), laneHeight}; }
};

class LogPlot {
 public:
  static constexpr int kHistogramBins = 40;

  explicit LogPlot(std::vector<const LogSeries*> series = {}) : series_(std::move(series)) {}
  void setSeries(std::vector<const LogSeries*> series) { series_ = std::move(series); }
  const std::vector<const LogSeries*>& series() const { return series_; }

  bool hasUtc() const;  // every series has wall-clock times
  // The x of a row of a series on `axis`, in seconds.
  static double xOf(const LogSeries& s, std::size_t row, LogAxis axis);
  // The rows of a series whose x lies in [from, to].
  static std::pair<std::size_t, std::size_t> rowsIn(const LogSeries& s, LogAxis axis, double from, double to);
  // The view of everything on `axis` (value or raw), its value span fitted.
  LogView fit(LogAxis axis, bool raw) const;
  // The value span fitted to the readings in the x span of `view` (every sample when
  // there is no reading), widened to whole steps of the value grid.
  void fitValues(LogView& view, int plotHeight) const;

  LogPlotLayout layout(QSize size, const QFont& font, bool histogram) const;
  // The span's figures of every series (the rows in view, histogram over its values).
  std::vector<LogSpanFigures> figures(const LogView& view) const;

  // Paints the whole picture. `figures` (of this view) gives the histogram and the
  // legend's statistics; none: neither is drawn.
  void paint(QPainter& painter, QSize size, const LogView& view, const std::vector<LogSpanFigures>* figures) const;

  // Pixel of a value or an x inside `plot` (the grid and the traces use the same).
  static int yPixel(const QRect& plot, const LogView& view, double v);
  static int xPixel(const QRect& plot, const LogView& view, double x);
  static double xAt(const QRect& plot, const LogView& view, int px);
  static double valueAt(const QRect& plot, const LogView& view, int py);

  // The grid's steps: about one every `pixels` over a span.
  static double GridStep(double span, double pixels, double every);
  // The same for a time axis: steps a clock reads well (10 s, 15 min, 2 h) from a second up.
  static double TimeGridStep(double span, double pixels, double every);
  // A time on the axis as its labels write it.
  static QString TimeText(double x, LogAxis axis, double step);

  static QColor SeriesColour(std::size_t k);
  static Qt::PenStyle SeriesStyle(std::size_t k);

 private:
  std::vector<const LogSeries*> series_;
};

}  // namespace corvane
