// The pacing wait of a collection pass on the fake clock: one sleep in the windows; in a
// run without windows slices of at most 100 ms that end at the same moment, and a stop
// request that ends the wait within a slice.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>

#include "core/Clock.h"
#include "core/Program.h"
#include "core/ProgramEvents.h"
#include "measure/Collection.h"

namespace corvane::test {
namespace {

// The fake clock, with the stop request raised once `atMs` have passed on it.
class StopAfterClock : public Clock {
 public:
  StopAfterClock(FakeClock& clock, std::int64_t atMs) : clock_(clock), atMs_(atMs) {}
  std::int64_t nowMs() const override { return clock_.nowMs(); }
  std::int64_t nowUs() const override { return clock_.nowUs(); }
  void sleepMs(std::int64_t ms) override {
    longest = std::max(longest, ms);
    clock_.sleepMs(ms);
    if (atMs_ >= 0 && clock_.nowMs() >= atMs_) stop.store(SIGTERM);
  }
  std::atomic<int> stop{0};
  std::int64_t longest = 0;

 private:
  FakeClock& clock_;
  std::int64_t atMs_;
};

TEST(PacingWait, SlicesEndWhenTheSingleSleepWouldAndAStopEndsThemWithinASlice) {
  struct Case {
    const char* name;
    bool stopRequest;   // a run without windows
    std::int64_t stopAtMs;  // -1: never
    std::int32_t deadline;
    bool ends;          // the wait ran to its deadline
    std::int64_t endMs;
    int sleeps;
  };
  const Case cases[] = {
      {"windows", false, -1, 10000, true, 9997, 1},
      {"without windows", true, -1, 10000, true, 9997, 100},
      {"stopped 2 s in", true, 2000, 10000, false, 2000, 20},
      {"a short wait is one sleep", true, -1, 100, true, 97, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeClock fake;
    StopAfterClock clock(fake, c.stopAtMs);
    Program p;
    p.env.clock = &clock;
    if (c.stopRequest) p.env.stopRequest = &clock.stop;
    const int before = fake.sleepCalls();
    EXPECT_EQ(PaceUntil(p, c.deadline), c.ends);
    EXPECT_EQ(fake.nowMs(), c.endMs);
    EXPECT_EQ(fake.sleepCalls() - before, c.sleeps);
    if (c.stopRequest && c.sleeps > 1) {
      EXPECT_LE(clock.longest, kStopCheckSliceMs);
    }
  }
}

}  // namespace
}  // namespace corvane::test
