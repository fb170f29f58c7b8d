#pragma once
// The two things nearly every handler asks of the outside world: let pending events
// run once, and sleep on the program's clock.
#include <algorithm>
#include <cstdint>

#include "core/Clock.h"
#include "core/EventPump.h"
#include "core/Program.h"

namespace corvane {

inline void LetEventsRun(Program& p) {
  if (p.env.pump) p.env.pump->letEventsRun();
}

inline void SleepMs(Program& p, std::int64_t ms) {
  if (p.env.clock) p.env.clock->sleepMs(ms);
}

inline bool StopRequested(const Program& p) { return p.env.stopRequest && p.env.stopRequest->load() != 0; }

// The longest slice of a wait that a stop request can cut short.
constexpr std::int64_t kStopCheckSliceMs = 100;

// A pacing wait or a delay: without a stop request (the windows) one sleep of `ms`;
// with one, slices of at most kStopCheckSliceMs that end when the single sleep would
// have, only the stop request looked at between them (no events run). False when the
// wait was cut short by a stop.
inline bool SleepUnlessStopped(Program& p, std::int64_t ms) {
  if (!p.env.stopRequest || !p.env.clock || ms <= kStopCheckSliceMs) {
    SleepMs(p, ms);
    return !StopRequested(p);
  }
  Clock& clock = *p.env.clock;
  const std::int64_t endUs = clock.nowUs() + ms * 1000;
  for (;;) {
    if (StopRequested(p)) return false;
    const std::int64_t leftUs = endUs - clock.nowUs();
    if (leftUs <= 0) return true;
    clock.sleepMs(std::min(kStopCheckSliceMs, (leftUs + 999) / 1000));
  }
}

}  // namespace corvane
