/*
 * Runs a measurement from start to stop as one loop on the caller's thread. Each pass of
 * RunCollection waits for its deadline, takes a sample, updates the extremes, hands the sample to
 * timing, statistics, sinks and chart, then lets pending events run. Handlers act on the loop
 * through shared state: CollectRunning ends it, and BusBusy marks when register accesses must be
 * put off for a later pass to replay. AutoRescale ends the current run and starts a new one on
 * fresh axes, so both the start and end steps must leave the panel and flags consistent.
 */
#include "measure/Collection.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "boardlink/Link.h"
#include "core/Clock.h"
#include "core/TextRules.h"
#include "boardlink/Transfers.h"
#include "core/ProgramEvents.h"
#include "measure/ReadingDisplay.h"
#include "measure/RunningStatistics.h"
#include "measure/SampleLog.h"
#include "measure/SampleStatus.h"
#include "measure/SampleTiming.h"
#include "measure/StripChart.h"

namespace corvane {

namespace {

QString member(const char* array, int index) { return arrayName(QString::fromLatin1(array), index); }

// The program's millisecond clock as a signed 32-bit value (it wraps like one).
std::int32_t clock32(Program& p) {
  const std::int64_t now = p.env.clock ? p.env.clock->nowMs() : 0;
  // Going through unsigned keeps only the low 32 bits: 2147483648 ms reads as -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(now)));
}

// Adds in unsigned arithmetic because signed overflow is undefined; 2147483647 + 1 gives
// -2147483648, matching the wrap of clock32.
std::int32_t add32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A box's numeric value rounded to a whole number; non-numeric text counts as 0.
std::int32_t wholeOf(const ControlSurface& form, const QString& box) { return RoundHalfEven(LeadingNumber(form.text(box))); }

// The data word of the last reply as four hexadecimal digits.
QString lastWordHex(const Program& p) { return Hex4(ReplyByte(p, 2) * 256 + ReplyByte(p, 1)); }

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
std::int32_t clampToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

const QString kTxtInterval = QStringLiteral("txtInterval");
const QString kTxtAdcRaw = QStringLiteral("txtADCRaw");
const QString kCollect = QStringLiteral("cmdCollectData");

// Brings panel, registers, chart and counters to their starting state before the first pass.
// `interval` returns the value of the interval box, which also starts the timing record.
void startSteps(Program& p, CollectionForm& form, std::int32_t& interval) {
  ControlSurface& ui = form.controls();
  auto& m = p.measure;
  auto& g = p.graph;

  interval = wholeOf(ui, kTxtInterval);
  // Sleeps on Linux are already fine-grained: the clock seam's request is a no-op here.
  if (p.env.clock) p.env.clock->requestTimerResolution1ms();

  ui.setVisible(QStringLiteral("Frame11"), false);
  m.WindowCounter = 0;
  for (int i = 0; i < 3; ++i) ui.setText(member("lblIR1", i), QStringLiteral("------"));

  // Row 1 goes out before row 0, because row 0 carries the operation and should find the other
  // settings in place. ResumeCollection keeps the same order.
  WriteRegisterRow(p, 1);
  WriteRegisterRow(p, 0);

  ui.setVisible(kTxtInterval, true);
  // The subtraction is done in 64 bits: limits of -2000000000 and 2000000000 differ by 4000000000,
  // which is then held at 2147483647.
  g.GraphSpan = clampToInt32(static_cast<std::int64_t>(g.GraphMax) - g.GraphMin);

  if (p.tx.RegWriteShadow[0] < 32) {  // powered down: collect ambient light
    form.chooseOperation(5);
    LetEventsRun(p);
  }

  ui.setText(QStringLiteral("txtReading"), QString());
  ui.setText(QStringLiteral("Label18"), QStringLiteral("Data Collection In Process"));
  ui.setText(kCollect, QStringLiteral("Click -Stop-  to End"));
  form.setEnabled(kCollect, false);
  ui.setVisible(QStringLiteral("cmdStopData"), true);
  ui.setVisible(QStringLiteral("Command4"), false);
  ui.setVisible(QStringLiteral("Frame11"), false);
  p.script.AbortRequest = false;

  ClearTrace(g);
  form.restoreScreen();
  // The trace begins at the newest column and grows to the left as RunCollection lowers
  // TraceStart.
  g.TraceStart = NewestColumn(g);
  m.SampleIndex = 0;
  m.Samples.fill(1.0);
  StartTiming(m.timing, SteadyUs(p), interval);
  // Takes the flag and clears it in one step, so only the run AutoRescale starts is marked as a
  // rescale restart, not a later one.
  m.timing.RestartedByRescale = std::exchange(m.RescaleRestartPending, false);
  m.timing.Chip = p.shell.DeviceType;
  m.timing.Serial = p.link.BoardSerial;

  // The extremes start far outside the readings, so the first sample replaces both.
  m.AdMaximum = -9999999;
  m.AdMinimum = 9999999;
  for (int i = 0; i <= 5; ++i) ui.setText(member("txtADMax", i), QString());

  m.CollectRunning = true;
  ui.setVisible(QStringLiteral("Label6"), true);
  ui.setVisible(QStringLiteral("txtTime1"), true);
}

// Register accesses refused while the bus was busy, replayed through the panel's buttons.
void replayDeferred(Program& p, CollectionForm& form) {
  auto& tx = p.tx;
  // With the bus still marked busy the replayed button presses would be deferred again.
  tx.BusBusy = false;
  // Writes are replayed before reads, so the reads see the new register contents. Writes run
  // downwards so that row 0, which holds the operation, comes last.
  for (int i = 15; i >= 0; --i) {
    if (tx.WritePending[static_cast<std::size_t>(i)]) form.writeRegisterButton(i);
    LetEventsRun(p);
  }
  for (int i = 0; i <= 15; ++i) {
    if (tx.ReadPending[static_cast<std::size_t>(i)]) form.readRegisterButton(i);
    LetEventsRun(p);
  }
  tx.AccessDeferred = false;
  if (p.intr.LimitsReadPending) form.readInterruptLimits();
  // The bus is marked busy again for the rest of the pass. The word read below is discarded; the
  // pass takes its own sample afterwards.
  tx.BusBusy = true;
  form.rescale();
  std::int32_t unused = 0;
  ReadAdcWord(p, unused);
}

struct RawSample {
  double raw = 0;  // the count, or the difference
  SampleUnit unit = SampleUnit::Counts;
  bool failed = false;
  bool overRange = false;  // the count, or the proximity or IR count, at full scale
};

// Stores the sample in its slot and in LastReading, and returns the raw value beside it. It leaves
// `failed` false; takeSample decides that.
RawSample takeSampleValue(Program& p, CollectionForm& form) {
  ControlSurface& ui = form.controls();
  auto& m = p.measure;
  // Slots run from 0 to 1010. Once the index has reached 1010, each further sample overwrites that
  // last slot.
  const auto slot = static_cast<std::size_t>(std::clamp(m.SampleIndex, 0, 1010));
  if (!p.panel.ProxIrExternal) {
    if (p.panel.SingleShotMode) {
      // Re-sending the one-time operation starts a new conversion.
      p.tx.BusBusy = false;
      WriteRegisterRow(p, 0);
      // The delay gives the new conversion time to finish before the count is read. Zero, negative
      // or non-numeric text means no wait.
      const std::int32_t delay = wholeOf(ui, QStringLiteral("txtSampling_Delay"));
      if (delay > 0) SleepMs(p, delay);
    }
    p.tx.BusBusy = true;
    std::int32_t count = 0;
    ReadAdcWord(p, count);
    m.Samples[slot] = count;
    m.LastReading = count;
    // txtADCRaw := the count; in lux mode the sample becomes lux.
    const double sample = ShowRawAndLux(ui, p.panel, count);
    // Replaces the count stored just above, so the slot may hold lux while the returned raw value
    // stays the count.
    m.Samples[slot] = sample;
    m.LastReading = sample;
    const bool lux = p.panel.AlsMode && LuxFromCount(p.panel, count).has_value();
    return {static_cast<double>(count), lux ? SampleUnit::Lux : SampleUnit::Counts, false,
            IsOverRange(count, p.panel.AdcFullScale)};
  }
  // The measurement leaves its difference in element 6 of txtProx_IR, so it must run before that
  // box is read.
  form.measureProxIr();
  const QString difference = ui.text(member("txtProx_IR", 6));
  if (IsNumeric(difference)) {
    const double sample = LeadingNumber(difference);
    m.Samples[slot] = sample;
    ui.setText(kTxtAdcRaw, SignedText(sample));
    m.LastReading = sample;
  } else {
    m.Samples[slot] = m.LastReading;  // "NA": the previous sample is repeated
  }
  // At full scale ("NA") the sample repeats the previous one.
  const bool overRange = IsOverRange(m.ProxValue, p.panel.AdcFullScale) || IsOverRange(m.IrValue, p.panel.AdcFullScale);
  return {m.Samples[slot], SampleUnit::ProxIr, false, overRange};
}

// The sample and whether it failed: a failed data-word read, or any failed transfer
// while it was taken (the one-time trigger, the proximity-infrared conversions), leaves
// a value that did not come from the chip.
RawSample takeSample(Program& p, CollectionForm& form) {
  // Comparing the counters before and after catches a failure in any transfer of the sample, not
  // just the last: 7 before and 8 after marks it failed.
  const std::uint64_t transfersBefore = p.tx.FailedTransfers;
  const std::uint64_t wordsBefore = p.tx.FailedWordReads;
  RawSample taken = takeSampleValue(p, form);
  if (p.tx.FailedTransfers != transfersBefore || p.tx.FailedWordReads != wordsBefore)
    taken.failed = true;
  return taken;
}

// Runs after the loop however it ended, and gives the panel back its Start state.
void endSteps(Program& p, CollectionForm& form) {
  ControlSurface& ui = form.controls();
  if (!p.link.KeepLinkOpen) {
    UsbClose(p);
    LetEventsRun(p);
  }
  p.script.AbortRequest = false;
  form.setEnabled(kCollect, true);
  ui.setVisible(QStringLiteral("cmdStopData"), false);
  ui.setText(kCollect, QStringLiteral("Start"));
  LetEventsRun(p);
  if (!p.panel.CompactView) ui.setVisible(QStringLiteral("Frame11"), true);
  ui.setVisible(QStringLiteral("Command4"), true);
}

}  // namespace

// Does not run the loop itself. A RunCollection pass waiting in AwaitLostBoard goes on only if
// CollectRunning is true again when that call returns.
void ResumeCollection(Program& p) {
  p.tx.BusBusy = false;
  WriteRegisterRow(p, 1);
  WriteRegisterRow(p, 0);
  MarkNextSampleResumed(p.measure);
  p.measure.CollectRunning = true;
}

// Returns true from 4 ms before the deadline, false when the sleep was stopped. With deadline 1000
// and the clock at 900 it sleeps 97 ms, wakes at about 997 and returns, since 997 is past 996. A
// deadline already past costs no sleep.
bool PaceUntil(Program& p, std::int32_t deadline) {
  for (;;) {
    const std::int32_t now = clock32(p);
    if (now >= add32(deadline, -4)) return true;
    if (add32(clock32(p), 3) < deadline &&
        !SleepUnlessStopped(p, static_cast<std::int64_t>(deadline) - add32(clock32(p), 3)))
      return false;
  }
}

void RunCollection(Program& p, CollectionForm& form) {
  ControlSurface& ui = form.controls();
  auto& m = p.measure;
  auto& g = p.graph;

  std::int32_t interval = 0;
  startSteps(p, form, interval);
  std::int32_t previous = clock32(p);
  // The first sample of a paced run is due one interval after the start, not at once.
  std::int32_t deadline = add32(previous, interval);
  std::int32_t stamp = previous;
  if (!p.link.KeepLinkOpen) UsbOpen(p);
  m.CollectRunning = true;

  while (m.CollectRunning) {
    // Raised before events run, so a register button pressed during the wait is deferred and
    // replayed before the sample.
    p.tx.BusBusy = true;
    LetEventsRun(p);
    // Read again each pass, so an edited interval counts from the next deadline; the wait below
    // still uses the one already set.
    interval = wholeOf(ui, kTxtInterval);

    // A run without windows stopped inside the wait takes no sample.
    if (!p.panel.SingleShotMode && !PaceUntil(p, deadline)) {
      m.CollectRunning = false;
      break;
    }
    if (p.tx.AccessDeferred) replayDeferred(p, form);

    const RawSample taken = takeSample(p, form);
    // Both times are taken before the display and sinks do their work, so that work does not shift
    // them.
    const std::int64_t takenUs = SteadyUs(p);
    const std::int64_t takenUtcMs = p.env.clock ? p.env.clock->wallMs() : 0;
    Record_AD_Peak_Measurements(p, ui);
    if (ui.isChecked(QStringLiteral("ChkSampleInt"))) form.sampleInterruptPin();
    // A pass in which a transfer found the board gone (a detach ends the loop) takes
    // no sample; a run that waits for the board goes on from here once it is back.
    if ((taken.failed || !m.CollectRunning) && m.AwaitLostBoard && m.AwaitLostBoard()) {
      if (!m.CollectRunning) break;
      // Time spent waiting for the board is left out: the deadline is now, so the next pass
      // samples without delay. SampleIndex has not moved, so the abandoned slot is written again.
      stamp = previous = clock32(p);
      deadline = stamp;
      p.tx.BusBusy = false;
      continue;
    }

    if (m.CollectRunning) {
      m.timing.IntervalMs = interval;
      const auto slot = static_cast<std::size_t>(std::clamp(m.SampleIndex, 0, 1010));
      // Fixed before NoteSample, so the statistics and the logged row carry the same number for
      // this sample.
      const std::int64_t index = m.timing.SamplesTaken;
      const SampleSettings settings = SampleSettingsOf(p, interval);
      // Judged before NoteSample records this sample, while the timing still describes the ones
      // before it.
      const SampleStatus status = JudgeSample(m, settings, takenUs, p.tx.ControlWrittenUs, taken.failed, taken.overRange);
      NoteSample(m.timing, slot, takenUs, taken.raw, taken.unit, status, takenUtcMs);
      AddSampleToRun(m.timing, index, settings, taken.unit, taken.raw, m.Samples[slot], status);
      if (!m.SampleSinks.empty()) {
        const LoggedSample row = LoggedSampleOf(p, index, takenUs - m.timing.StartUs, taken.raw, m.Samples[slot],
                                                taken.unit, status, interval, takenUtcMs);
        // A sink never removes itself here: its owner does that outside the pass's step.
        for (SampleSink* sink : m.SampleSinks) sink->take(row);
      }
      stamp = clock32(p);
      // Counted from the end of this pass's recording, so a slow pass delays later samples instead
      // of bunching them. At interval 100, a stamp of 1030 gives 1130.
      deadline = add32(stamp, interval);
      ui.setText(QStringLiteral("txtTime1"), SignedText(static_cast<double>(add32(clock32(p), -previous))));
      // No span: the row keeps its previous value.
      if (const auto row = TraceRow(g, p.panel, m.LastReading)) g.TraceY[static_cast<std::size_t>(NewestColumn(g))] = *row;
      if (m.SampleIndex < 1010) ++m.SampleIndex;
    }

    if (m.SampleIndex > 10) {
      // The first ten samples are not counted or scrolled. Index 11 shows 1, and the count stops
      // at 1000 because the index stops at 1010.
      ui.setText(QStringLiteral("lblLoop_Count"), SignedText(m.SampleIndex - 10));
      form.scrollTrace();
      // TraceStart moves one column left per pass and stops at 1; from then on the pass sleeps 1
      // ms instead.
      if (g.TraceStart < 2)
        SleepMs(p, 1);
      else
        --g.TraceStart;
    }

    ShowReading(ui, p.panel, m.LastReading);
    previous = stamp;
    // Between here and the next pass, handlers find the bus free and their accesses need no
    // replay.
    p.tx.BusBusy = false;
    LetEventsRun(p);
  }
  endSteps(p, form);
}

// Works from the text of txtADCRaw, so that box must already show the current sample. An equal
// reading does not rewrite an extreme.
void Record_AD_Peak_Measurements(Program& p, ControlSurface& form) {
  auto& m = p.measure;
  const QString raw = form.text(kTxtAdcRaw);
  const double x = LeadingNumber(raw);  // the raw count or the difference, never lux
  if (x > m.AdMaximum) {
    m.AdMaximum = RoundHalfEven(x);
    form.setText(member("txtADMax", 0), raw);
    form.setText(member("txtADMax", 1), lastWordHex(p));
  }
  if (x < m.AdMinimum) {
    m.AdMinimum = RoundHalfEven(x);
    form.setText(member("txtADMax", 2), raw);
    form.setText(member("txtADMax", 3), lastWordHex(p));
  }
  ++m.WindowCounter;
  // The counter restarts at 0 after passing 25, so the last pair of boxes is refreshed on every
  // 26th call.
  if (m.WindowCounter > 25) {
    m.WindowCounter = 0;
    form.setText(member("txtADMax", 4), raw);
    form.setText(member("txtADMax", 5), lastWordHex(p));
  }
}

// Only clears the flag; the loop notices it at its next check and runs endSteps itself.
void StopCollection(Program& p, ControlSurface& form) {
  p.measure.CollectRunning = false;
  form.setText(QStringLiteral("Label18"), QStringLiteral("Data Collection Halted"));
  LetEventsRun(p);
  LetEventsRun(p);
}

// The next sample becomes both maximum and minimum. WindowCounter keeps its count, so the last
// pair of boxes may stay empty for up to 25 samples.
void ClearHistory(Program& p, ControlSurface& form) {
  p.measure.AdMaximum = -9999999;
  p.measure.AdMinimum = 9999999;
  for (int i = 0; i <= 5; ++i) form.setText(member("txtADMax", i), QString());
  LetEventsRun(p);
}

void CopyIntervalToSamplingDelay(ControlSurface& form) {
  form.setText(QStringLiteral("txtSampling_Delay"), form.text(kTxtInterval));
}

// Fits the value axis to the samples held so far and restarts the run. It needs at least six
// samples and a newest sample that is not zero.
void AutoRescale(Program& p, CollectionForm& form) {
  ControlSurface& ui = form.controls();
  auto& m = p.measure;
  auto& g = p.graph;
  if (m.SampleIndex <= 5) {
    LetEventsRun(p);
    return;
  }
  LetEventsRun(p);
  p.panel.ValueUnit = p.panel.RawUnit = QStringLiteral("Scaled");
  // SampleIndex points one past the newest recorded sample: index 6 means slot 5.
  const int last = std::clamp(m.SampleIndex, 1, 1011) - 1;
  if (std::fabs(m.Samples[static_cast<std::size_t>(last)]) == 0) {
    LetEventsRun(p);
    return;
  }
  double peak = -99999.0;
  for (int i = 1; i <= std::min(m.SampleIndex, 1010); ++i)
    if (m.Samples[static_cast<std::size_t>(i)] > peak) peak = m.Samples[static_cast<std::size_t>(i)];
  // Leaves 15 percent of headroom: a peak of 1010 gives 1161.5, shown as 1161, and GraphMax
  // becomes 1162. The clamp keeps that +1 within 32 bits.
  ui.setText(QStringLiteral("txtScale"), SignedText(std::floor(std::clamp(peak * 1.15, -2.0e9, 2.0e9))));
  LetEventsRun(p);

  g.GraphMin = 0;
  g.GraphMax = RoundHalfEven(LeadingNumber(ui.text(QStringLiteral("txtScale"))) + 1);
  if (p.panel.ProxMode && p.panel.IrScheme == 1) g.GraphMin = -100;
  ui.setText(QStringLiteral("txtScaleMin"), PlainText(g.GraphMin));

  m.CollectRunning = false;
  // GraphMin is 0 or -100 here, so this equals maximum minus minimum: -100 and 1162 give 1262.
  g.GraphSpan = clampToInt32(std::llabs(static_cast<std::int64_t>(g.GraphMin)) + g.GraphMax);
  LetEventsRun(p);
  if (p.tx.BusBusy) {
    LetEventsRun(p);
    p.tx.BusBusy = false;  // the new run's register accesses are not deferred
  }

  // The step is whole, so the top label can miss GraphMax slightly: a span of 1262 gives steps of
  // 126, and from -100 the labels end at 1160.
  const std::int32_t step = RoundHalfEven(g.GraphSpan / 10.0);
  for (int i = 0; i <= 10; ++i) {
    const auto label = PlainText(static_cast<double>(static_cast<std::int64_t>(g.GraphMin) + static_cast<std::int64_t>(i) * step));
    g.ValueAxisLabels[static_cast<std::size_t>(i)] = label;
    g.RawAxisLabels[static_cast<std::size_t>(i)] = label;
  }
  form.drawLabels();
  ClearTrace(g);
  form.restoreScreen();

  // Set just around the start: startSteps consumes it, and the reset below covers a start that
  // began no run.
  m.RescaleRestartPending = true;
  form.startCollection();
  m.RescaleRestartPending = false;
  LetEventsRun(p);
}

}  // namespace corvane
