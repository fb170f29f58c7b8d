#pragma once
// Noise statistics of a collection: mean, standard deviation, minimum, maximum and
// peak-to-peak of the value and of the raw count of the readings (`ok` samples), with
// every other status counted by name, over the whole run, over each segment (a stretch
// of constant operation, range, resolution and interval) and over the samples the
// panel's history kept. Welford's method: one pass, flat memory however long the run,
// and no sum of squares that loses the digits of a small noise on a large offset.
#include <QStringList>
#include <vector>

#include "core/Program.h"

namespace corvane {

// Adds `x` to the moments.
void AddTo(RunningMoments& m, double x);

// The sample standard deviation (n − 1 in the denominator); 0 below two values.
double StandardDeviation(const RunningMoments& m);
double PeakToPeak(const RunningMoments& m);

// Sample `index` of the collection as the statistics take it: counted by its status in
// the run and in the segment of its settings (a new one when they changed), and added to
// the moments only when it is a reading.
void AddSampleToRun(CollectionTiming& t, std::int64_t index, const SampleSettings& settings, SampleUnit unit,
                    double raw, double value, SampleStatus status);

struct SampleStatistics {
  std::int64_t count = 0;   // samples
  std::int64_t failed = 0;  // of those, failed reads
  StatusCounts statuses{};  // of those, by status
  RunningMoments value;     // of the readings
  RunningMoments raw;
  std::int64_t readings() const { return statuses[static_cast<std::size_t>(SampleStatus::Ok)]; }
};

// Adds one sample to a set of statistics: counted by its status, added to the moments
// when it is a reading.
void AddSample(SampleStatistics& s, SampleStatus status, double raw, double value);

// Over every sample of the collection, over one segment, and over the kept slots of the
// history.
SampleStatistics RunStatistics(const CollectionTiming& t);
SampleStatistics SegmentStatistics(const SampleSegment& segment);
SampleStatistics KeptStatistics(const MeasureState& m);

// The samples that are not readings, by name: "3 over-range, 11 warm-up, 0 settling,
// 0 resumed, 0 failed".
QString NotReadingsText(const StatusCounts& statuses);
// The same with only the statuses that occur ("11 warm-up, 2 settling"); "none" when
// every sample is a reading.
QString NotReadingsBrief(const StatusCounts& statuses);

// A segment's settings as the summaries name them: "als, 1000 lux, 12 bits, 25 ms".
QString SegmentSettingsText(const SampleSettings& settings);

// One set of statistics as two lines of text (value in `unit`, raw count), and as one
// JSON object of its figures.
QStringList StatisticsLines(const SampleStatistics& s, const QString& unit);
// The run's summary: the statistics of each segment, then of the whole run when there
// is more than one, as lines of text; and as one JSON object {"statistics": {...}}.
QStringList RunSummaryLines(const CollectionTiming& t);
QString StatisticsJson(const CollectionTiming& t);
// The object inside: {"samples": …, "segments": [...]}.
QString StatisticsObjectJson(const CollectionTiming& t);

// One period of a run (`number` from 1, from `fromMs` to `toMs` after its start): one line
// of text, "Summary 2 (60 s to 120 s): Statistics of …; Raw count: …", and one JSON
// object {"summary": {"period", "from_ms", "to_ms", "samples", …}}.
QString PeriodSummaryLine(const SampleStatistics& s, const QString& unit, int number, std::int64_t fromMs, std::int64_t toMs);
QString PeriodSummaryJson(const SampleStatistics& s, const QString& unit, int number, std::int64_t fromMs, std::int64_t toMs);

}  // namespace corvane
