/*
 * Counts elapsed time from each SteadyClock's own construction, so readings compare only within
 * one instance; wall time comes from the system clock, which can be set back.
 */
#include "core/Clock.h"

#include <chrono>
#include <thread>

namespace corvane {

namespace {
std::int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SteadyClock::SteadyClock() : originNs_(steadyNs()) {}

// Division drops the fraction: 1,999,999 ns after construction reads as 1.
std::int64_t SteadyClock::nowMs() const { return (steadyNs() - originNs_) / 1000000; }

std::int64_t SteadyClock::nowUs() const { return (steadyNs() - originNs_) / 1000; }

std::int64_t Clock::wallMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void SteadyClock::sleepMs(std::int64_t ms) {
  // A zero or negative wait returns at once.
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace corvane
