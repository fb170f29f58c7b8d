// The collection's timing figures from known periods, and the millisecond text of the
// time stamps.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/TextRules.h"
#include "measure/SampleTiming.h"

namespace corvane::test {
namespace {

// A collection whose samples came `periodsUs` apart, started at an odd clock reading.
CollectionTiming timed(const std::vector<std::int64_t>& periodsUs) {
  // The first sample is taken at the start itself and ends no period, so n periods make n + 1
  // samples. Slots stop at 1010, and later samples overwrite that last one, as in a long
  // collection.
  CollectionTiming t;
  // The figures may depend only on differences between clock readings, which a start at zero would
  // not show.
  std::int64_t now = 123456789;
  StartTiming(t, now, 10);
  NoteSample(t, 0, now, 0, SampleUnit::Counts, SampleStatus::Ok);
  for (std::size_t i = 0; i < periodsUs.size(); ++i) {
    now += periodsUs[i];
    NoteSample(t, std::min<std::size_t>(i + 1, 1010), now, 0, SampleUnit::Counts, SampleStatus::Ok);
  }
  return t;
}

// A period is late when it exceeds the median by more than 1000 us. For 1 to 100 ms the median is
// (50000 + 51000) / 2 = 50500, so 52 to 100 ms are late, which makes 49; the 99th percentile is
// the 99th sorted value, 99000.
TEST(TimingFigures, KnownPeriods) {
  std::vector<std::int64_t> oneToHundredMs(100);
  // Descending order makes the case fail if the median is taken without sorting.
  for (int i = 0; i < 100; ++i) oneToHundredMs[static_cast<std::size_t>(i)] = (100 - i) * 1000;  // any order
  struct Case {
    const char* name;
    std::vector<std::int64_t> periods;
    std::int64_t median, p99, min, max, late;
  } cases[] = {
      {"odd count", {10000, 10000, 9000, 12000, 10000}, 10000, 12000, 9000, 12000, 1},
      {"even count: mean of the middle two", {8000, 11001, 8000, 9000}, 8500, 11001, 8000, 11001, 1},
      {"exactly 1 ms over the median is not late", {10000, 11000, 10000}, 10000, 11000, 10000, 11000, 0},
      {"one microsecond more is", {10000, 11001, 10000}, 10000, 11001, 10000, 11001, 1},
      {"nearest rank of 100", oneToHundredMs, 50500, 99000, 1000, 100000, 49},
      {"a single period", {7321}, 7321, 7321, 7321, 7321, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TimingFigures f = ComputeTimingFigures(timed(c.periods));
    EXPECT_EQ(f.samples, static_cast<std::int64_t>(c.periods.size()) + 1);
    EXPECT_EQ(f.periods, static_cast<std::int64_t>(c.periods.size()));
    EXPECT_EQ(f.recent, f.periods);
    EXPECT_EQ(f.intervalMs, 10);
    EXPECT_EQ(f.medianUs, c.median);
    EXPECT_EQ(f.p99Us, c.p99);
    EXPECT_EQ(f.minUs, c.min);
    EXPECT_EQ(f.maxUs, c.max);
    EXPECT_EQ(f.late, c.late);
    // Each recent period must land in exactly one bin, with none lost at the edges.
    EXPECT_EQ(std::accumulate(f.bins.begin(), f.bins.end(), std::int64_t{0}), f.recent);
    ASSERT_FALSE(f.bins.empty());
    EXPECT_GT(f.bins.back(), 0);  // the longest period falls in the last bin
    EXPECT_EQ(f.binStartUs, c.min);
    // The upper end of the bins is exclusive, so it has to lie strictly beyond the longest period.
    EXPECT_GT(f.binStartUs + static_cast<std::int64_t>(f.bins.size()) * f.binWidthUs, c.max);
  }
}

// One sample has a time but no period, and a collection never started has neither; both must give
// figures without dividing by zero or reading an empty list.
TEST(TimingFigures, NoPeriodsBeforeTheSecondSample) {
  const TimingFigures f = ComputeTimingFigures(timed({}));
  EXPECT_EQ(f.samples, 1);
  EXPECT_EQ(f.recent, 0);
  EXPECT_TRUE(f.bins.empty());
  EXPECT_EQ(ComputeTimingFigures(CollectionTiming{}).samples, 0);
}

// An hour-long collection keeps only the last periods: the early slow ones leave the
// median and the late count, but stay in the running minimum and maximum.
TEST(TimingFigures, OnlyTheLastPeriodsAreKeptForTheMedian) {
  // Five slow periods come first, followed by exactly as many as are kept, so the slow ones are
  // just pushed out.
  std::vector<std::int64_t> periods(5, 50000);
  periods.insert(periods.end(), CollectionTiming::kRecentPeriods, 10000);
  // Index 7 lies behind the five slow periods, so this one is kept. At 500 us over the median it
  // is not late, but it gives the histogram a second value.
  periods[7] = 10500;
  const CollectionTiming t = timed(periods);
  EXPECT_EQ(t.RecentPeriodsUs.size(), CollectionTiming::kRecentPeriods);
  const TimingFigures f = ComputeTimingFigures(t);
  EXPECT_EQ(f.periods, static_cast<std::int64_t>(periods.size()));
  EXPECT_EQ(f.recent, static_cast<std::int64_t>(CollectionTiming::kRecentPeriods));
  EXPECT_EQ(f.medianUs, 10000);
  EXPECT_EQ(f.late, 0);
  EXPECT_EQ(f.minUs, 10000);
  // The maximum covers the whole run while the bins cover only the kept periods: the last bin
  // holds the 10500, and the 50000 lies outside them.
  EXPECT_EQ(f.maxUs, 50000);
  EXPECT_EQ(f.bins.front(), static_cast<std::int64_t>(CollectionTiming::kRecentPeriods) - 1);
  EXPECT_EQ(f.bins.back(), 1);
}

TEST(TimingFigures, HistogramKeepsToItsBinCount) {
  std::vector<std::int64_t> periods;
  // 37 and 3001 share no factor, so the 1000 periods all differ and spread over 9000 to 12000 in
  // mixed order.
  for (int i = 0; i < 1000; ++i) periods.push_back(9000 + (i * 37) % 3001);
  const TimingFigures f = ComputeTimingFigures(timed(periods), 20);
  EXPECT_LE(f.bins.size(), 20u);
  EXPECT_EQ(std::accumulate(f.bins.begin(), f.bins.end(), std::int64_t{0}), 1000);
}

TEST(SampleTiming, StampsCountFromTheStart) {
  CollectionTiming t;
  StartTiming(t, 5000000, 8);
  // The first stamp is 250 and not 0, since times count from StartTiming and not from the first
  // sample.
  NoteSample(t, 0, 5000250, 17, SampleUnit::Lux, SampleStatus::Ok);
  NoteSample(t, 1, 5008500, 18, SampleUnit::Lux, SampleStatus::Fail);
  EXPECT_EQ(t.SampleTimeUs[0], 250);
  EXPECT_EQ(t.SampleTimeUs[1], 8500);
  // A failed sample still keeps its raw value and its slot; only its status sets it apart.
  EXPECT_EQ(t.SampleRaw[1], 18);
  EXPECT_EQ(KeptSamples(t), 2);
  EXPECT_EQ(t.SampleStatuses[0], SampleStatus::Ok);
  EXPECT_EQ(t.SampleStatuses[1], SampleStatus::Fail);
  EXPECT_EQ(ComputeTimingFigures(t).failed, 1);
  // A new collection forgets the old one, its failures too.
  StartTiming(t, 0, 8);
  EXPECT_EQ(KeptSamples(t), 0);
  EXPECT_EQ(ComputeTimingFigures(t).periods, 0);
  EXPECT_EQ(ComputeTimingFigures(t).failed, 0);
  // Slot 1 held a failure before the restart, so the statuses must be cleared along with the
  // counters.
  EXPECT_EQ(t.SampleStatuses[1], SampleStatus::Ok);
}

// Failures are counted over every sample taken, and by slot over the kept ones: the
// samples overwritten in the last slot count in the run's total, only the newest in
// its slot.
TEST(SampleTiming, FailedSamplesOfTheRunAndOfARange) {
  CollectionTiming t;
  StartTiming(t, 0, 8);
  // Every third sample fails, beginning with 0. Sample 1014 also fails, so the reused last slot
  // ends up as a failure.
  const auto status = [](std::size_t k) { return k % 3 == 0 ? SampleStatus::Fail : SampleStatus::Ok; };
  for (std::size_t k = 0; k < 1015; ++k) NoteSample(t, std::min<std::size_t>(k, 1010), static_cast<std::int64_t>(k) * 8000, 1, SampleUnit::Counts, status(k));
  EXPECT_EQ(KeptSamples(t), 1011);
  EXPECT_EQ(t.SamplesFailed, 339);  // 0, 3, ..., 1014
  EXPECT_EQ(ComputeTimingFigures(t).failed, 339);
  // Ranges are clipped to the kept slots: from -5 a count of 6 reaches only slot 0, and from 1005
  // a count of 100 ends at 1010 and finds 1005, 1008 and the last slot. A negative count gives 0.
  const struct {
    int first, count, failed;
  } ranges[] = {
      {0, 0, 0},   {0, 1, 1},    {1, 2, 0},       {11, 9, 3},  {0, 1011, 337 + 1},  // slot 1010 holds sample 1014
      {1005, 100, 3}, {-5, 6, 1}, {1011, 5, 0}, {20, -3, 0},
  };
  for (const auto& r : ranges) EXPECT_EQ(FailedSamplesIn(t, r.first, r.count), r.failed) << r.first << "+" << r.count;
}

// What the kept slots hold: every sample while they last, the last slot overwritten by
// each later one only past the buffer's size.
TEST(SampleTiming, KeptSamplesSaysWhetherTheLastSlotWasOverwritten) {
  const struct {
    int taken;
    const char* text;
  } cases[] = {
      {1, "the 1 sample"},
      {2, "all 2 samples"},
      {1010, "all 1010 samples"},
      {1011, "all 1011 samples"},  // exactly the buffer's size
      {1012, "the first 1010 and the latest of 1012 samples"},
      {5000, "the first 1010 and the latest of 5000 samples"},
  };
  for (const auto& c : cases) {
    CollectionTiming t;
    StartTiming(t, 0, 8);
    for (int k = 0; k < c.taken; ++k)
      NoteSample(t, std::min<std::size_t>(static_cast<std::size_t>(k), 1010), k * 8000LL, 1, SampleUnit::Counts,
                 SampleStatus::Ok);
    EXPECT_EQ(KeptSamplesText(t).toStdString(), c.text);
    EXPECT_EQ(KeptSamples(t), std::min(c.taken, 1011));
  }
}

// These words also stand in the status column of the sample log's lines, so changing them changes
// that file's format.
TEST(SampleTiming, StatusNames) {
  EXPECT_EQ(SampleStatusName(SampleStatus::Ok), QStringLiteral("ok"));
  EXPECT_EQ(SampleStatusName(SampleStatus::Fail), QStringLiteral("fail"));
}

// Whole-number division turns -1 / 1000 into 0 and loses the sign, so "-0.001" checks that the
// minus is carried separately. The decimals are padded to three digits, as in "-12.050".
TEST(SampleTiming, MillisecondsWithThreeDecimals) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "0.000"}, {1, "0.001"}, {999, "0.999"}, {12345, "12.345"}, {1000000, "1000.000"}, {-1, "-0.001"}, {-12050, "-12.050"},
  };
  for (const auto& [us, text] : cases) EXPECT_EQ(MillisecondsText(us), QString::fromLatin1(text)) << us;
}

TEST(SampleTiming, UnitNames) {
  EXPECT_EQ(SampleUnitName(SampleUnit::Counts), QStringLiteral("counts"));
  EXPECT_EQ(SampleUnitName(SampleUnit::Lux), QStringLiteral("lux"));
  EXPECT_EQ(SampleUnitName(SampleUnit::ProxIr), QStringLiteral("Prox-IR"));
}

}  // namespace
}  // namespace corvane::test
