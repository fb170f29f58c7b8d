#pragma once
// "Timing Report…": the figures of the collection's pass timing and a histogram of
// its periods. The figures are measure/SampleTiming's; this only shows them.
#include <QWidget>

#include "measure/SampleTiming.h"

class QLabel;

namespace corvane {

// The histogram of periods, painted with QPainter.
class PeriodHistogram : public QWidget {
  Q_OBJECT

 public:
  explicit PeriodHistogram(QWidget* parent = nullptr);
  void setFigures(const TimingFigures& figures);
  QSize sizeHint() const override { return {360, 160}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TimingFigures figures_;
};

class frmTimingReport : public QWidget {
  Q_OBJECT

 public:
  // `timing` is read again by "Refresh"; it must outlive the window.
  frmTimingReport(const CollectionTiming& timing, QWidget* parent = nullptr);
  void refresh();

 private:
  const CollectionTiming& timing_;
  static constexpr int kFigures = 9;
  QLabel* figures_[kFigures] = {};
  PeriodHistogram* histogram_ = nullptr;
};

}  // namespace corvane
