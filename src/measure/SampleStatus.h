#pragma once
// What a sample is: one status from one rule for every sample of a collection, in every
// output we write (sample log, samples CSV, standard output rows, the statistics). Only
// `ok` samples are readings; the statistics count the others by name.
#include <QString>
#include <cstdint>
#include <optional>

#include "core/Program.h"

namespace corvane {

// Samples 0 to 10 of a run: the measurement block leaves them out, and the first of them
// is read before the chip's first conversion has ended.
inline constexpr std::int64_t kWarmUpSamples = 11;

// A count at the converter's full scale is over range (the proximity and IR lamps and
// the samples judge it alike). At 4 bits AdcFullScale is 16, which no count reaches.
bool IsOverRange(std::int32_t count, std::int32_t adcFullScale);

// One conversion at a resolution of `bits` (16, 12, 8, 4), in microseconds; 0 for any
// other value.
std::int64_t ConversionTimeUs(int bits);

// What the rule looks at for one sample.
struct SampleFacts {
  bool failed = false;     // a read or transfer of the sample failed
  bool resumed = false;    // the first sample after the board came back
  std::int64_t index = 0;  // in its run, from 0
  bool overRange = false;  // a count at full scale
  // Since the operation, range or resolution changed during the run (us); negative when
  // they have not.
  std::int64_t sinceChangeUs = -1;
  int bits = 16;  // the resolution in force
};

// The first that applies: fail, resumed, warm-up, over-range, settling, ok.
SampleStatus StatusOf(const SampleFacts& facts);

// The status as every output names it: ok, fail, warm-up, settling, over-range, resumed;
// and the name back (nothing for any other text).
QString SampleStatusName(SampleStatus status);
std::optional<SampleStatus> SampleStatusNamed(const QString& name);

// The next sample taken, in this run or the next one started, is `resumed`: for whoever
// brings a lost board back.
void MarkNextSampleResumed(MeasureState& m);

// The status of a sample a collection has just taken at `takenUs` under `settings`, as
// the rule gives it; notes a change of operation, range or resolution for the samples
// after it. Call once per sample, before NoteSample.
SampleStatus JudgeSample(MeasureState& m, const SampleSettings& settings, std::int64_t takenUs,
                         std::int64_t settingsWrittenUs, bool failed, bool overRange);

}  // namespace corvane
