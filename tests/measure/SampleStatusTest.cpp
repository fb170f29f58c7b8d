// One status per sample from one rule: each status at its edges, the order in which
// they apply, the over-range test the lamps share, the statistics of the readings with
// the other statuses counted, and segments of constant settings.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "measure/RunningStatistics.h"
#include "measure/SampleStatus.h"
#include "measure/SampleTiming.h"

namespace corvane::test {
namespace {

SampleFacts Reading(int bits = 12) {
  SampleFacts f;
  f.index = 100;
  f.bits = bits;
  return f;
}

TEST(SampleStatus, EachStatusAtItsEdges) {
  struct Case {
    const char* name;
    SampleFacts facts;
    SampleStatus status;
  };
  std::vector<Case> cases = {
      {"a reading", Reading(), SampleStatus::Ok},
      {"sample 10 is the last of the warm-up", [] { auto f = Reading(); f.index = 10; return f; }(), SampleStatus::WarmUp},
      {"sample 11 is the first reading", [] { auto f = Reading(); f.index = 11; return f; }(), SampleStatus::Ok},
      {"sample 0", [] { auto f = Reading(); f.index = 0; return f; }(), SampleStatus::WarmUp},
      {"a failed read", [] { auto f = Reading(); f.failed = true; return f; }(), SampleStatus::Fail},
      {"the first after the board came back", [] { auto f = Reading(); f.resumed = true; return f; }(), SampleStatus::Resumed},
      {"a count at full scale", [] { auto f = Reading(); f.overRange = true; return f; }(), SampleStatus::OverRange},
      {"a change at the sample itself", [] { auto f = Reading(); f.sinceChangeUs = 0; return f; }(), SampleStatus::Settling},
      {"an unknown resolution never settles", [] { auto f = Reading(5); f.sinceChangeUs = 0; return f; }(), SampleStatus::Ok},
  };
  // One conversion time after a change at each resolution: 1 us before it the sample
  // is settling, at it a reading.
  const struct {
    int bits;
    std::int64_t conversionUs;
  } resolutions[] = {{16, 90000}, {12, 5630}, {8, 352}, {4, 22}};
  for (const auto& r : resolutions) {
    EXPECT_EQ(ConversionTimeUs(r.bits), r.conversionUs) << r.bits;
    auto before = Reading(r.bits);
    before.sinceChangeUs = r.conversionUs - 1;
    auto after = Reading(r.bits);
    after.sinceChangeUs = r.conversionUs;
    cases.push_back({"just inside one conversion time", before, SampleStatus::Settling});
    cases.push_back({"one conversion time after the change", after, SampleStatus::Ok});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(c.facts.bits);
    EXPECT_EQ(StatusOf(c.facts), c.status);
  }
}

// The first that applies: fail, resumed, warm-up, over-range, settling, ok.
TEST(SampleStatus, TheFirstThatAppliesWins) {
  SampleFacts f = Reading();
  f.failed = f.resumed = f.overRange = true;
  f.index = 3;
  f.sinceChangeUs = 0;
  const SampleStatus order[] = {SampleStatus::Fail, SampleStatus::Resumed, SampleStatus::WarmUp, SampleStatus::OverRange,
                                SampleStatus::Settling, SampleStatus::Ok};
  for (const SampleStatus expected : order) {
    SCOPED_TRACE(SampleStatusName(expected).toStdString());
    EXPECT_EQ(StatusOf(f), expected);
    if (f.failed) f.failed = false;
    else if (f.resumed) f.resumed = false;
    else if (f.index < kWarmUpSamples) f.index = kWarmUpSamples;
    else if (f.overRange) f.overRange = false;
    else f.sinceChangeUs = -1;
  }
}

// Full scale − 1 and full scale at each resolution; at 4 bits AdcFullScale is 16, which
// no 4-bit count reaches.
TEST(SampleStatus, OverRangeIsTheCountAtFullScale) {
  for (const std::int32_t fullScale : {65535, 4095, 255}) {
    EXPECT_FALSE(IsOverRange(fullScale - 1, fullScale)) << fullScale;
    EXPECT_TRUE(IsOverRange(fullScale, fullScale)) << fullScale;
  }
  for (std::int32_t count = 0; count <= 15; ++count) EXPECT_FALSE(IsOverRange(count, 16)) << count;
  EXPECT_FALSE(IsOverRange(-1, 4095));
}

TEST(SampleStatus, NamesBothWays) {
  const char* const names[] = {"ok", "fail", "warm-up", "settling", "over-range", "resumed"};
  for (std::size_t i = 0; i < kSampleStatuses; ++i) {
    const auto status = static_cast<SampleStatus>(i);
    EXPECT_EQ(SampleStatusName(status), QLatin1String(names[i]));
    EXPECT_EQ(SampleStatusNamed(QLatin1String(names[i])), status);
  }
  EXPECT_FALSE(SampleStatusNamed(QStringLiteral("OK")).has_value());
  EXPECT_FALSE(SampleStatusNamed(QString()).has_value());
}

// The collection's judgement over time: a change of range dated by its register write,
// settling for one conversion time of the new resolution, an interval change that is a
// new segment but no settling, `resumed` taken by one sample only, also across a start.
TEST(SampleStatus, JudgedOverARun) {
  MeasureState m;
  StartTiming(m.timing, 1'000'000, 8);
  const SampleSettings als{5, 1000, 16, 8};
  const SampleSettings wider{5, 4000, 16, 8};
  const SampleSettings slower{5, 4000, 16, 50};
  std::int64_t now = 1'000'000;
  std::int64_t written = -1;
  std::vector<SampleStatus> seen;
  const auto take = [&](const SampleSettings& s, std::int64_t stepUs) {
    now += stepUs;
    const SampleStatus status = JudgeSample(m, s, now, written, false, false);
    NoteSample(m.timing, std::min<std::size_t>(static_cast<std::size_t>(m.timing.SamplesTaken), 1010), now, 1, SampleUnit::Lux,
               status);
    seen.push_back(status);
  };
  for (int i = 0; i < 12; ++i) take(als, 20000);
  EXPECT_EQ(seen[10], SampleStatus::WarmUp);
  EXPECT_EQ(seen[11], SampleStatus::Ok);
  written = now + 5000;  // the range written 5 ms after sample 11
  take(wider, 20000);   // 15 ms after the write
  take(wider, 74999);   // 89.999 ms after it
  take(wider, 1);       // 90 ms: one 16-bit conversion
  EXPECT_EQ(seen[12], SampleStatus::Settling);
  EXPECT_EQ(seen[13], SampleStatus::Settling);
  EXPECT_EQ(seen[14], SampleStatus::Ok);
  take(slower, 1);  // only the interval changed
  EXPECT_EQ(seen[15], SampleStatus::Ok);

  MarkNextSampleResumed(m);
  take(slower, 50000);
  take(slower, 50000);
  EXPECT_EQ(seen[16], SampleStatus::Resumed);
  EXPECT_EQ(seen[17], SampleStatus::Ok);
  MarkNextSampleResumed(m);
  StartTiming(m.timing, now, 8);
  take(slower, 50000);
  take(slower, 50000);
  EXPECT_EQ(seen[18], SampleStatus::Resumed) << "the mark waits for the next run";
  EXPECT_EQ(seen[19], SampleStatus::WarmUp);
}

// A fixture with every status in two segments: the statistics are those of a direct
// computation over the readings alone, and the others are counted by name.
TEST(SampleStatus, StatisticsOfReadingsOnlyAgainstADirectComputation) {
  struct Row {
    SampleStatus status;
    double raw;
    int segment;
  };
  const SampleSettings settings[] = {{5, 1000, 12, 25}, {5, 16000, 12, 25}};
  std::vector<Row> rows;
  for (int i = 0; i < 11; ++i) rows.push_back({SampleStatus::WarmUp, i == 0 ? 0.0 : 2048.0, 0});
  for (const double raw : {2040.0, 2051.0, 2047.0, 2060.0}) rows.push_back({SampleStatus::Ok, raw, 0});
  rows.push_back({SampleStatus::Fail, 0, 0});
  rows.push_back({SampleStatus::OverRange, 4095, 0});
  rows.push_back({SampleStatus::Resumed, 1999, 0});
  rows.push_back({SampleStatus::Ok, 2039, 0});
  rows.push_back({SampleStatus::Settling, 900, 1});
  for (const double raw : {128.0, 131.0, 127.0}) rows.push_back({SampleStatus::Ok, raw, 1});
  rows.push_back({SampleStatus::OverRange, 4095, 1});

  MeasureState m;
  StartTiming(m.timing, 0, 25);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const double value = r.raw * settings[r.segment].range / 4096.0;
    m.Samples[i] = value;
    NoteSample(m.timing, i, 25000 * static_cast<std::int64_t>(i), r.raw, SampleUnit::Lux, r.status);
    AddSampleToRun(m.timing, static_cast<std::int64_t>(i), settings[r.segment], SampleUnit::Lux, r.raw, value, r.status);
  }

  // The direct computation: the readings of a segment (or of all), two-pass.
  const auto direct = [&](int segment, bool rawCount) {
    std::vector<double> xs;
    for (const Row& r : rows)
      if (r.status == SampleStatus::Ok && (segment < 0 || r.segment == segment))
        xs.push_back(rawCount ? r.raw : r.raw * settings[r.segment].range / 4096.0);
    double mean = 0;
    for (const double x : xs) mean += x / static_cast<double>(xs.size());
    double ss = 0;
    for (const double x : xs) ss += (x - mean) * (x - mean);
    RunningMoments d;
    d.count = static_cast<std::int64_t>(xs.size());
    d.mean = mean;
    d.m2 = ss;
    d.min = *std::min_element(xs.begin(), xs.end());
    d.max = *std::max_element(xs.begin(), xs.end());
    return d;
  };
  const auto expectMoments = [](const RunningMoments& got, const RunningMoments& want) {
    EXPECT_EQ(got.count, want.count);
    EXPECT_NEAR(got.mean, want.mean, 1e-9 * std::max(1.0, std::fabs(want.mean)));
    EXPECT_NEAR(StandardDeviation(got), StandardDeviation(want), 1e-9 * std::max(1.0, StandardDeviation(want)));
    EXPECT_EQ(got.min, want.min);
    EXPECT_EQ(got.max, want.max);
  };

  const SampleStatistics run = RunStatistics(m.timing);
  EXPECT_EQ(run.count, static_cast<std::int64_t>(rows.size()));
  EXPECT_EQ(run.readings(), 8);
  EXPECT_EQ(run.failed, 1);
  expectMoments(run.raw, direct(-1, true));
  expectMoments(run.value, direct(-1, false));
  EXPECT_EQ(NotReadingsText(run.statuses), QStringLiteral("2 over-range, 11 warm-up, 1 settling, 1 resumed, 1 failed"));

  ASSERT_EQ(m.timing.Segments.size(), 2u);
  EXPECT_EQ(m.timing.Segments[0].firstIndex, 0);
  EXPECT_EQ(m.timing.Segments[1].firstIndex, 19);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const SampleStatistics s = SegmentStatistics(m.timing.Segments[static_cast<std::size_t>(k)]);
    expectMoments(s.raw, direct(k, true));
    expectMoments(s.value, direct(k, false));
  }
  EXPECT_EQ(NotReadingsText(SegmentStatistics(m.timing.Segments[1]).statuses),
            QStringLiteral("1 over-range, 0 warm-up, 1 settling, 0 resumed, 0 failed"));
  EXPECT_EQ(NotReadingsBrief(SegmentStatistics(m.timing.Segments[1]).statuses), QStringLiteral("1 over-range, 1 settling"));
  StatusCounts onlyReadings{};
  onlyReadings[static_cast<std::size_t>(SampleStatus::Ok)] = 10;
  EXPECT_EQ(NotReadingsBrief(onlyReadings), QStringLiteral("none"));
  // Every sample is kept here: the history's figures are the run's.
  const SampleStatistics kept = KeptStatistics(m);
  EXPECT_EQ(kept.statuses, run.statuses);
  expectMoments(kept.value, direct(-1, false));

  // The summary: a row per segment, then the whole run.
  const QStringList lines = RunSummaryLines(m.timing);
  ASSERT_EQ(lines.size(), 3 * 3) << lines.join('\n').toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("Segment 1 (als, 1000 lux, 12 bits, 25 ms; from sample 0):"));
  EXPECT_EQ(lines[3], QStringLiteral("Segment 2 (als, 16000 lux, 12 bits, 25 ms; from sample 19):"));
  EXPECT_EQ(lines[6], QStringLiteral("Whole run (2 segments):"));
  EXPECT_TRUE(lines[7].startsWith(QStringLiteral("  Statistics of 24 samples: 8 readings (2 over-range, 11 warm-up, "
                                                 "1 settling, 1 resumed, 1 failed); value (lux): mean ")))
      << lines[7].toStdString();
}

// No reading at all: said as such, with the count of what the samples were.
TEST(SampleStatus, NoReadingsIsSaidWithTheOtherCounts) {
  MeasureState m;
  StartTiming(m.timing, 0, 25);
  for (int i = 0; i < 20; ++i) {
    const SampleStatus status = i < 11 ? SampleStatus::WarmUp : SampleStatus::OverRange;
    NoteSample(m.timing, static_cast<std::size_t>(i), 25000LL * i, 4095, SampleUnit::Lux, status);
    AddSampleToRun(m.timing, i, {5, 4000, 12, 25}, SampleUnit::Lux, 4095, 3999.0234375, status);
  }
  EXPECT_EQ(RunSummaryLines(m.timing),
            (QStringList{QStringLiteral("Statistics of 20 samples: 0 readings (9 over-range, 11 warm-up, 0 settling, 0 resumed, "
                                        "0 failed); value (lux): no readings."),
                         QStringLiteral("Raw count: no readings.")}));
}

}  // namespace
}  // namespace corvane::test
