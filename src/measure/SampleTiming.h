#pragma once
// The collection's time: each sample's time stamp and raw count beside Samples, the
// periods between passes, the figures the timing report shows, and the samples as
// CSV lines.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/Program.h"
#include "core/TextFileWriter.h"
#include "measure/SampleStatus.h"

namespace corvane {

// The steady clock in microseconds (0 without a clock).
std::int64_t SteadyUs(const Program& p);

// A new collection: no samples, no periods, time counted from `nowUs`.
void StartTiming(CollectionTiming& t, std::int64_t nowUs, std::int32_t intervalMs);

// A sample kept in `slot`, taken at `nowUs`: its stamp, raw count, unit and status, and
// the period since the previous sample.
// `utcMs` is the wall clock at `nowUs`.
void NoteSample(CollectionTiming& t, std::size_t slot, std::int64_t nowUs, double raw, SampleUnit unit,
                SampleStatus status, std::int64_t utcMs = 0);

// How many slots from 0 hold samples of the collection (the last slot is the newest
// once the buffer is full).
int KeptSamples(const CollectionTiming& t);

// What the kept slots hold of the collection: "all N samples", or, once the last slot
// has been overwritten, "the first 1010 and the latest of N samples".
QString KeptSamplesText(const CollectionTiming& t);

// Failed samples among the `count` kept slots from `first` on.
int FailedSamplesIn(const CollectionTiming& t, int first, int count);

struct TimingFigures {
  std::int64_t samples = 0;      // samples taken
  std::int64_t failed = 0;       // of those, the ones whose read failed
  std::int32_t intervalMs = 0;   // the interval asked for
  std::int64_t periods = 0;      // periods over the whole collection
  std::int64_t recent = 0;       // periods the median, percentile and late count are of
  std::int64_t medianUs = 0;
  std::int64_t p99Us = 0;
  std::int64_t minUs = 0;        // over the whole collection
  std::int64_t maxUs = 0;
  std::int64_t late = 0;         // recent periods more than 1 ms over the median
  // Histogram of the recent periods: bins[k] counts periods in
  // [binStartUs + k * binWidthUs, binStartUs + (k + 1) * binWidthUs).
  std::int64_t binStartUs = 0;
  std::int64_t binWidthUs = 1;
  std::vector<std::int64_t> bins;
};

// The figures of the timing so far; `maxBins` bounds the histogram.
TimingFigures ComputeTimingFigures(const CollectionTiming& t, int maxBins = 20);

// The unit's name in the CSV: "counts", "lux" or "Prox-IR".
QString SampleUnitName(SampleUnit unit);

// The kept samples as CSV lines, the header first: index, time in ms (three decimals),
// raw count, value, unit, status.
QStringList SampleCsvLines(const MeasureState& m);

// Writes SampleCsvLines to `path` through the program's file writer (CR LF lines).
TextWriteResult WriteSamplesCsv(const QString& path, const MeasureState& m);

}  // namespace corvane
