/*
 * Gives each sample of a collection one status and converts statuses to and from their output
 * names. JudgeSample gathers the facts from the timing state and the settings, and StatusOf picks
 * the first rule that fits. JudgeSample reads the sample count and last stamp that NoteSample
 * later advances, so it has to run first.
 */
#include "measure/SampleStatus.h"

#include <optional>

#include "chip/RegisterMap.h"

namespace corvane {

namespace {

// Indexed by the value of SampleStatus, so the order must follow the enum.
const char* const kStatusNames[kSampleStatuses] = {"ok", "fail", "warm-up", "settling", "over-range", "resumed"};

bool SameConversion(const SampleSettings& a, const SampleSettings& b) {
  return a.operation == b.operation && a.range == b.range && a.bits == b.bits;
}

}  // namespace

bool IsOverRange(std::int32_t count, std::int32_t adcFullScale) { return count == adcFullScale; }

std::int64_t ConversionTimeUs(int bits) {
  for (std::size_t i = 0; i < regmap::kResolutionBits.size(); ++i)
    if (regmap::kResolutionBits[i] == bits) return regmap::kConversionTimeUs[i];
  return 0;
}

SampleStatus StatusOf(const SampleFacts& f) {
  if (f.failed) return SampleStatus::Fail;
  if (f.resumed) return SampleStatus::Resumed;
  if (f.index < kWarmUpSamples) return SampleStatus::WarmUp;
  if (f.overRange) return SampleStatus::OverRange;
  // A sample taken exactly one conversion time after the change no longer counts as settling.
  if (f.sinceChangeUs >= 0 && f.sinceChangeUs < ConversionTimeUs(f.bits)) return SampleStatus::Settling;
  return SampleStatus::Ok;
}

QString SampleStatusName(SampleStatus status) {
  const auto i = static_cast<std::size_t>(status);
  return QString::fromLatin1(kStatusNames[i < kSampleStatuses ? i : 0]);
}

std::optional<SampleStatus> SampleStatusNamed(const QString& name) {
  for (std::size_t i = 0; i < kSampleStatuses; ++i)
    if (name == QLatin1String(kStatusNames[i])) return static_cast<SampleStatus>(i);
  return std::nullopt;
}

void MarkNextSampleResumed(MeasureState& m) { m.ResumeNextSample = true; }

SampleStatus JudgeSample(MeasureState& m, const SampleSettings& settings, std::int64_t takenUs,
                         std::int64_t settingsWrittenUs, bool failed, bool overRange) {
  // LastStampUs counts from StartUs, settingsWrittenUs does not: with StartUs 1000 and LastStampUs
  // 500, a write at 1600 dates the change, while one at 1400 is too old and takenUs is used.
  CollectionTiming& t = m.timing;
  // A change is dated by the register write that made it; a change with no write seen
  // since the previous sample is dated by this sample.
  if (t.SamplesTaken > 0 && !SameConversion(settings, t.LastSettings))
    t.SettingsChangedUs = settingsWrittenUs > t.LastStampUs + t.StartUs ? settingsWrittenUs : takenUs;
  t.LastSettings = settings;
  SampleFacts facts;
  facts.failed = failed;
  facts.resumed = m.ResumeNextSample;
  facts.index = t.SamplesTaken;
  facts.overRange = overRange;
  facts.sinceChangeUs = t.SettingsChangedUs < 0 ? -1 : takenUs - t.SettingsChangedUs;
  facts.bits = settings.bits;
  // One sample uses the mark up, even one that failed and is reported as fail.
  m.ResumeNextSample = false;
  return StatusOf(facts);
}

}  // namespace corvane
