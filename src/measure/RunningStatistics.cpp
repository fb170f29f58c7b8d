#include "measure/RunningStatistics.h"

#include <algorithm>
#include <cmath>

#include "measure/SampleTiming.h"

namespace corvane {

void AddTo(RunningMoments& m, double x) {
  ++m.count;
  if (m.count == 1) {
    m.mean = m.min = m.max = x;
    m.m2 = 0;
    return;
  }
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

}  // namespace corvane
