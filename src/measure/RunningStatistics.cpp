/*
 * Gathers mean, spread and extremes of the good samples and renders them as text or JSON.
 * AddSampleToRun feeds the run's moments sample by sample, while KeptStatistics rebuilds its own
 * from the stored slots through the same AddTo. Both paths end in a SampleStatistics, which the
 * two formatters take.
 */
#include "measure/RunningStatistics.h"

#include <algorithm>
#include <cmath>

#include "core/TextRules.h"
#include "measure/SampleTiming.h"

namespace corvane {

void AddTo(RunningMoments& m, double x) {
  ++m.count;
  // The first value seeds the extremes, so a starting zero cannot pass for a minimum or maximum.
  if (m.count == 1) {
    m.mean = m.min = m.max = x;
    m.m2 = 0;
    return;
  }
  // The delta uses the old mean and the m2 step multiplies it by the distance to the new one, so
  // the order matters. For 2 then 4, delta is 2, the mean becomes 3 and m2 becomes 2, a deviation
  // of about 1.414.
  const double delta = x - m.mean;
  m.mean += delta / static_cast<double>(m.count);
  m.m2 += delta * (x - m.mean);
  m.min = std::min(m.min, x);
  m.max = std::max(m.max, x);
}

double StandardDeviation(const RunningMoments& m) {
  return m.count < 2 ? 0.0 : std::sqrt(std::max(0.0, m.m2) / static_cast<double>(m.count - 1));
}

double PeakToPeak(const RunningMoments& m) { return m.count == 0 ? 0.0 : m.max - m.min; }

// SamplesTaken and SamplesFailed are left alone here; RunStatistics reads them as they stand.
void AddSampleToRun(CollectionTiming& t, double raw, double value, SampleStatus status) {
  if (status == SampleStatus::Fail) return;
  AddTo(t.RunValues, value);
  AddTo(t.RunRaw, raw);
}

SampleStatistics RunStatistics(const CollectionTiming& t) {
  return {t.SamplesTaken, t.SamplesFailed, t.RunValues, t.RunRaw};
}

SampleStatistics KeptStatistics(const MeasureState& m) {
  const CollectionTiming& t = m.timing;
  SampleStatistics s;
  const int kept = KeptSamples(t);
  // Failed slots stay in this count, so the moments' own count is this minus failed.
  s.count = kept;
  for (int i = 0; i < kept; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (t.SampleStatuses[k] == SampleStatus::Fail) {
      ++s.failed;
      continue;
    }
    AddTo(s.value, m.Samples[k]);
    AddTo(s.raw, t.SampleRaw[k]);
  }
  return s;
}

namespace {

QString Fixed3(double v) { return QString::number(v, 'f', 3); }

QString MomentsText(const RunningMoments& m) {
  if (m.count == 0) return QStringLiteral("no good samples");
  return QStringLiteral("mean %1, standard deviation %2, minimum %3, maximum %4, peak-to-peak %5")
      .arg(Fixed3(m.mean), Fixed3(StandardDeviation(m)), PlainText(m.min), PlainText(m.max), PlainText(PeakToPeak(m)));
}

QString MomentsJson(const RunningMoments& m) {
  // With no good sample the other keys are absent, so a reader must check count first.
  if (m.count == 0) return QStringLiteral("{\"count\":0}");
  return QStringLiteral("{\"count\":%1,\"mean\":%2,\"sd\":%3,\"min\":%4,\"max\":%5,\"peak_to_peak\":%6}")
      .arg(QString::number(m.count), PlainText(m.mean), PlainText(StandardDeviation(m)), PlainText(m.min),
           PlainText(m.max), PlainText(PeakToPeak(m)));
}

}  // namespace

QStringList StatisticsLines(const SampleStatistics& s, const QString& unit) {
  return {QStringLiteral("Statistics of %1 samples (%2 failed reads kept out): value (%3): %4.")
              .arg(s.count)
              .arg(s.failed)
              .arg(unit, MomentsText(s.value)),
          QStringLiteral("Raw count: %1.").arg(MomentsText(s.raw))};
}

QString StatisticsJson(const SampleStatistics& s, const QString& unit) {
  return QStringLiteral("{\"statistics\":{\"samples\":%1,\"failed_reads\":%2,\"unit\":\"%3\",\"value\":%4,\"raw_count\":%5}}")
      .arg(QString::number(s.count), QString::number(s.failed), unit, MomentsJson(s.value), MomentsJson(s.raw));
}

}  // namespace corvane
