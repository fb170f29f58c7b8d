// The collection on the real panel against the simulated board.
//  - BM_CollectionPassWork: one pass's own work with no transfer latency, the pacing
//    sleep excluded (the program clock is a fake one whose sleeps are instant). The
//    panel's frames are timed on that clock too, so with the panel on screen the
//    painting a pass would cost at its time is in the figure.
//    Every pass is counted, painted or not. Targets: <= 0.2 ms median hidden,
//    <= 0.15 ms mean shown; beside them the 99th percentile and the frames painted.
//  - BM_CollectionRealLoop: 2000 passes at interval 8 ms, 1 ms per transfer, on the
//    steady clock, the panel on screen (argument 1) or hidden (0), three times. Prints
//    the median and 99th-percentile period, the median work per pass and the CPU used.
//    Targets: the median period within 1 ms of what the pacing predicts (the wait ends
//    3 ms before the deadline, the pass's sampling work follows), the 99th percentile
//    within 1.5 ms of the median. Beside them the CPU used (held as ratios to the floor and
//    reference programs in tools/bench.sh, not here) and what the
//    machine charges for the loop's sleeps (the pacing wait, each simulated transfer,
//    the full chart's 1 ms): the CPU spent inside them, and the CPU one 1 ms sleep
//    costs here when nothing else runs.
#include <benchmark/benchmark.h>
#include <QFile>
#include <QTemporaryDir>
#include "ProcessCpu.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "boardlink/Link.h"
#include "boardlink/frmGPIO.h"
#include "core/Clock.h"
#include "core/DialogService.h"
#include "core/EventPump.h"
#include "core/UiDispatcher.h"
#include "measure/SampleLog.h"
#include "panel/frmLXQ6540.h"
#include "sim/SimBoard.h"
#include "sim/SimulatedUsbLibrary.h"
#include "ui/RepaintPacer.h"

using namespace corvane;

namespace {

double nowUs() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class SilentDialogs : public DialogService {
 public:
  MessageResult message(const QString&, MessageButtons) override { return MessageResult::Ok; }
  QString openFile(const FileDialogRequest&) override { return {}; }
  QString saveFile(const FileDialogRequest&) override { return {}; }
  void beep() override {}
};

// Events run as in the application; `hook` sees every call.
class HookedPump : public EventPump {
 public:
  void letEventsRun() override {
    QCoreApplication::processEvents();
    if (hook) hook();
  }
  std::function<void()> hook;
};

// The program clock, noting where each of its sleeps ended (microseconds).
class NotingClock : public Clock {
 public:
  explicit NotingClock(Clock& inner) : inner_(inner) {}
  std::int64_t nowMs() const override {
    if (pacingEnd > 0 && readsAfterPacing.size() < 4) readsAfterPacing.push_back(::nowUs());
    return inner_.nowMs();
  }
  std::int64_t nowUs() const override { return inner_.nowUs(); }
  // The first sleep after rearm() is a pass's pacing wait; later ones are counted apart.
  void sleepMs(std::int64_t ms) override {
    if (!notes) return inner_.sleepMs(ms);
    const double start = ::nowUs();
    inner_.sleepMs(ms);
    const double end = ::nowUs();
    if (armed_) {
      pacingEnd = end;
      armed_ = false;
    } else {
      sleptAfterPacing += end - start;
    }
  }
  void rearm() {
    armed_ = true;
    pacingEnd = 0;
    sleptAfterPacing = 0;
    readsAfterPacing.clear();
  }
  // The pass's time stamp: the clock is read once more by the pacing test after its
  // sleep, then by the stamp.
  double stamp() const { return readsAfterPacing.size() >= 2 ? readsAfterPacing[1] : 0; }
  // Off for a run whose own CPU is the figure: the sleeps go straight to the clock.
  bool notes = true;
  double pacingEnd = 0;
  double sleptAfterPacing = 0;
  mutable std::vector<double> readsAfterPacing;

 private:
  Clock& inner_;
  bool armed_ = false;
};

// A clock that counts its sleeps.
class CountingClock : public Clock {
 public:
  explicit CountingClock(Clock& inner) : inner_(inner) {}
  std::int64_t nowMs() const override { return inner_.nowMs(); }
  std::int64_t nowUs() const override { return inner_.nowUs(); }
  void sleepMs(std::int64_t ms) override {
    if (ms <= 0) return inner_.sleepMs(ms);
    ++sleeps;
    if (!timesSleeps) return inner_.sleepMs(ms);
    const double start = ProcessCpuUs();
    inner_.sleepMs(ms);
    cpuInSleepsUs += ProcessCpuUs() - start;
  }
  long sleeps = 0;
  double cpuInSleepsUs = 0;
  // Reading the process's CPU time around each sleep costs two system calls a sleep:
  // a run whose own CPU is the figure only counts them.
  bool timesSleeps = true;

 private:
  Clock& inner_;
};

// The CPU, in microseconds, that one sleep of 1 ms costs on this machine.
double sleepCostUs() {
  SteadyClock clock;
  constexpr int kSleeps = 500;
  const double start = ProcessCpuUs();
  for (int i = 0; i < kSleeps; ++i) clock.sleepMs(1);
  return (ProcessCpuUs() - start) / kSleeps;
}

// The panel as the chip-type choice leaves it, on a simulated board with its own clock.
struct Bench {
  Bench(Clock& programClock, Clock& boardClock, int latencyMs, bool shown = true)
      : board(boardClock), usb(boardClock, board, true), clock(programClock) {
    p.env.usb = &usb;
    p.env.pump = &pump;
    p.env.clock = &clock;
    p.env.dialogs = &dialogs;
    p.env.ui = &ui;
    p.env.vendorId = CORVANE_DEFAULT_VENDOR_ID;
    p.shell.DeviceType = QStringLiteral("LXQ6540");
    UsbInit(p);
    UsbOpen(p);
    KeepLinkForChip(p, 0x88);
    panel = std::make_unique<frmLXQ6540>(p);
    panel->setAddressBoxText(QStringLiteral("88"));
    if (shown) panel->show();
    QCoreApplication::processEvents();
    usb.faults().latencyMs = latencyMs;
  }
  ~Bench() {
    UsbShutdown(p);
    panel.reset();
  }

  // Counts the frames the panel paints, as its repaint pacer lets them through.
  void countFrames(long& frames) {
    for (QObject* child : panel->children())
      if (auto* pacer = dynamic_cast<RepaintPacer*>(child)) pacer->addBeforeFrame(panel.get(), [&frames] { ++frames; });
  }

  // Runs `passes` passes; returns the time of each pass's last step (microseconds).
  std::vector<double> collect(int passes, const std::function<void()>& atPassEnd = {}) {
    std::vector<double> ends;
    pump.hook = [&] {
      if (!p.measure.CollectRunning || p.tx.BusBusy) return;  // only a pass's last step
      ends.push_back(nowUs());
      if (atPassEnd) atPassEnd();
      if (static_cast<int>(ends.size()) == passes) panel->cmdStopData_Click();
    };
    panel->cmdCollectData_Click();
    pump.hook = nullptr;
    return ends;
  }

  sim::SimBoard board;
  sim::SimulatedUsbLibrary usb;
  NotingClock clock;
  HookedPump pump;
  SilentDialogs dialogs;
  QueuedUiDispatcher ui;
  Program p;
  std::unique_ptr<frmLXQ6540> panel;
};

double percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * (v.size() - 1))];
}

std::vector<double> differences(const std::vector<double>& t) {
  std::vector<double> d;
  for (std::size_t i = 1; i < t.size(); ++i) d.push_back(t[i] - t[i - 1]);
  return d;
}

// Argument 1: the panel on screen, so the pass's repaints are part of its work; 0: hidden.
// The figures count every pass, painted or not: the median, the mean and the 99th
// percentile over all of them, and the frames the panel painted meanwhile.
void BM_CollectionPassWork(benchmark::State& state) {
  FakeClock fake;
  Bench bench(fake, fake, 0, state.range(0) != 0);
  long frames = 0;
  bench.countFrames(frames);
  std::vector<double> work;
  double passes = 0;
  for (auto _ : state) {
    const auto ends = bench.collect(500);
    const auto passWork = differences(ends);
    work.insert(work.end(), passWork.begin(), passWork.end());
    passes += static_cast<double>(passWork.size());
    state.SetIterationTime(percentile(passWork, 0.5) / 1e6);
  }
  double total = 0;
  for (double w : work) total += w;
  state.counters["median_us"] = percentile(work, 0.5);
  state.counters["p99_us"] = percentile(work, 0.99);
  state.counters["mean_us"] = work.empty() ? 0 : total / static_cast<double>(work.size());
  state.counters["passes"] = passes;
  state.counters["frames_painted"] = static_cast<double>(frames);
}

void BM_CollectionRealLoop(benchmark::State& state) {
  SteadyClock programSteady;
  SteadyClock boardSteady;
  CountingClock programClock(programSteady);
  CountingClock boardClock(boardSteady);
  Bench bench(programClock, boardClock, 1, state.range(0) != 0);
  bench.panel->ui().setText(QStringLiteral("txtInterval"), QStringLiteral("8"));
  for (auto _ : state) {
    std::vector<double> work, stamps;
    const double sleepCost = sleepCostUs();
    programClock.sleeps = boardClock.sleeps = 0;
    programClock.cpuInSleepsUs = boardClock.cpuInSleepsUs = 0;
    const double cpuStart = ProcessCpuUs();
    const double wallStart = nowUs();
    bench.clock.rearm();
    // A pass's sampling work: from the end of its pacing wait to its time stamp.
    bench.collect(2000, [&] {
      if (bench.clock.pacingEnd > 0 && bench.clock.stamp() > 0) {
        work.push_back(bench.clock.stamp() - bench.clock.pacingEnd);
        stamps.push_back(bench.clock.stamp());
      }
      bench.clock.rearm();
    });
    const double wall = nowUs() - wallStart;
    const double cpu = ProcessCpuUs() - cpuStart;
    const auto periods = differences(stamps);
    const double median = percentile(periods, 0.5);
    const double workMedian = percentile(work, 0.5);
    state.SetIterationTime(median / 1e6);
    state.counters["period_median_ms"] = median / 1000;
    state.counters["period_p99_ms"] = percentile(periods, 0.99) / 1000;
    state.counters["work_median_ms"] = workMedian / 1000;
    // The pacing's prediction: the wait ends 3 ms before the deadline set one interval
    // after the previous sample, then the pass's work follows.
    state.counters["predicted_ms"] = 8 - 3 + workMedian / 1000;
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    const double sleeps = static_cast<double>(programClock.sleeps + boardClock.sleeps);
    state.counters["sleep_cost_us"] = sleepCost;
    state.counters["sleeps_per_pass"] = sleeps / 2000.0;
    state.counters["cpu_in_sleeps_percent"] = 100.0 * (programClock.cpuInSleepsUs + boardClock.cpuInSleepsUs) / wall;
  }
}

// The resident memory of this process in bytes (0 where /proc cannot tell).
long long residentBytes() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}

// The pass's work with the sample log off and on, in the same run: 2000 passes each way
// per iteration, taken in turns in blocks of 200 (the machine's speed drifts over a
// run), the median pass of each. Target: on <= 1.05 x off.
void BM_PassWorkWithSampleLog(benchmark::State& state) {
  FakeClock fake;
  Bench bench(fake, fake, 0, false);
  QTemporaryDir dir;
  std::vector<double> ratios;
  const auto append = [](std::vector<double>& to, const std::vector<double>& from) {
    to.insert(to.end(), from.begin(), from.end());
  };
  for (auto _ : state) {
    std::vector<double> offPasses, onPasses;
    for (int block = 0; block < 10; ++block) {
      append(offPasses, differences(bench.collect(200)));
      bench.panel->openSampleLog(dir.filePath(QStringLiteral("log.csv")));
      append(onPasses, differences(bench.collect(200)));
      bench.panel->closeSampleLog();
    }
    const double off = percentile(offPasses, 0.5);
    const double on = percentile(onPasses, 0.5);
    state.SetIterationTime(on / 1e6);
    state.counters["off_us"] = off;
    state.counters["on_us"] = on;
    state.counters["on_over_off"] = off > 0 ? on / off : 0;
  }
}

// Eight hours of collection at the panel's 8 ms on the fake clock (3.6 million passes),
// logged to /dev/null through the sample log: the memory the run adds after its first
// 20 000 passes. Target: <= 1 MB.
void BM_EightHourRunMemory(benchmark::State& state) {
  FakeClock fake;
  Bench bench(fake, fake, 0, false);
  bench.panel->ui().setText(QStringLiteral("txtInterval"), QStringLiteral("8"));
  for (auto _ : state) {
    bench.panel->openSampleLog(QStringLiteral("/dev/null"));
    long long warm = 0;
    long passes = 0;
    const long kPasses = 3600000;
    const std::int64_t startUs = fake.nowUs();
    bench.pump.hook = [&] {
      if (!bench.p.measure.CollectRunning || bench.p.tx.BusBusy) return;
      if (++passes == 20000) warm = residentBytes();
      if (passes == kPasses) bench.panel->cmdStopData_Click();
    };
    const double wallStart = nowUs();
    bench.panel->cmdCollectData_Click();
    bench.pump.hook = nullptr;
    const long long end = residentBytes();
    SampleLog* log = bench.panel->sampleLog();
    state.counters["rows_dropped"] = log ? static_cast<double>(log->rowsDropped()) : -1;
    bench.panel->closeSampleLog();
    state.SetIterationTime((nowUs() - wallStart) / 1e6);
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["fake_hours"] = static_cast<double>(fake.nowUs() - startUs) / 3.6e9;
    state.counters["growth_mb"] = static_cast<double>(end - warm) / (1024.0 * 1024.0);
  }
}

}  // namespace

BENCHMARK(BM_PassWorkWithSampleLog)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_EightHourRunMemory)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK(BM_CollectionPassWork)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);
BENCHMARK(BM_CollectionRealLoop)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

namespace {

// One round of the loop against its references (tools/bench.sh runs it between the floor
// and the bare widgets program): CORVANE_LOOP_PASSES passes at interval 8 ms, the panel
// on screen, the argument's latency per transfer. Reports the CPU and the sleeps a pass,
// which the references then repeat.
void BM_CollectionLoopRound(benchmark::State& state) {
  const char* passesText = std::getenv("CORVANE_LOOP_PASSES");
  if (!passesText) {
    state.SkipWithError("run by tools/bench.sh, which sets CORVANE_LOOP_PASSES");
    return;
  }
  const int passes = std::max(10, std::atoi(passesText));
  SteadyClock programSteady;
  SteadyClock boardSteady;
  CountingClock programClock(programSteady);
  CountingClock boardClock(boardSteady);
  programClock.timesSleeps = boardClock.timesSleeps = false;
  Bench bench(programClock, boardClock, static_cast<int>(state.range(0)), true);
  bench.clock.notes = false;
  bench.panel->ui().setText(QStringLiteral("txtInterval"), QStringLiteral("8"));
  bench.collect(20);  // settle: the first frames, the chart's first columns
  for (auto _ : state) {
    programClock.sleeps = boardClock.sleeps = 0;
    const double cpuStart = ProcessCpuUs();
    const double wallStart = nowUs();
    bench.collect(passes);
    const double wall = nowUs() - wallStart;
    const double cpu = ProcessCpuUs() - cpuStart;
    state.SetIterationTime(wall / 1e6);
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["cpu_us_per_pass"] = cpu / passes;
    state.counters["sleeps_per_pass"] = static_cast<double>(programClock.sleeps + boardClock.sleeps) / passes;
  }
}

}  // namespace

BENCHMARK(BM_CollectionLoopRound)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
