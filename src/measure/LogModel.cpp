#include "measure/LogModel.h"

#include <QFileInfo>
#include <algorithm>

#include "measure/RunningStatistics.h"

namespace corvane {

namespace {

LogBlock BlockOfRows(const std::vector<double>& value, const std::vector<double>& raw,
                     const std::vector<SampleStatus>& status, std::size_t begin, std::size_t end) {
  LogBlock b;
  b.valueMin = b.valueMax = static_cast<float>(value[begin]);
  b.rawMin = b.rawMax = static_cast<float>(raw[begin]);
  for (std::size_t i = begin; i < end; ++i) {
    const auto v = static_cast<float>(value[i]);
    const auto r = static_cast<float>(raw[i]);
    // A NaN is left out of the extremes, never taken as one.
    if (v < b.valueMin || b.valueMin != b.valueMin) b.valueMin = v;
    if (v > b.valueMax || b.valueMax != b.valueMax) b.valueMax = v;
    if (r < b.rawMin || b.rawMin != b.rawMin) b.rawMin = r;
    if (r > b.rawMax || b.rawMax != b.rawMax) b.rawMax = r;
    b.statuses = static_cast<std::uint8_t>(b.statuses | (1u << static_cast<unsigned>(status[i])));
  }
  return b;
}

LogBlock JoinBlocks(const std::vector<LogBlock>& below, std::size_t begin, std::size_t end) {
  LogBlock b = below[begin];
  for (std::size_t i = begin + 1; i < end; ++i) {
    const LogBlock& c = below[i];
    b.valueMin = std::min(b.valueMin, c.valueMin);
    b.valueMax = std::max(b.valueMax, c.valueMax);
    b.rawMin = std::min(b.rawMin, c.rawMin);
    b.rawMax = std::max(b.rawMax, c.rawMax);
    b.statuses = static_cast<std::uint8_t>(b.statuses | c.statuses);
  }
  return b;
}

}  // namespace

std::size_t LogPyramid::rowsPerBlock(std::size_t level) {
  std::size_t rows = kBaseRows;
  for (std::size_t k = 0; k < level; ++k) rows *= kFanOut;
  return rows;
}

void LogPyramid::extend(const std::vector<double>& value, const std::vector<double>& raw,
                        const std::vector<SampleStatus>& status) {
  const std::size_t rows = value.size();
  if (levels_.empty()) levels_.emplace_back();
  // The last block of each level may have been partial: it is made again with the rest.
  std::vector<LogBlock>& base = levels_[0];
  std::size_t first = base.empty() ? 0 : base.size() - 1;
  base.resize(first);
  for (std::size_t b = first; b * kBaseRows < rows; ++b)
    base.push_back(BlockOfRows(value, raw, status, b * kBaseRows, std::min(rows, (b + 1) * kBaseRows)));
  for (std::size_t k = 1;; ++k) {
    if (levels_[k - 1].size() <= 1) {
      levels_.resize(k);
      break;
    }
    if (levels_.size() <= k) levels_.emplace_back();
    const std::vector<LogBlock>& below = levels_[k - 1];
    std::vector<LogBlock>& here = levels_[k];
    first = std::min(first / kFanOut, here.empty() ? 0 : here.size() - 1);
    here.resize(first);
    for (std::size_t b = first; b * kFanOut < below.size(); ++b)
      here.push_back(JoinBlocks(below, b * kFanOut, std::min(below.size(), (b + 1) * kFanOut)));
  }
}

int LogPyramid::levelFor(double rows) const {
  int chosen = -1;
  for (std::size_t k = 0; k < levels_.size(); ++k) {
    if (static_cast<double>(rowsPerBlock(k)) > rows) break;
    chosen = static_cast<int>(k);
  }
  return chosen;
}

QString LogSeries::label() const {
  const QString name = QFileInfo(file).fileName();
  return board.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, board);
}

const LogSegment& LogSeries::segmentOf(std::size_t row) const {
  const auto it = std::upper_bound(segments.begin(), segments.end(), row,
                                   [](std::size_t r, const LogSegment& s) { return r < s.begin; });
  return it == segments.begin() ? segments.front() : *(it - 1);
}

std::pair<std::size_t, std::size_t> LogSeries::rowsBetween(std::int64_t fromUs, std::int64_t toUs) const {
  const auto first = std::lower_bound(timeUs.begin(), timeUs.end(), fromUs);
  const auto last = std::upper_bound(first, timeUs.end(), toUs);
  return {static_cast<std::size_t>(first - timeUs.begin()), static_cast<std::size_t>(last - timeUs.begin())};
}

CollectionTiming StatisticsOf(const LogSeries& series, std::size_t begin, std::size_t end) {
  CollectionTiming t;
  t.RecentPeriodsUs.clear();  // periods are not the statistics' business here
  end = std::min(end, series.rows());
  if (begin >= end) return t;
  auto segment = std::upper_bound(series.segments.begin(), series.segments.end(), begin,
                                  [](std::size_t r, const LogSegment& s) { return r < s.begin; }) - 1;
  for (std::size_t row = begin; row < end; ++row) {
    while (row >= segment->end) ++segment;
    AddSampleToRun(t, segment->firstIndex + static_cast<std::int64_t>(row - segment->begin), segment->settings,
                   segment->unit, series.raw[row], series.value[row], series.status[row]);
  }
  t.SamplesTaken = static_cast<std::int64_t>(end - begin);
  t.SamplesFailed = t.RunStatuses[static_cast<std::size_t>(SampleStatus::Fail)];
  return t;
}

}  // namespace corvane
