/*
 * Keeps the time record of a collection and turns it into figures and CSV lines. StartTiming
 * empties the shared CollectionTiming, then NoteSample adds one sample at a time, writing its slot
 * and updating the totals and the ring of recent periods. The figures and the CSV only read that
 * state. Totals cover the whole run, while the median, percentile and histogram cover the periods
 * still in the ring.
 */
#include "measure/SampleTiming.h"

#include <algorithm>

#include "core/TextRules.h"
#include "core/Clock.h"
#include "measure/SampleLog.h"
#include "measure/SampleStatus.h"

namespace corvane {

std::int64_t SteadyUs(const Program& p) { return p.env.clock ? p.env.clock->nowUs() : 0; }

// Chip and Serial keep their values, and so does the mark for a resumed sample, which lies in
// MeasureState and so carries over into the new run.
void StartTiming(CollectionTiming& t, std::int64_t nowUs, std::int32_t intervalMs) {
  t.SampleTimeUs.fill(0);
  t.SampleRaw.fill(0);
  t.SampleUnits.fill(SampleUnit::Counts);
  t.SampleStatuses.fill(SampleStatus::Ok);
  t.SampleUtcMs.fill(0);
  t.SamplesTaken = 0;
  t.SamplesFailed = 0;
  t.RunValues = {};
  t.RunRaw = {};
  t.RunStatuses = {};
  t.Segments.clear();
  t.LastSettings = {};
  t.SettingsChangedUs = -1;
  t.RestartedByRescale = false;
  t.StartUs = nowUs;
  t.IntervalMs = intervalMs;
  t.LastStampUs = 0;
  t.PeriodCount = 0;
  t.MinPeriodUs = 0;
  t.MaxPeriodUs = 0;
  t.RecentPeriodsUs.assign(CollectionTiming::kRecentPeriods, 0);
}

void NoteSample(CollectionTiming& t, std::size_t slot, std::int64_t nowUs, double raw, SampleUnit unit,
                SampleStatus status, std::int64_t utcMs) {
  const std::int64_t stamp = nowUs - t.StartUs;
  // A slot past the end stores nothing, yet the sample still counts in the totals and periods.
  if (slot < t.SampleTimeUs.size()) {
    t.SampleTimeUs[slot] = stamp;
    t.SampleRaw[slot] = raw;
    t.SampleUnits[slot] = unit;
    t.SampleStatuses[slot] = status;
    t.SampleUtcMs[slot] = utcMs;
  }
  if (status == SampleStatus::Fail) ++t.SamplesFailed;
  // The first sample has no predecessor, so N samples give N - 1 periods.
  if (t.SamplesTaken > 0) {
    const std::int64_t period = stamp - t.LastStampUs;
    // MinPeriodUs starts at 0, which no later period would undercut, so the first period replaces
    // it outright.
    if (t.PeriodCount == 0 || period < t.MinPeriodUs) t.MinPeriodUs = period;
    if (t.PeriodCount == 0 || period > t.MaxPeriodUs) t.MaxPeriodUs = period;
    if (t.RecentPeriodsUs.size() != CollectionTiming::kRecentPeriods)
      t.RecentPeriodsUs.assign(CollectionTiming::kRecentPeriods, 0);
    // PeriodCount still holds the number of earlier periods here, so once the ring is full it
    // points at the oldest entry; the increment must follow.
    t.RecentPeriodsUs[static_cast<std::size_t>(t.PeriodCount) % CollectionTiming::kRecentPeriods] = period;
    ++t.PeriodCount;
  }
  t.LastStampUs = stamp;
  // Raised last, since the test above and JudgeSample take it as the index of the current sample.
  ++t.SamplesTaken;
}

int KeptSamples(const CollectionTiming& t) {
  return static_cast<int>(std::min<std::int64_t>(t.SamplesTaken, static_cast<std::int64_t>(t.SampleTimeUs.size())));
}

QString KeptSamplesText(const CollectionTiming& t) {
  const auto room = static_cast<std::int64_t>(t.SampleTimeUs.size());
  if (t.SamplesTaken <= room)
    return t.SamplesTaken == 1 ? QStringLiteral("the 1 sample") : QStringLiteral("all %1 samples").arg(t.SamplesTaken);
  return QStringLiteral("the first %1 and the latest of %2 samples").arg(room - 1).arg(t.SamplesTaken);
}

int FailedSamplesIn(const CollectionTiming& t, int first, int count) {
  const int begin = std::max(0, first);
  // A negative first shortens the window: first -2 and count 5 look at slots 0 to 2.
  const int end = std::min(KeptSamples(t), first + std::max(0, count));
  int failed = 0;
  for (int i = begin; i < end; ++i) failed += t.SampleStatuses[static_cast<std::size_t>(i)] == SampleStatus::Fail;
  return failed;
}

TimingFigures ComputeTimingFigures(const CollectionTiming& t, int maxBins) {
  TimingFigures f;
  f.samples = t.SamplesTaken;
  f.failed = t.SamplesFailed;
  f.intervalMs = t.IntervalMs;
  f.periods = t.PeriodCount;
  f.minUs = t.MinPeriodUs;
  f.maxUs = t.MaxPeriodUs;
  // Before the ring has wrapped only its first PeriodCount entries are periods, the rest being
  // filler zeros; afterwards the whole ring counts, and sorting makes its order irrelevant.
  const auto n = static_cast<std::size_t>(
      std::min<std::int64_t>(t.PeriodCount, static_cast<std::int64_t>(std::min(t.RecentPeriodsUs.size(), CollectionTiming::kRecentPeriods))));
  f.recent = static_cast<std::int64_t>(n);
  if (n == 0) return f;

  std::vector<std::int64_t> sorted(t.RecentPeriodsUs.begin(), t.RecentPeriodsUs.begin() + static_cast<std::ptrdiff_t>(n));
  std::sort(sorted.begin(), sorted.end());
  // The median of an even count is the mean of the middle two, rounded down.
  f.medianUs = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  // Nearest rank: the smallest period at least 99 % of the periods do not exceed.
  const std::size_t rank = (99 * n + 99) / 100;
  // For 10 periods the rank is 1089 / 100 = 10, the largest; for 100 it is 99, the second largest.
  f.p99Us = sorted[std::clamp<std::size_t>(rank, 1, n) - 1];
  f.late = static_cast<std::int64_t>(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), f.medianUs + 1000));

  const std::int64_t lo = sorted.front();
  // Both ends are counted, so equal periods give a span of 1 and a single bin.
  const std::int64_t span = sorted.back() - lo + 1;
  const std::int64_t bins = std::max(1, maxBins);
  f.binStartUs = lo;
  // Rounding the width up keeps the bins within the limit: a span of 45 with 20 bins gives a width
  // of 64 / 20 = 3 and then 47 / 3 = 15 bins.
  f.binWidthUs = std::max<std::int64_t>(1, (span + bins - 1) / bins);
  f.bins.assign(static_cast<std::size_t>((span + f.binWidthUs - 1) / f.binWidthUs), 0);
  for (const std::int64_t v : sorted) ++f.bins[static_cast<std::size_t>((v - lo) / f.binWidthUs)];
  return f;
}

QString SampleUnitName(SampleUnit unit) {
  switch (unit) {
    case SampleUnit::Lux:
      return QStringLiteral("lux");
    case SampleUnit::ProxIr:
      return QStringLiteral("Prox-IR");
    case SampleUnit::Counts:
      break;
  }
  return QStringLiteral("counts");
}

QStringList SampleCsvLines(const MeasureState& m) {
  const CollectionTiming& t = m.timing;
  QStringList lines;
  lines << QStringLiteral("index,time_ms,raw_count,value,unit,status,utc,chip,serial");
  const int kept = KeptSamples(t);
  const QString serial = QString::fromStdString(SerialForOutputs(t.Serial));
  for (int i = 0; i < kept; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Every field is a number, a fixed word, a time stamp or a serial number of plain
    // characters: none needs quoting.
    lines << QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
                 .arg(i)
                 .arg(MillisecondsText(t.SampleTimeUs[k]), PlainText(t.SampleRaw[k]), PlainText(m.Samples[k]),
                      SampleUnitName(t.SampleUnits[k]), SampleStatusName(t.SampleStatuses[k]), UtcText(t.SampleUtcMs[k]),
                      t.Chip, serial);
  }
  return lines;
}

TextWriteResult WriteSamplesCsv(const QString& path, const MeasureState& m) {
  const QStringList lines = SampleCsvLines(m);
  return WriteTextFile(path, false, [&](QIODevice& out) {
    // Stops at the first line that cannot be written and reports the failure to WriteTextFile.
    for (const QString& line : lines)
      if (!WriteLine(out, line)) return false;
    return true;
  });
}

}  // namespace corvane
