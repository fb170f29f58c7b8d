#pragma once
// "Timing Report…": the figures of the collection's pass timing, a histogram of its
// periods and the statistics of its samples. The figures are measure/SampleTiming's and
// measure/RunningStatistics'; this only shows them.
#include <QWidget>

#include "measure/SampleTiming.h"

class QLabel;
class QTableWidget;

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
  // `measure` is read again by "Refresh"; it must outlive the window.
  frmTimingReport(const MeasureState& measure, QWidget* parent = nullptr);
  void refresh();

  // The statistics table's rows and columns (its labels are lblStat_<row>_<column>).
  static constexpr int kStatRows = 7;     // count, readings, mean, sd, min, max, peak-to-peak
  static constexpr int kStatColumns = 4;  // value over the run, value kept, raw over the run, raw kept

 private:
  const MeasureState& measure_;
  const CollectionTiming& timing_;
  QLabel* statistics_[kStatRows][kStatColumns] = {};
  QLabel* valueHeading_ = nullptr;
  QLabel* notReadings_ = nullptr;
  QLabel* restart_ = nullptr;
  // One row per segment, and the whole run when there is more than one.
  QTableWidget* segments_ = nullptr;
  static constexpr int kFigures = 9;
  QLabel* figures_[kFigures] = {};
  PeriodHistogram* histogram_ = nullptr;
};

}  // namespace corvane
