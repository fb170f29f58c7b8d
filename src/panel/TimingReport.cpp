/*
 * Shows how regularly a collection run was sampled and what its readings amount to. The
 * constructor builds the labels, histogram and tables once, empty, and refresh() fills them from
 * the measurement state; the Refresh button calls the same method. Timing figures go to the labels
 * and to the histogram, which keeps its own copy for repainting, while statistics are computed
 * separately for the whole run, the kept history and each segment. Captions, object names and
 * values are matched by index alone, so the arrays in the constructor and in refresh() must change
 * together.
 */
#include "panel/TimingReport.h"

#include <QAccessible>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "core/TextRules.h"
#include "measure/RunningStatistics.h"
#include "ui/AltKeys.h"
#include "ui/CloseOnEscape.h"
#include "ui/ScreenFit.h"
#include "ui/SpokenNames.h"
#include "ui/WindowRole.h"

namespace corvane {

namespace {

QString msText(std::int64_t us) { return MillisecondsText(us) + QStringLiteral(" ms"); }

// Mean and standard deviation to three decimals; the extremes as the samples hold them.
QString figure(double v) { return QString::number(v, 'f', 3); }

// One column of the statistics table.
std::array<QString, frmTimingReport::kStatRows> column(const SampleStatistics& s, const RunningMoments& m) {
  // A dash stands for a figure that can't be given: every moment without a reading, and the
  // standard deviation with fewer than two. The moments are passed apart from the sample counts
  // because one set of statistics holds both value and raw moments.
  const QString none = QStringLiteral("-");
  const bool any = m.count > 0;
  return {QString::number(s.count),
          QString::number(s.readings()),
          any ? figure(m.mean) : none,
          m.count > 1 ? figure(StandardDeviation(m)) : none,
          any ? PlainText(m.min) : none,
          any ? PlainText(m.max) : none,
          any ? PlainText(PeakToPeak(m)) : none};
}

// The order must match the cells returned by segmentRow, and refresh() picks the left-aligned text
// columns out of it by number.
const char* const kSegmentColumns[] = {"Settings", "From", "Samples", "Readings", "Unit", "Mean", "SD",
                                       "Minimum", "Maximum", "Peak-to-peak", "Not readings"};
constexpr int kSegmentColumnCount = static_cast<int>(std::size(kSegmentColumns));

// One row of the segments table: what the summary of a headless run says of it.
std::array<QString, kSegmentColumnCount> segmentRow(const QString& settings, const QString& from, const SampleStatistics& s,
                                                    const QString& unit) {
  // Uses the value moments only, not the raw counts. Unlike the statistics table, the extremes are
  // also given to three decimals.
  const QString none = QStringLiteral("-");
  const RunningMoments& m = s.value;
  const bool any = m.count > 0;
  return {settings,
          from,
          QString::number(s.count),
          QString::number(s.readings()),
          unit,
          any ? figure(m.mean) : none,
          m.count > 1 ? figure(StandardDeviation(m)) : none,
          any ? figure(m.min) : none,
          any ? figure(m.max) : none,
          any ? figure(PeakToPeak(m)) : none,
          NotReadingsBrief(s.statuses)};
}

}  // namespace

PeriodHistogram::PeriodHistogram(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("picPeriodHistogram"));
  ReadOutAs(this, QAccessible::Chart, QStringLiteral("Period histogram"));
  setMinimumSize(300, 140);
}

// Keeps a copy, so later repaints don't depend on the caller's figures; update() only schedules
// the paint.
void PeriodHistogram::setFigures(const TimingFigures& figures) {
  figures_ = figures;
  update();
}

// Scales the bars to the fullest bin, so their heights compare bins within one report and not
// between reports.
void PeriodHistogram::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  const QFontMetrics fm(font());
  const int textH = fm.height();
  // The plot area leaves a line below for the axis labels.
  const QRect plot = rect().adjusted(6, 6, -6, -(textH + 8));
  painter.setPen(Qt::black);
  painter.drawRect(plot.adjusted(0, 0, -1, -1));
  // Leaving here also protects the code below, which dereferences the largest bin and divides by
  // the number of bins.
  if (figures_.bins.empty()) {
    painter.drawText(plot, Qt::AlignCenter, QStringLiteral("No periods yet"));
    return;
  }
  // If every bin is empty this is 0, but the loop then skips each bin before dividing by it.
  const std::int64_t tallest = *std::max_element(figures_.bins.begin(), figures_.bins.end());
  const int n = static_cast<int>(figures_.bins.size());
  // Two pixels are left out for the frame's left and right lines.
  const double barW = static_cast<double>(plot.width() - 2) / n;
  const int usableH = plot.height() - 4;
  for (int k = 0; k < n; ++k) {
    const std::int64_t count = figures_.bins[static_cast<std::size_t>(k)];
    if (count == 0) continue;
    // At least one pixel, so a rare period still shows: with 96 usable pixels and a tallest bin of
    // 50, a count of 25 gives 48 and a count of 1 gives 1.
    const int h = std::max(1, static_cast<int>(static_cast<double>(usableH) * static_cast<double>(count) / static_cast<double>(tallest)));
    // One pixel of the bin's width is left as a gap, unless the bins are so narrow that the bar
    // would fall below one pixel.
    const QRectF bar(plot.left() + 1 + k * barW, plot.bottom() - 1 - h, std::max(1.0, barW - 1), h);
    // Periods more than 1 ms over the median are the late passes: drawn red.
    const std::int64_t binStart = figures_.binStartUs + k * figures_.binWidthUs;
    // Judged by where the bin starts: with a median of 10000 us, a bin starting at 11000 stays
    // blue and one starting at 11200 is red. A bin that straddles the limit stays blue.
    painter.fillRect(bar, binStart > figures_.medianUs + 1000 ? QColor(200, 0, 0) : QColor(0, 90, 180));
  }
  const QRect labels(plot.left(), plot.bottom() + 4, plot.width(), textH);
  // The upper edge of the last bin, not its start: 20 bins of 100 us from 9000 us end at 11000 us.
  const std::int64_t end = figures_.binStartUs + n * figures_.binWidthUs;
  painter.drawText(labels, Qt::AlignLeft | Qt::AlignVCenter, msText(figures_.binStartUs));
  painter.drawText(labels, Qt::AlignRight | Qt::AlignVCenter, msText(end));
  painter.drawText(labels, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("period"));
}

frmTimingReport::frmTimingReport(const MeasureState& measure, QWidget* parent)
    : QWidget(parent, Qt::Window), measure_(measure), timing_(measure.timing) {
  setObjectName(QStringLiteral("frmTimingReport"));
  setWindowTitle(QStringLiteral("Timing Report"));
  CloseOnEscape(this);
  ReadOutAsWindow(this);
  // The figures scroll where the screen is smaller than they are (a large desktop font on
  // a small screen), so "Refresh" is always within reach.
  auto* contents = new QWidget;
  contents->setObjectName(QStringLiteral("ReportArea"));
  auto* layout = new QVBoxLayout(contents);
  auto* form = new QFormLayout;
  static const char* const kCaptions[kFigures] = {"Samples taken:",  "Failed reads:",   "Interval asked:",
                                                  "Median period:",  "99th percentile:", "Minimum period:",
                                                  "Maximum period:", "Late passes:",     "Samples kept:"};
  // Same index as kCaptions and as the figures_ entries filled in refresh(). kOrder changes only
  // where a row appears, so index 8 is shown second.
  static const char* const kNames[kFigures] = {"lblSamples", "lblFailedReads", "lblInterval", "lblMedian", "lblP99",
                                               "lblMinimum", "lblMaximum",     "lblLate",     "lblKept"};
  // What was kept sits under what was taken.
  static const int kOrder[kFigures] = {0, 8, 1, 2, 3, 4, 5, 6, 7};
  for (const int i : kOrder) {
    figures_[i] = new QLabel(this);
    figures_[i]->setObjectName(QString::fromLatin1(kNames[i]));
    figures_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QString::fromLatin1(kCaptions[i]), figures_[i]);
    // The spoken name drops the caption's colon.
    NameReadout(figures_[i], QString::fromLatin1(kCaptions[i]).chopped(1));
  }
  // Joining the layout of contents makes Qt move the labels from this window to contents, so they
  // scroll with it.
  layout->addLayout(form);
  histogram_ = new PeriodHistogram(this);
  layout->addWidget(histogram_, 1);

  restart_ = new QLabel(this);
  restart_->setObjectName(QStringLiteral("lblRestart"));
  restart_->setWordWrap(true);
  layout->addWidget(restart_);

  // Statistics of the readings, over the whole run and over the kept history.
  auto* box = new QGroupBox(QStringLiteral("Statistics"), this);
  box->setObjectName(QStringLiteral("fraStatistics"));
  auto* grid = new QGridLayout(box);
  grid->setHorizontalSpacing(14);
  valueHeading_ = new QLabel(box);
  // Each heading spans two columns, whole run and kept: value over columns 1 and 2, raw count over
  // 3 and 4.
  grid->addWidget(valueHeading_, 0, 1, 1, 2, Qt::AlignHCenter);
  grid->addWidget(new QLabel(QStringLiteral("Raw count"), box), 0, 3, 1, 2, Qt::AlignHCenter);
  static const char* const kColumns[kStatColumns] = {"whole run", "kept", "whole run", "kept"};
  for (int c = 0; c < kStatColumns; ++c) grid->addWidget(new QLabel(QString::fromLatin1(kColumns[c]), box), 1, 1 + c, Qt::AlignRight);
  static const char* const kRows[kStatRows] = {"Count:", "Readings:", "Mean:", "Standard deviation:",
                                               "Minimum:", "Maximum:", "Peak-to-peak:"};
  // Rows start at 2, below the two heading lines. The row order is that of column(), and the
  // column order that of the columns array in refresh().
  for (int r = 0; r < kStatRows; ++r) {
    grid->addWidget(new QLabel(QString::fromLatin1(kRows[r]), box), 2 + r, 0);
    for (int c = 0; c < kStatColumns; ++c) {
      auto* label = new QLabel(box);
      // Row and column are part of the name: lblStat_2_3 is the mean of the raw counts in the kept
      // history.
      label->setObjectName(QStringLiteral("lblStat_%1_%2").arg(r).arg(c));
      // "Mean, raw count, kept: 812.5"
      NameReadout(label, QStringLiteral("%1, %2, %3")
                             .arg(QString::fromLatin1(kRows[r]).chopped(1), c < 2 ? QStringLiteral("value") : QStringLiteral("raw count"),
                                  QString::fromLatin1(kColumns[c])));
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid->addWidget(label, 2 + r, 1 + c);
      statistics_[r][c] = label;
    }
  }
  grid->addWidget(new QLabel(QStringLiteral("Not readings:"), box), 2 + kStatRows, 0);
  notReadings_ = new QLabel(box);
  notReadings_->setObjectName(QStringLiteral("lblNotReadings"));
  notReadings_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  NameReadout(notReadings_, QStringLiteral("Not readings"));
  grid->addWidget(notReadings_, 2 + kStatRows, 1, 1, kStatColumns);
  layout->addWidget(box);

  // The statistics of the value per stretch of constant operation, range, resolution and
  // interval.
  auto* segmentBox = new QGroupBox(QStringLiteral("Segments"), this);
  segmentBox->setObjectName(QStringLiteral("fraSegments"));
  auto* segmentLayout = new QVBoxLayout(segmentBox);
  // Starts without rows; refresh() sets their number each time.
  segments_ = new QTableWidget(0, kSegmentColumnCount, segmentBox);
  segments_->setObjectName(QStringLiteral("tblSegments"));
  segments_->setAccessibleName(QStringLiteral("Segments"));
  QStringList headings;
  for (const char* heading : kSegmentColumns) headings << QString::fromLatin1(heading);
  segments_->setHorizontalHeaderLabels(headings);
  segments_->verticalHeader()->setVisible(false);
  segments_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  segments_->setSelectionBehavior(QAbstractItemView::SelectRows);
  segments_->setWordWrap(false);
  segments_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  segments_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  segmentLayout->addWidget(segments_);
  layout->addWidget(segmentBox);
  auto* refreshButton = new QPushButton(QStringLiteral("&Refresh"), this);
  refreshButton->setObjectName(QStringLiteral("cmdRefresh"));
  connect(refreshButton, &QPushButton::clicked, this, &frmTimingReport::refresh);
  layout->addWidget(refreshButton, 0, Qt::AlignRight);
  QScrollArea* scroll = ScrollingArea(this, contents, QStringLiteral("ReportScroll"), true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
  // As large as the figures want where the screen has room: no scroll bar then.
  resize(contents->sizeHint() + QSize(scroll->verticalScrollBar()->sizeHint().width(), 0));
  // Comes after the resize, so that it works on the size the window has been given.
  KeepInsideScreen(this);
  GiveButtonsAltKeys(this);
  // Last, because it writes to the labels, histogram and table created above.
  refresh();
}

// Recomputes everything from the current state and replaces all the texts, so it can be called any
// number of times.
void frmTimingReport::refresh() {
  const TimingFigures f = ComputeTimingFigures(timing_);
  // Without a recent period the period figures show a dash, while the sample count, failures and
  // interval are still given.
  const bool any = f.recent > 0;
  const QString none = QStringLiteral("-");
  figures_[0]->setText(QString::number(f.samples));
  // Failed reads of the run, in red while there are any.
  figures_[1]->setText(f.failed > 0 ? QStringLiteral("%1 of %2").arg(f.failed).arg(f.samples) : QStringLiteral("0"));
  figures_[1]->setStyleSheet(f.failed > 0 ? QStringLiteral("color: rgb(200, 0, 0); font-weight: bold;") : QString());
  figures_[2]->setText(QString::number(f.intervalMs) + QStringLiteral(" ms"));
  figures_[3]->setText(any ? msText(f.medianUs) : none);
  figures_[4]->setText(any ? msText(f.p99Us) : none);
  figures_[5]->setText(any ? msText(f.minUs) : none);
  figures_[6]->setText(any ? msText(f.maxUs) : none);
  QString late = QString::number(f.late);
  // Tells the reader when the figure covers only part of the run: with 5000 periods, 1000 of them
  // recent and 3 late, the text is "3 of the last 1000 periods".
  if (f.recent < f.periods) late += QStringLiteral(" of the last %1 periods").arg(f.recent);
  figures_[7]->setText(any ? late : none);
  // What the panel's history (the samples export, the chart's rescale) still holds.
  figures_[8]->setText(f.samples > 0 ? KeptSamplesText(timing_) : none);
  histogram_->setFigures(f);

  const SampleStatistics run = RunStatistics(timing_);
  const SampleStatistics kept = KeptStatistics(measure_);
  // In the order of the grid's columns: value for the whole run, value kept, raw for the whole
  // run, raw kept.
  const std::array<QString, kStatRows> columns[kStatColumns] = {column(run, run.value), column(kept, kept.value),
                                                                column(run, run.raw), column(kept, kept.raw)};
  for (int c = 0; c < kStatColumns; ++c)
    for (int r = 0; r < kStatRows; ++r) statistics_[r][c]->setText(columns[c][static_cast<std::size_t>(r)]);
  // The value is in the unit of the latest sample (a run keeps its unit unless its mode changes).
  const int last = KeptSamples(timing_) - 1;
  // The last index is -1 when no sample is kept, and the heading then names no unit.
  valueHeading_->setText(last < 0 ? QStringLiteral("Value")
                                  : QStringLiteral("Value (%1)").arg(SampleUnitName(timing_.SampleUnits[static_cast<std::size_t>(last)])));
  notReadings_->setText(f.samples > 0 ? NotReadingsText(run.statuses) : none);
  restart_->setText(QStringLiteral("The figures are of the run since \"Automatic Re-Scale\" restarted the collection."));
  restart_->setVisible(timing_.RestartedByRescale);

  const std::vector<SampleSegment>& segments = timing_.Segments;
  // A total row is added only for two or more segments, since a single one would just be repeated:
  // 1 segment gives 1 row, 3 give 4.
  const int rows = static_cast<int>(segments.size()) + (segments.size() > 1 ? 1 : 0);
  segments_->setRowCount(rows);
  const auto fill = [&](int row, const std::array<QString, kSegmentColumnCount>& cells) {
    for (int c = 0; c < kSegmentColumnCount; ++c) {
      auto* item = new QTableWidgetItem(cells[static_cast<std::size_t>(c)]);
      // Settings, unit and the last column hold text and stay left-aligned; the numbers go to the
      // right.
      if (c != 0 && c != 4 && c != kSegmentColumnCount - 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // The table takes ownership of the new item and deletes the one it replaces, so repeated
      // refreshes don't pile up items.
      segments_->setItem(row, c, item);
    }
  };
  for (std::size_t i = 0; i < segments.size(); ++i)
    fill(static_cast<int>(i), segmentRow(SegmentSettingsText(segments[i].settings), QString::number(segments[i].firstIndex),
                                         SegmentStatistics(segments[i]), SampleUnitName(segments[i].unit)));
  // The total reuses the whole-run statistics from above and is labelled with the unit of the
  // latest segment.
  if (segments.size() > 1)
    fill(rows - 1, segmentRow(QStringLiteral("Whole run"), QStringLiteral("0"), run,
                              SampleUnitName(segments.back().unit)));
  // Must precede the measurements below, which read the resulting header length and row heights.
  segments_->resizeColumnsToContents();
  segments_->resizeRowsToContents();
  // Wide and tall enough for what it holds, up to about a screen's width and a few rows;
  // more scroll. The frame's slack keeps the scroll bars away while everything fits.
  constexpr int kWidest = 1000;
  constexpr int kRowsShown = 6;
  // The frame on both sides plus two pixels: a frame one pixel wide gives 4.
  const int slack = 2 * segments_->frameWidth() + 2;
  const int width = segments_->horizontalHeader()->length() + slack;
  segments_->setMinimumWidth(std::min(width, kWidest));
  int height = segments_->horizontalHeader()->sizeHint().height() + slack;
  // Adds up the real heights of at most six rows, including the total row.
  for (int r = 0; r < std::min(rows, kRowsShown); ++r) height += segments_->rowHeight(r);
  // An empty table still gets the height of one default row.
  if (rows == 0) height += segments_->verticalHeader()->defaultSectionSize();
  // Past the width limit a horizontal scroll bar is expected, and its height is added so it
  // doesn't cover the last row.
  if (width > kWidest) height += segments_->horizontalScrollBar()->sizeHint().height();
  // Equal minimum and maximum fix the height, so the layout can't stretch or squeeze the table.
  segments_->setMinimumHeight(height);
  segments_->setMaximumHeight(height);
}

}  // namespace corvane
