#pragma once
// A logged run held for looking at: the samples of one board of one log as columns of
// numbers (no object per row), a min/max pyramid over them for drawing any span in time
// proportional to the pixels, not the rows, and the segments of constant settings.
// Statistics of any span come from the collection's own statistics rule.
#include <QString>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Program.h"

namespace corvane {

// A stretch of one run under constant settings and unit: rows [begin, end).
struct LogSegment {
  std::size_t begin = 0;
  std::size_t end = 0;
  int run = 0;                  // which collection of the log, from 0
  std::int64_t firstIndex = 0;  // the sample index of row `begin` in its collection
  SampleSettings settings;
  SampleUnit unit = SampleUnit::Counts;
};

// Minimum and maximum of the value and the raw count over a block of rows, of every
// row and of the readings (`ok` rows) alone, and which statuses occur in it (bit k for
// SampleStatus k). Extremes of no rows are +inf (minimum) and -inf (maximum); a NaN is
// never an extreme.
struct LogBlock {
  float valueMin = INFINITY, valueMax = -INFINITY;
  float rawMin = INFINITY, rawMax = -INFINITY;
  float okValueMin = INFINITY, okValueMax = -INFINITY;
  float okRawMin = INFINITY, okRawMax = -INFINITY;
  std::uint8_t statuses = 0;

  void add(double value, double raw, SampleStatus status);
  void join(const LogBlock& other);
  bool has(SampleStatus status) const { return (statuses >> static_cast<unsigned>(status)) & 1u; }
};

class LogPyramid {
 public:
  // Rows in a block of level 0; each level above joins kFanOut blocks of the one below.
  static constexpr std::size_t kBaseRows = 32;
  static constexpr std::size_t kFanOut = 4;

  // Brings the pyramid up to the first `rows` rows of the columns (rows only grow).
  void extend(const std::vector<double>& value, const std::vector<double>& raw,
              const std::vector<SampleStatus>& status);
  void clear() { levels_.clear(); }

  // The rows a block of `level` covers.
  static std::size_t rowsPerBlock(std::size_t level);
  std::size_t levels() const { return levels_.size(); }
  const std::vector<LogBlock>& level(std::size_t k) const { return levels_[k]; }
  // The highest level whose blocks cover no more than `rows` rows; -1 when even level 0
  // is coarser (then draw the rows themselves).
  int levelFor(double rows) const;

 private:
  std::vector<std::vector<LogBlock>> levels_;
};

// The samples of one board in one log, in the order logged.
struct LogSeries {
  QString file;    // the log's path
  QString board;   // the board's port path; empty when the log does not say
  QString chip;    // from the chip column, when the log has one
  QString serial;  // from the serial column, when the log has one
  // Run time: since the first collection of the log started, the later collections
  // following each other without gaps (one interval apart).
  std::vector<std::int64_t> timeUs;
  // Wall-clock time of each row (ms since 1970, UTC); empty when the log has no utc column.
  std::vector<std::int64_t> utcMs;
  std::vector<double> value;
  std::vector<double> raw;
  std::vector<SampleStatus> status;
  std::vector<LogSegment> segments;
  LogPyramid pyramid;

  std::size_t rows() const { return value.size(); }
  bool hasUtc() const { return !utcMs.empty(); }
  // A name for legends: the file's name, and the board when there is one.
  QString label() const;
  // The segment holding `row`.
  const LogSegment& segmentOf(std::size_t row) const;
  // Rows whose run time lies in [fromUs, toUs]: [first, last).
  std::pair<std::size_t, std::size_t> rowsBetween(std::int64_t fromUs, std::int64_t toUs) const;
};

// The extremes and statuses of rows [begin, end), from the pyramid's blocks where they
// fit and the rows themselves at the edges: a few dozen steps however many rows.
LogBlock ExtremesOf(const LogSeries& series, std::size_t begin, std::size_t end);

// The statistics of rows [begin, end) of `series` by the collection's rule: each row
// counted by its status and its segment, the readings (`ok`) in the moments.
CollectionTiming StatisticsOf(const LogSeries& series, std::size_t begin, std::size_t end);

}  // namespace corvane
