#pragma once
// The two things nearly every handler asks of the outside world: let pending events
// run once, and sleep on the program's clock.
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

}  // namespace corvane
