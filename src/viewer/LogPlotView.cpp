/*
 * Turns wheel, mouse and key input into a span along the x axis and draws the log plot for it.
 * Zoom, pan, fit and span selection all end in setView, the one place that stores the view; it
 * refits the value range, asks for a repaint and tells the owner through viewChanged. The plot and
 * the figures are only pointed at, so whoever sets them must keep them alive while the view uses
 * them.
 */
#include "viewer/LogPlotView.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/TextRules.h"
#include "measure/SampleStatus.h"
#include "measure/SampleTiming.h"
#include "ui/WindowRole.h"

namespace corvane {

namespace {

// The narrowest span: a few samples at the shortest interval.
constexpr double kNarrowestSpan = 0.005;
constexpr double kWheelStep = 0.8;  // per notch
constexpr double kPanStep = 0.1;    // of the span, per arrow key

}  // namespace

LogPlotView::LogPlotView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("picLogPlot"));
  // A chart that takes keys: read out as a chart by its name, the keys in its description.
  ReadOutAs(this, QAccessible::Chart, QStringLiteral("Plot of the logged runs"));
  setAccessibleDescription(QStringLiteral("Wheel or plus and minus keys zoom, arrow keys or dragging pan, right-drag a span to zoom to it"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setMinimumSize(320, 240);
  // Qt no longer clears the background first, so paintEvent has to cover every pixel itself, even
  // when there is no plot.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

LogPlotLayout LogPlotView::layout() const {
  return plot_ ? plot_->layout(size(), font(), figures_ != nullptr) : LogPlotLayout{};
}

void LogPlotView::setView(LogView view) {
  // Negated, the test also catches a NaN end, not only an empty or reversed span: 7 to 7 becomes 7
  // to 7.005.
  if (!(view.to > view.from)) view.to = view.from + kNarrowestSpan;
  view_ = view;
  if (plot_) plot_->fitValues(view_, layout().plot.height());
  changed();
}

void LogPlotView::setFigures(const std::vector<LogSpanFigures>* figures) {
  figures_ = figures;
  // Repaints without calling changed(): the owner answers viewChanged by refreshing the figures,
  // which comes back here, and the two would go round without end.
  update();
}

void LogPlotView::changed() {
  update();
  if (viewChanged) viewChanged();
}

void LogPlotView::fit() {
  if (!plot_) return;
  setView(plot_->fit(view_.axis, view_.raw));
}

void LogPlotView::showSpan(double from, double to) {
  LogView v = view_;
  v.from = std::min(from, to);
  v.to = std::max(from, to);
  setView(v);
}

// Keeps x at the same fraction of the width. On a span of 10 to 20, x = 12 and factor 0.5 give f =
// 0.2 and a width of 5, so the new span is 11 to 16 and 12 is still a fifth of the way in.
void LogPlotView::zoomAbout(double x, double factor) {
  const double width = std::max(kNarrowestSpan, (view_.to - view_.from) * factor);
  const double f = (x - view_.from) / (view_.to - view_.from);
  showSpan(x - f * width, x - f * width + width);
}

void LogPlotView::pan(double fraction) {
  const double d = (view_.to - view_.from) * fraction;
  showSpan(view_.from + d, view_.to + d);
}

QString LogPlotView::readoutAt(QPoint pos) const {
  if (!plot_) return {};
  const QRect plot = layout().plot;
  if (!plot.contains(pos) || plot_->series().empty()) return {};
  const double x = LogPlot::xAt(plot, view_, pos.x());
  // The nearest sample of any series, by pixels on the screen.
  const LogSeries* best = nullptr;
  std::size_t bestRow = 0;
  double bestDistance = 1e300;
  for (const LogSeries* s : plot_->series()) {
    const std::size_t last = LogPlot::rowsIn(*s, view_.axis, x - (view_.to - view_.from), x).second;
    // Two rows are tried per series, the one at the end of the range up to x and the one before
    // it. At 0 both are the same row, and an index past the last row is skipped.
    for (const std::size_t row : {last == 0 ? std::size_t{0} : last - 1, last}) {
      if (row >= s->rows()) continue;
      const double v = view_.raw ? s->raw[row] : s->value[row];
      const double dx = LogPlot::xPixel(plot, view_, LogPlot::xOf(*s, row, view_.axis)) - pos.x();
      const double dy = LogPlot::yPixel(plot, view_, v) - pos.y();
      // Height counts a hundredth in the squared distance, so ten pixels up weigh as one sideways:
      // a sample 20 pixels straight above the pointer (4) beats one 3 pixels beside it (9).
      const double d = dx * dx + dy * dy * 0.01;
      if (d < bestDistance) bestDistance = d, best = s, bestRow = row;
    }
  }
  if (!best) return {};
  const double rx = LogPlot::xOf(*best, bestRow, view_.axis);
  QString time = view_.axis == LogAxis::Utc ? LogPlot::TimeText(rx, LogAxis::Utc, 0.001) + QStringLiteral(" UTC")
                                            : MillisecondsText(best->timeUs[bestRow]) + QStringLiteral(" ms");
  const QString unit = SampleUnitName(best->segmentOf(bestRow).unit);
  QString text = QStringLiteral("%1   value %2 %3   raw count %4   %5")
                     .arg(time, PlainText(best->value[bestRow]), unit, PlainText(best->raw[bestRow]),
                          SampleStatusName(best->status[bestRow]));
  if (plot_->series().size() > 1) text = best->label() + QStringLiteral(":   ") + text;
  return text;
}

void LogPlotView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  if (!plot_) {
    p.fillRect(rect(), Qt::white);
    return;
  }
  plot_->paint(p, size(), view_, figures_);
  if (drag_ == Drag::Span) {
    const QRect plot = layout().plot;
    const int a = std::clamp(dragStart_.x(), plot.left(), plot.right()), b = std::clamp(dragNow_.x(), plot.left(), plot.right());
    p.fillRect(QRect(std::min(a, b), plot.top(), std::abs(b - a) + 1, plot.height()), QColor(0, 90, 200, 50));
  }
  if (hasFocus()) {
    QPen pen(palette().color(QPalette::Highlight), 2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

void LogPlotView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The value range is fitted to the plot's height, so a new size needs a new fit; the x span
  // stays.
  if (plot_) setView(view_);
}

void LogPlotView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches == 0) return;
  const QRect plot = layout().plot;
  // One notch forward scales the span by 0.8 and one back by 1.25, which multiply to 1; a fine
  // wheel's part notches scale it by less.
  zoomAbout(LogPlot::xAt(plot, view_, static_cast<int>(event->position().x())), std::pow(kWheelStep, notches));
  event->accept();
}

void LogPlotView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  dragStart_ = dragNow_ = event->position().toPoint();
  dragView_ = view_;
  const bool span = event->button() == Qt::RightButton ||
                    (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
  drag_ = span ? Drag::Span : event->button() == Qt::LeftButton ? Drag::Pan : Drag::None;
}

void LogPlotView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (pointerMoved) pointerMoved(readoutAt(pos));
  if (drag_ == Drag::None) return;
  dragNow_ = pos;
  if (drag_ == Drag::Pan) {
    const QRect plot = layout().plot;
    // Measured from the press and the view at that moment, not from the last move, so rounding
    // does not add up. With a span of 10 over 501 pixels, dragging 50 to the right gives d = -1
    // and shows earlier samples.
    const double d = (dragStart_.x() - pos.x()) * (dragView_.to - dragView_.from) / std::max(1, plot.width() - 1);
    LogView v = dragView_;
    v.from += d;
    v.to += d;
    v.low = view_.low;
    v.high = view_.high;
    setView(v);
  } else {
    update();
  }
}

void LogPlotView::mouseReleaseEvent(QMouseEvent* event) {
  // Up to 3 pixels counts as a click and leaves the view alone. showSpan sorts its ends, so
  // dragging leftwards works as well.
  if (drag_ == Drag::Span && std::abs(event->position().toPoint().x() - dragStart_.x()) > 3) {
    const QRect plot = layout().plot;
    drag_ = Drag::None;
    showSpan(LogPlot::xAt(plot, view_, std::clamp(dragStart_.x(), plot.left(), plot.right())),
             LogPlot::xAt(plot, view_, std::clamp(event->position().toPoint().x(), plot.left(), plot.right())));
  }
  drag_ = Drag::None;
  update();
}

void LogPlotView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      zoomIn();
      break;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
      zoomOut();
      break;
    case Qt::Key_Left:
      pan(-kPanStep);
      break;
    case Qt::Key_Right:
      pan(kPanStep);
      break;
    case Qt::Key_Home:
      fit();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

}  // namespace corvane
