#pragma once
// The plot of logged runs under the user's hand: zoom with the wheel at the pointer, by
// dragging a span with the right button (or Shift and the left), or with + and −; pan by
// dragging with the left button or with the arrow keys; the sample under the pointer
// read out. The picture is the log plot's own (measure/LogPlot).
#include <QWidget>
#include <functional>

#include "measure/LogPlot.h"

namespace corvane {

class LogPlotView : public QWidget {
  Q_OBJECT
 public:
  explicit LogPlotView(QWidget* parent = nullptr);

  void setPlot(const LogPlot* plot) { plot_ = plot; }
  const LogView& view() const { return view_; }
  // Shows `view` (its value span fitted to the readings in it).
  void setView(LogView view);
  // The figures of the view shown, for the histogram and the legend; none: not drawn.
  void setFigures(const std::vector<LogSpanFigures>* figures);
  LogPlotLayout layout() const;

  void fit();
  // Narrows (factor < 1) or widens the x span about `x`.
  void zoomAbout(double x, double factor);
  void zoomIn() { zoomAbout(0.5 * (view_.from + view_.to), 0.5); }
  void zoomOut() { zoomAbout(0.5 * (view_.from + view_.to), 2.0); }
  // Moves the span by `fraction` of its width.
  void pan(double fraction);
  // The x span only, to [from, to].
  void showSpan(double from, double to);

  // The sample nearest the pointer at `pos`: "12.345 s  value 500.25 lux  raw 2049  ok".
  QString readoutAt(QPoint pos) const;

  // Called after every change of the view, and with the readout as the pointer moves.
  std::function<void()> viewChanged;
  std::function<void(const QString&)> pointerMoved;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void changed();

  const LogPlot* plot_ = nullptr;
  const std::vector<LogSpanFigures>* figures_ = nullptr;
  LogView view_;
  enum class Drag { None, Pan, Span } drag_ = Drag::None;
  QPoint dragStart_, dragNow_;
  LogView dragView_;
};

}  // namespace corvane
