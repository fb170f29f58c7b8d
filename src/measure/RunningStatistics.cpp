/*
 * Accumulates count, mean, spread and extremes of sample values without storing the samples, then
 * turns them into text and JSON. The run and its current segment grow side by side as samples
 * arrive, while a free-standing set takes samples one at a time; the history's figures are instead
 * recomputed from its slots on request. All three end up as the same SampleStatistics, which the
 * line and JSON builders share. Samples that are not Ok are counted but never reach a mean or an
 * extreme.
 */
#include "measure/RunningStatistics.h"

#include <algorithm>
#include <cmath>

#include "core/TextRules.h"
#include "measure/SampleLog.h"
#include "measure/SampleStatus.h"
#include "measure/SampleTiming.h"

namespace corvane {

// Keeps `m2` as the sum of squared distances from the current mean. For 2, 4, 9 the mean goes 2,
// 3, 5 and `m2` goes 0, 2, 26, which is 9 + 1 + 16 around the final mean of 5.
void AddTo(RunningMoments& m, double x) {
  ++m.count;
  // The first value seeds the minimum and maximum; comparing it with a zero default would leave a
  // false 0 among all-positive or all-negative values.
  if (m.count == 1) {
    m.mean = m.min = m.max = x;
    m.m2 = 0;
    return;
  }
  // `delta` must be taken before the mean moves, and the second factor of `m2` after it. Using the
  // same mean for both would give a wrong sum: for the 9 above, the step is 6 * 4 = 24, not 36 or
  // 16.
  const double delta = x - m.mean;
  m.mean += delta / static_cast<double>(m.count);
  m.m2 += delta * (x - m.mean);
  m.min = std::min(m.min, x);
  m.max = std::max(m.max, x);
}

double StandardDeviation(const RunningMoments& m) {
  // The clamp keeps a sum rounded below zero from turning the root into NaN. With 2, 4, 9 the
  // result is sqrt(26 / 2), about 3.606.
  return m.count < 2 ? 0.0 : std::sqrt(std::max(0.0, m.m2) / static_cast<double>(m.count - 1));
}

double PeakToPeak(const RunningMoments& m) { return m.count == 0 ? 0.0 : m.max - m.min; }

// Leaves `SamplesTaken` alone, although RunStatistics reports it as the run's count, so the caller
// has to keep it in step with these calls.
void AddSampleToRun(CollectionTiming& t, std::int64_t index, const SampleSettings& settings, SampleUnit unit,
                    double raw, double value, SampleStatus status) {
  const auto k = static_cast<std::size_t>(status);
  ++t.RunStatuses[k];
  // Only the last segment is compared: settings that go from A to B and back to A make three
  // segments, so each one stays a contiguous stretch of the run.
  if (t.Segments.empty() || t.Segments.back().settings != settings || t.Segments.back().unit != unit) {
    SampleSegment next;
    next.settings = settings;
    next.firstIndex = index;
    next.unit = unit;
    t.Segments.push_back(next);
  }
  // Taken after the push, which may move the segments in memory.
  SampleSegment& segment = t.Segments.back();
  ++segment.samples;
  ++segment.statuses[k];
  if (status != SampleStatus::Ok) return;
  AddTo(t.RunValues, value);
  AddTo(t.RunRaw, raw);
  AddTo(segment.value, value);
  AddTo(segment.raw, raw);
}

namespace {

// The failed count is read from the status counts, so the two cannot disagree.
std::int64_t failedOf(const StatusCounts& s) { return s[static_cast<std::size_t>(SampleStatus::Fail)]; }

}  // namespace

void AddSample(SampleStatistics& s, SampleStatus status, double raw, double value) {
  ++s.count;
  ++s.statuses[static_cast<std::size_t>(status)];
  if (status == SampleStatus::Fail) ++s.failed;
  if (status != SampleStatus::Ok) return;
  AddTo(s.value, value);
  AddTo(s.raw, raw);
}

SampleStatistics RunStatistics(const CollectionTiming& t) {
  // Filled by position: count and failed have the same type, so reordering the struct's members
  // would swap them without a compile error.
  SampleStatistics s{t.SamplesTaken, failedOf(t.RunStatuses), t.RunStatuses, t.RunValues, t.RunRaw};
  return s;
}

SampleStatistics SegmentStatistics(const SampleSegment& segment) {
  return {segment.samples, failedOf(segment.statuses), segment.statuses, segment.value, segment.raw};
}

SampleStatistics KeptStatistics(const MeasureState& m) {
  const CollectionTiming& t = m.timing;
  SampleStatistics s;
  // The status, value and raw arrays are read in parallel by slot, so each must hold at least this
  // many entries. Slot order does not matter to the figures beyond rounding.
  const int kept = KeptSamples(t);
  s.count = kept;
  for (int i = 0; i < kept; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const SampleStatus status = t.SampleStatuses[k];
    ++s.statuses[static_cast<std::size_t>(status)];
    if (status != SampleStatus::Ok) continue;
    AddTo(s.value, m.Samples[k]);
    AddTo(s.raw, t.SampleRaw[k]);
  }
  s.failed = failedOf(s.statuses);
  return s;
}

QString NotReadingsText(const StatusCounts& s) {
  const auto n = [&](SampleStatus status) { return s[static_cast<std::size_t>(status)]; };
  return QStringLiteral("%1 over-range, %2 warm-up, %3 settling, %4 resumed, %5 failed")
      .arg(n(SampleStatus::OverRange))
      .arg(n(SampleStatus::WarmUp))
      .arg(n(SampleStatus::Settling))
      .arg(n(SampleStatus::Resumed))
      .arg(n(SampleStatus::Fail));
}

// Works on the finished text of NotReadingsText, so it depends on that function's ", " separator
// and count-first wording. The space in "0 " matters: "10 warm-up" is kept, "0 warm-up" is
// dropped.
QString NotReadingsBrief(const StatusCounts& s) {
  QStringList parts;
  for (const QString& part : NotReadingsText(s).split(QStringLiteral(", ")))
    if (!part.startsWith(QStringLiteral("0 "))) parts << part;
  return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

QString SegmentSettingsText(const SampleSettings& settings) {
  return QStringLiteral("%1, %2 lux, %3 bits, %4 ms")
      .arg(SampleOperationName(settings.operation))
      .arg(settings.range)
      .arg(settings.bits)
      .arg(settings.intervalMs);
}

namespace {

QString Fixed3(double v) { return QString::number(v, 'f', 3); }

// Mean and deviation are computed, so they are rounded to three decimals; the extremes are actual
// samples and go through PlainText, as in the log's rows.
QString MomentsText(const RunningMoments& m) {
  if (m.count == 0) return QStringLiteral("no readings");
  return QStringLiteral("mean %1, standard deviation %2, minimum %3, maximum %4, peak-to-peak %5")
      .arg(Fixed3(m.mean), Fixed3(StandardDeviation(m)), PlainText(m.min), PlainText(m.max), PlainText(PeakToPeak(m)));
}

QString MomentsJson(const RunningMoments& m) {
  // Without readings the other members are left out, so a reader cannot mistake their initial
  // zeros for measurements.
  if (m.count == 0) return QStringLiteral("{\"count\":0}");
  return QStringLiteral("{\"count\":%1,\"mean\":%2,\"sd\":%3,\"min\":%4,\"max\":%5,\"peak_to_peak\":%6}")
      .arg(QString::number(m.count), JsonNumber(m.mean), JsonNumber(StandardDeviation(m)), JsonNumber(m.min),
           JsonNumber(m.max), JsonNumber(PeakToPeak(m)));
}

QString StatusesJson(const StatusCounts& s) {
  QString json = QStringLiteral("{");
  // Lists every status, zeros and Ok included; the cast relies on the statuses being numbered from
  // 0 without gaps.
  for (std::size_t i = 0; i < kSampleStatuses; ++i) {
    if (i > 0) json += QLatin1Char(',');
    json += QStringLiteral("\"%1\":%2").arg(SampleStatusName(static_cast<SampleStatus>(i))).arg(s[i]);
  }
  return json + QLatin1Char('}');
}

// The figures of one set, without the braces around them.
QString FiguresJson(const SampleStatistics& s, const QString& unit) {
  return QStringLiteral("\"samples\":%1,\"readings\":%2,\"failed_reads\":%3,\"statuses\":%4,\"unit\":\"%5\","
                        "\"value\":%6,\"raw_count\":%7")
      .arg(QString::number(s.count), QString::number(s.readings()), QString::number(s.failed), StatusesJson(s.statuses),
           unit, MomentsJson(s.value), MomentsJson(s.raw));
}

// The unit of the run's values: that of its last segment (a run keeps its unit unless
// its operation changes).
QString RunUnit(const CollectionTiming& t) {
  // A run with no samples has no segment to ask, so it falls back to counts.
  return SampleUnitName(t.Segments.empty() ? SampleUnit::Counts : t.Segments.back().unit);
}

}  // namespace

QStringList StatisticsLines(const SampleStatistics& s, const QString& unit) {
  return {QStringLiteral("Statistics of %1 samples: %2 readings (%3); value (%4): %5.")
              .arg(s.count)
              .arg(s.readings())
              .arg(NotReadingsText(s.statuses), unit, MomentsText(s.value)),
          QStringLiteral("Raw count: %1.").arg(MomentsText(s.raw))};
}

QStringList RunSummaryLines(const CollectionTiming& t) {
  // A single segment covers the whole run and would print the same figures twice. An empty run
  // also goes this way and reports 0 samples.
  if (t.Segments.size() <= 1) return StatisticsLines(RunStatistics(t), RunUnit(t));
  QStringList lines;
  for (std::size_t i = 0; i < t.Segments.size(); ++i) {
    const SampleSegment& segment = t.Segments[i];
    lines << QStringLiteral("Segment %1 (%2; from sample %3):")
                 .arg(i + 1)
                 .arg(SegmentSettingsText(segment.settings))
                 .arg(segment.firstIndex);
    for (const QString& line : StatisticsLines(SegmentStatistics(segment), SampleUnitName(segment.unit)))
      lines << QStringLiteral("  ") + line;
  }
  lines << QStringLiteral("Whole run (%1 segments):").arg(t.Segments.size());
  for (const QString& line : StatisticsLines(RunStatistics(t), RunUnit(t))) lines << QStringLiteral("  ") + line;
  return lines;
}

QString StatisticsJson(const CollectionTiming& t) { return QStringLiteral("{\"statistics\":%1}").arg(StatisticsObjectJson(t)); }

// Unlike the text summary, this lists the segments even when there is just one; with none, the
// array is empty.
QString StatisticsObjectJson(const CollectionTiming& t) {
  QString segments;
  for (const SampleSegment& segment : t.Segments) {
    if (!segments.isEmpty()) segments += QLatin1Char(',');
    const SampleSettings& s = segment.settings;
    segments += QStringLiteral("{\"operation\":\"%1\",\"range\":%2,\"bits\":%3,\"interval_ms\":%4,\"first_index\":%5,%6}")
                    .arg(SampleOperationName(s.operation))
                    .arg(s.range)
                    .arg(s.bits)
                    .arg(s.intervalMs)
                    .arg(segment.firstIndex)
                    .arg(FiguresJson(SegmentStatistics(segment), SampleUnitName(segment.unit)));
  }
  // The figures come without braces so that "segments" can sit beside them in the same object.
  return QStringLiteral("{%1,\"segments\":[%2]}").arg(FiguresJson(RunStatistics(t), RunUnit(t)), segments);
}

namespace {

// Divides as a double to keep fractions: 1500 ms is 1.5 s.
QString SecondsText(std::int64_t ms) { return PlainText(static_cast<double>(ms) / 1000.0) + QStringLiteral(" s"); }

}  // namespace

QString PeriodSummaryLine(const SampleStatistics& s, const QString& unit, int number, std::int64_t fromMs, std::int64_t toMs) {
  // Joins the value and raw count lines with a space, so a period stays on one line.
  return QStringLiteral("Summary %1 (%2 to %3): ").arg(number).arg(SecondsText(fromMs), SecondsText(toMs)) +
         StatisticsLines(s, unit).join(QLatin1Char(' '));
}

QString PeriodSummaryJson(const SampleStatistics& s, const QString& unit, int number, std::int64_t fromMs, std::int64_t toMs) {
  return QStringLiteral("{\"summary\":{\"period\":%1,\"from_ms\":%2,\"to_ms\":%3,%4}}")
      .arg(number)
      .arg(fromMs)
      .arg(toMs)
      .arg(FiguresJson(s, unit));
}

}  // namespace corvane
