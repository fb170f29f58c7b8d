#pragma once
// Millisecond clock and sleep. The application uses the steady clock; tests use
// FakeClock, whose sleep advances time instantly.
#include <atomic>
#include <cstdint>

namespace corvane {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t nowMs() const = 0;
  virtual void sleepMs(std::int64_t ms) = 0;
  // Asks the system for a 1 ms timer resolution (no-op where sleeps are already fine-grained).
  virtual void requestTimerResolution1ms() {}
};

class SteadyClock : public Clock {
 public:
  SteadyClock();
  std::int64_t nowMs() const override;
  void sleepMs(std::int64_t ms) override;

 private:
  std::int64_t originNs_;
};

class FakeClock : public Clock {
 public:
  explicit FakeClock(std::int64_t startMs = 0) : now_(startMs) {}
  std::int64_t nowMs() const override { return now_.load(); }
  void sleepMs(std::int64_t ms) override {
    if (ms > 0) now_ += ms;
    ++sleepCalls_;
    sleptMs_ += ms > 0 ? ms : 0;
  }
  void advance(std::int64_t ms) { now_ += ms; }
  int sleepCalls() const { return sleepCalls_.load(); }
  std::int64_t sleptMs() const { return sleptMs_.load(); }

 private:
  std::atomic<std::int64_t> now_;
  std::atomic<int> sleepCalls_{0};
  std::atomic<std::int64_t> sleptMs_{0};
};

}  // namespace corvane
