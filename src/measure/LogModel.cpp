/*
 * Summarises a logged run's columns so that a span of rows can be asked for its extremes, statuses
 * and statistics. LogPyramid::extend turns rows into blocks and joins those level upon level until
 * one block is left at the top. ExtremesOf takes whole blocks where they fit, while StatisticsOf
 * goes through each row of its span. Times and segments are found by binary search, so both must
 * ascend. After the columns grow, extend has to run before ExtremesOf is asked.
 */
#include "measure/LogModel.h"

#include <QFileInfo>
#include <algorithm>

#include "measure/RunningStatistics.h"

namespace corvane {

namespace {

LogBlock BlockOfRows(const std::vector<double>& value, const std::vector<double>& raw,
                     const std::vector<SampleStatus>& status, std::size_t begin, std::size_t end) {
  LogBlock b;
  for (std::size_t i = begin; i < end; ++i) b.add(value[i], raw[i], status[i]);
  return b;
}

LogBlock JoinBlocks(const std::vector<LogBlock>& below, std::size_t begin, std::size_t end) {
  LogBlock b;
  for (std::size_t i = begin; i < end; ++i) b.join(below[i]);
  return b;
}

}  // namespace

void LogBlock::add(double value, double raw, SampleStatus status) {
  const auto v = static_cast<float>(value);
  const auto r = static_cast<float>(raw);
  // The argument order matters: std::min and std::max return their first argument when the
  // comparison is false, so a NaN leaves the extreme as it was. Swapped, the NaN would replace it.
  valueMin = std::min(valueMin, v);
  valueMax = std::max(valueMax, v);
  rawMin = std::min(rawMin, r);
  rawMax = std::max(rawMax, r);
  if (status == SampleStatus::Ok) {
    okValueMin = std::min(okValueMin, v);
    okValueMax = std::max(okValueMax, v);
    okRawMin = std::min(okRawMin, r);
    okRawMax = std::max(okRawMax, r);
  }
  statuses = static_cast<std::uint8_t>(statuses | (1u << static_cast<unsigned>(status)));
}

void LogBlock::join(const LogBlock& o) {
  valueMin = std::min(valueMin, o.valueMin);
  valueMax = std::max(valueMax, o.valueMax);
  rawMin = std::min(rawMin, o.rawMin);
  rawMax = std::max(rawMax, o.rawMax);
  okValueMin = std::min(okValueMin, o.okValueMin);
  okValueMax = std::max(okValueMax, o.okValueMax);
  okRawMin = std::min(okRawMin, o.okRawMin);
  okRawMax = std::max(okRawMax, o.okRawMax);
  statuses = static_cast<std::uint8_t>(statuses | o.statuses);
}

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
  // With 100 rows, level 0 has 4 blocks, the last holding rows 96 to 99. Growing to 140 rows drops
  // that one (first = 3) and makes blocks 3 and 4 from rows 96 to 127 and 128 to 139.
  std::size_t first = base.empty() ? 0 : base.size() - 1;
  base.resize(first);
  for (std::size_t b = first; b * kBaseRows < rows; ++b)
    base.push_back(BlockOfRows(value, raw, status, b * kBaseRows, std::min(rows, (b + 1) * kBaseRows)));
  for (std::size_t k = 1;; ++k) {
    if (levels_[k - 1].size() <= 1) {
      levels_.resize(k);
      break;
    }
    // Done before the two references below are taken, since growing levels_ may move its inner
    // vectors.
    if (levels_.size() <= k) levels_.emplace_back();
    const std::vector<LogBlock>& below = levels_[k - 1];
    std::vector<LogBlock>& here = levels_[k];
    // From the parent of the first remade block onwards this level is out of date; a new level
    // starts at 0.
    first = std::min(first / kFanOut, here.empty() ? 0 : here.size() - 1);
    here.resize(first);
    for (std::size_t b = first; b * kFanOut < below.size(); ++b)
      here.push_back(JoinBlocks(below, b * kFanOut, std::min(below.size(), (b + 1) * kFanOut)));
  }
}

int LogPyramid::levelFor(double rows) const {
  int chosen = -1;
  for (std::size_t k = 0; k < levels_.size(); ++k) {
    // For 200 rows, blocks of 32 and 128 fit and 512 does not, giving level 1.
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
  // Searching on from first makes a span with toUs before fromUs come out empty, not reversed.
  const auto last = std::upper_bound(first, timeUs.end(), toUs);
  return {static_cast<std::size_t>(first - timeUs.begin()), static_cast<std::size_t>(last - timeUs.begin())};
}

namespace {

// Rows [begin, end) through the blocks of `level` and below.
void JoinRange(const LogSeries& s, std::size_t begin, std::size_t end, int level, LogBlock& out) {
  while (level >= 0 && LogPyramid::rowsPerBlock(static_cast<std::size_t>(level)) > end - begin) --level;
  if (level < 0) {
    for (std::size_t i = begin; i < end; ++i) out.add(s.value[i], s.raw[i], s.status[i]);
    return;
  }
  const std::size_t per = LogPyramid::rowsPerBlock(static_cast<std::size_t>(level));
  // Rounded up and down, so that only blocks wholly inside the range count. For rows 10 to 199,
  // level 1 gives first = last = 1 and hands over to level 0, where blocks 1 to 5 cover rows 32 to
  // 191; the recursion adds the rows on either side singly.
  const std::size_t first = (begin + per - 1) / per, last = end / per;
  if (first >= last) {
    JoinRange(s, begin, end, level - 1, out);
    return;
  }
  const std::vector<LogBlock>& blocks = s.pyramid.level(static_cast<std::size_t>(level));
  for (std::size_t b = first; b < last && b < blocks.size(); ++b) out.join(blocks[b]);
  if (begin < first * per) JoinRange(s, begin, first * per, level - 1, out);
  if (last * per < end) JoinRange(s, last * per, end, level - 1, out);
}

}  // namespace

LogBlock ExtremesOf(const LogSeries& series, std::size_t begin, std::size_t end) {
  LogBlock b;
  end = std::min(end, series.rows());
  if (begin >= end) return b;
  // Only blocks the pyramid has already made are taken; a partial last block is not.
  std::size_t covered = series.pyramid.levels() == 0 ? 0 : series.pyramid.level(0).size() * LogPyramid::kBaseRows;
  // 100 rows make 4 blocks, nominally 128 rows. That exceeds 100, so the last is partial and
  // covered drops to 96; rows 96 to 99 are added one by one below.
  if (covered > series.rows()) covered -= LogPyramid::kBaseRows;
  const std::size_t pyramidEnd = std::min(end, covered);
  if (begin < pyramidEnd) JoinRange(series, begin, pyramidEnd, static_cast<int>(series.pyramid.levels()) - 1, b);
  for (std::size_t i = std::max(begin, pyramidEnd); i < end; ++i) b.add(series.value[i], series.raw[i], series.status[i]);
  return b;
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
    // The index counts within the row's collection, not the span: row 50 of a segment with begin
    // 40 and firstIndex 1000 goes in as 1010.
    AddSampleToRun(t, segment->firstIndex + static_cast<std::int64_t>(row - segment->begin), segment->settings,
                   segment->unit, series.raw[row], series.value[row], series.status[row]);
  }
  t.SamplesTaken = static_cast<std::int64_t>(end - begin);
  t.SamplesFailed = t.RunStatuses[static_cast<std::size_t>(SampleStatus::Fail)];
  return t;
}

}  // namespace corvane
