#pragma once
// Millisecond clock, a finer microsecond reading for time stamps, and sleep. The
// application uses the steady clock; tests use FakeClock, whose sleep advances time
// instantly.
#include <atomic>
#include <cstdint>

namespace corvane {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t nowMs() const = 0;
  // The same clock in microseconds (the millisecond reading is too coarse for sample time stamps).
  virtual std::int64_t nowUs() const = 0;
  virtual void sleepMs(std::int64_t ms) = 0;
  // Asks the system for a 1 ms timer resolution (no-op where sleeps are already fine-grained).
  virtual void requestTimerResolution1ms() {}
  // The wall clock: milliseconds since 1970-01-01 00:00 UTC, for time stamps a person
  // or another program reads. The system's own unless a clock keeps time of its own.
  virtual std::int64_t wallMs() const;
};

class SteadyClock : public Clock {
 public:
  SteadyClock();
  std::int64_t nowMs() const override;
  std::int64_t nowUs() const override;
  void sleepMs(std::int64_t ms) override;

 private:
  std::int64_t originNs_;
};

// Its wall clock runs with its own time from `wallOriginMs` (by default 2027-01-01
// 00:00:00 UTC, so time stamps repeat from run to run).
class FakeClock : public Clock {
 public:
  static constexpr std::int64_t kDefaultWallOriginMs = 1798761600000;
  explicit FakeClock(std::int64_t startMs = 0, std::int64_t wallOriginMs = kDefaultWallOriginMs)
      : nowUs_(startMs * 1000), wallOriginMs_(wallOriginMs) {}
  std::int64_t wallMs() const override { return wallOriginMs_ + nowMs(); }
  // Whole milliseconds, rounded down, of the microsecond time.
  std::int64_t nowMs() const override {
    const std::int64_t us = nowUs_.load();
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
  }
  std::int64_t nowUs() const override { return nowUs_.load(); }
  void sleepMs(std::int64_t ms) override {
    if (ms > 0) nowUs_ += ms * 1000;
    ++sleepCalls_;
    sleptMs_ += ms > 0 ? ms : 0;
  }
  void advance(std::int64_t ms) { nowUs_ += ms * 1000; }
  void advanceUs(std::int64_t us) { nowUs_ += us; }
  int sleepCalls() const { return sleepCalls_.load(); }
  std::int64_t sleptMs() const { return sleptMs_.load(); }

 private:
  std::atomic<std::int64_t> nowUs_;
  const std::int64_t wallOriginMs_;
  std::atomic<int> sleepCalls_{0};
  std::atomic<std::int64_t> sleptMs_{0};
};

}  // namespace corvane
