// Noise statistics in one pass: known sequences, large offsets where a sum of squares
// loses the noise, failed reads kept out, the whole run against the kept history.
#include <gtest/gtest.h>

#include <cmath>

#include "measure/RunningStatistics.h"
#include "measure/SampleTiming.h"

namespace corvane::test {
namespace {

// offset + 4, 7, 13, 16 repeated: mean offset + 10, squared deviations 90 a round.
TEST(RunningStatistics, KnownSequenceOnLargeOffsets) {
  constexpr int kRounds = 250000;  // a million values
  const double n = 4.0 * kRounds;
  const double sd = std::sqrt(90.0 * kRounds / (n - 1));
  for (const double offset : {0.0, -5000.0, 1e6, 1e9, 1e12}) {
    SCOPED_TRACE(offset);
    RunningMoments m;
    for (int r = 0; r < kRounds; ++r)
      for (const double d : {4.0, 7.0, 13.0, 16.0}) AddTo(m, offset + d);
    EXPECT_EQ(m.count, 4 * kRounds);
    EXPECT_NEAR(m.mean, offset + 10, 1e-6 * std::max(1.0, std::fabs(offset)) + 1e-9);
    EXPECT_NEAR(StandardDeviation(m), sd, 1e-6);
    EXPECT_EQ(m.min, offset + 4);
    EXPECT_EQ(m.max, offset + 16);
    EXPECT_EQ(PeakToPeak(m), 12);
  }
}

TEST(RunningStatistics, FewValues) {
  RunningMoments m;
  EXPECT_EQ(StandardDeviation(m), 0);
  EXPECT_EQ(PeakToPeak(m), 0);
  AddTo(m, -3.5);
  EXPECT_EQ(m.mean, -3.5);
  EXPECT_EQ(StandardDeviation(m), 0);
  AddTo(m, 1.5);
  EXPECT_EQ(m.mean, -1);
  EXPECT_DOUBLE_EQ(StandardDeviation(m), std::sqrt(12.5));
  EXPECT_EQ(m.min, -3.5);
  EXPECT_EQ(m.max, 1.5);
}

// 1500 samples, every 100th a failed read (value 0): counted as failed, kept out of the
// moments. The run sees all 1500; the history its first 1010 and the latest.
TEST(RunningStatistics, RunAndKeptHistoryWithFailedReads) {
  MeasureState m;
  StartTiming(m.timing, 0, 8);
  for (int k = 0; k < 1500; ++k) {
    const bool failed = k % 100 == 50;
    const double raw = failed ? 0 : 1000 + k;
    const double value = raw / 4;
    const std::size_t slot = std::min(k, 1010);
    m.Samples[slot] = value;
    const SampleStatus status = failed ? SampleStatus::Fail : SampleStatus::Ok;
    NoteSample(m.timing, slot, 8000LL * k, raw, SampleUnit::Lux, status);
    AddSampleToRun(m.timing, k, SampleSettings{5, 1000, 16, 8}, SampleUnit::Lux, raw, value, status);
  }
  const SampleStatistics run = RunStatistics(m.timing);
  EXPECT_EQ(run.count, 1500);
  EXPECT_EQ(run.failed, 15);
  EXPECT_EQ(run.raw.count, 1485);
  EXPECT_EQ(run.raw.min, 1000);
  EXPECT_EQ(run.raw.max, 2499);
  EXPECT_EQ(run.value.max, 2499.0 / 4);
  const SampleStatistics kept = KeptStatistics(m);
  EXPECT_EQ(kept.count, 1011);
  EXPECT_EQ(kept.failed, 10);  // 50, 150, …, 950
  EXPECT_EQ(kept.raw.min, 1000);
  EXPECT_EQ(kept.raw.max, 2499);  // the last slot holds the latest sample
  // Slots 0..1009 hold 1000..2009 less the failed ones, then 2499.
  double sum = 0;
  int good = 0;
  for (int k = 0; k < 1010; ++k)
    if (k % 100 != 50) sum += 1000 + k, ++good;
  sum += 2499;
  ++good;
  EXPECT_EQ(kept.raw.count, good);
  EXPECT_NEAR(kept.raw.mean, sum / good, 1e-9);
  // A new collection starts the run's figures again.
  StartTiming(m.timing, 0, 8);
  EXPECT_EQ(RunStatistics(m.timing).raw.count, 0);
}

}  // namespace
}  // namespace corvane::test
