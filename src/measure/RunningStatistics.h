#pragma once
// Noise statistics of a collection: count, failed reads, mean, standard deviation,
// minimum, maximum and peak-to-peak of the value and of the raw count, over the whole
// run and over the samples the panel's history kept. Welford's method: one pass, flat
// memory however long the run, and no sum of squares that loses the digits of a small
// noise on a large offset.
#include <QStringList>

#include "core/Program.h"

namespace corvane {

// Adds `x` to the moments.
void AddTo(RunningMoments& m, double x);

// The sample standard deviation (n − 1 in the denominator); 0 below two values.
double StandardDeviation(const RunningMoments& m);
double PeakToPeak(const RunningMoments& m);

// A sample of the collection as the statistics take it: failed reads are counted, and
// kept out of the moments (their value is not a reading).
void AddSampleToRun(CollectionTiming& t, double raw, double value, SampleStatus status);

struct SampleStatistics {
  std::int64_t count = 0;   // samples
  std::int64_t failed = 0;  // of those, failed reads
  RunningMoments value;     // of the good ones
  RunningMoments raw;
};

// Over every sample of the collection, and over the kept slots of the history.
SampleStatistics RunStatistics(const CollectionTiming& t);
SampleStatistics KeptStatistics(const MeasureState& m);

// The run's statistics as two lines of text (value in `unit`, raw count), and as one
// JSON object {"statistics": {...}}.
QStringList StatisticsLines(const SampleStatistics& s, const QString& unit);
QString StatisticsJson(const SampleStatistics& s, const QString& unit);

}  // namespace corvane
