#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>
#include <malloc.h>

#include "ProcessCpu.h"

#include "boardlink/Link.h"
#include "boardlink/frmGPIO.h"
#include "core/Clock.h"
#include "core/DialogService.h"
#include "core/EventPump.h"
#include "core/NamedControls.h"
#include "core/Program.h"
#include "core/UiDispatcher.h"
#include "script/ScriptCsv.h"
#include "script/ScriptEngine.h"
#include "script/form/frmScriptOps.h"
#include "sim/SimBoard.h"
#include "sim/SimulatedUsbLibrary.h"

using namespace corvane;

namespace {

// `rows` register reads (1000 unless told), as a bench script holds them.
QString WriteScript(const QTemporaryDir& dir, int rows = 1000) {
  const QString path = dir.filePath(QStringLiteral("bench%1.txt").arg(rows));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  QByteArray text;
  for (int i = 0; i < rows; ++i) text += QStringLiteral("%1,,XX   #row %2\r\n").arg(4 + i % 4).arg(i).toUtf8();
  f.write(text);
  return path;
}

// The simulated board on the real clock, the link up and kept open as the chip-type
// choice leaves it: what the engine and the form run over.
struct LinkedBoard {
  explicit LinkedBoard(int latencyMs = 0) : board(clock), usb(clock, board, true) {
    usb.faults().latencyMs = latencyMs;
    p.env.usb = &usb;
    p.env.pump = &pump;
    p.env.clock = &clock;
    p.env.ui = &ui;
    p.env.vendorId = CORVANE_DEFAULT_VENDOR_ID;
    p.tx.I2cEndpoint = 2;
    UsbInit(p);
    UsbOpen(p);
    KeepLinkForChip(p, 0x88);
  }
  ~LinkedBoard() { UsbShutdown(p); }

  SteadyClock clock;
  sim::SimBoard board;
  sim::SimulatedUsbLibrary usb;
  QtEventPump pump;
  QueuedUiDispatcher ui;
  Program p;
};

// The engine over the board, with the bench script loaded.
struct BenchRig : LinkedBoard {
  explicit BenchRig(int latencyMs, int rows = 1000) : LinkedBoard(latencyMs) {
    engine.FormLoad();
    engine.ScriptPath = WriteScript(dir, rows);
    engine.LoadScriptFile();
  }

  NamedControls form;
  script::ScriptEngine engine{p, form};
  QTemporaryDir dir;
};

}  // namespace

// Target: at most 20 ms.
static void BM_LoadScript1000Lines(benchmark::State& state) {
  BenchRig rig(0);
  for (auto _ : state) benchmark::DoNotOptimize(rig.engine.LoadScriptFile());
}
BENCHMARK(BM_LoadScript1000Lines)->Unit(benchmark::kMillisecond);

// Target: at most 10 ms.
static void BM_WriteScriptCsv1000Rows(benchmark::State& state) {
  BenchRig rig(0);
  const QString path = rig.dir.filePath("bench.csv");
  for (auto _ : state) benchmark::DoNotOptimize(rig.engine.cmdStartRec(path, false).ok);
}
BENCHMARK(BM_WriteScriptCsv1000Rows)->Unit(benchmark::kMillisecond);

// The CSV lines alone, into memory: the export's own share of the figure above, the
// rest is the save file reaching the disk.
static void BM_ScriptCsvLines1000Rows(benchmark::State& state) {
  BenchRig rig(0);
  for (auto _ : state) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    benchmark::DoNotOptimize(script::WriteCsvLines(out, rig.engine.table()));
  }
}
BENCHMARK(BM_ScriptCsvLines1000Rows)->Unit(benchmark::kMillisecond);

// "Run All Steps" over 1000 register reads. Target without latency: at most 1 s a pass.
// With 1 ms a transfer a row costs two transfers: target at least 90 % of that rate.
// "of_nominal" holds it against 500 rows/s; "of_transfer_bound" against two of this
// machine's 1 ms sleeps a row, which is what the simulated transfers really take.
static void BM_RunAllSteps1000Reads(benchmark::State& state) {
  const int latency = static_cast<int>(state.range(0));
  BenchRig rig(latency);
  double boundRowsPerS = 0;
  if (latency > 0) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 400; ++i) rig.clock.sleepMs(latency);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    boundRowsPerS = 200.0 / s;
  }
  for (auto _ : state) rig.engine.cmdExecAll();
  const double rows = 1000.0 * static_cast<double>(state.iterations());
  state.counters["rows_per_s"] = benchmark::Counter(rows, benchmark::Counter::kIsRate);
  if (latency > 0) {
    state.counters["of_nominal"] = benchmark::Counter(rows / (1000.0 / (2.0 * latency)), benchmark::Counter::kIsRate);
    state.counters["of_transfer_bound"] = benchmark::Counter(rows / boundRowsPerS, benchmark::Counter::kIsRate);
  }
}
BENCHMARK(BM_RunAllSteps1000Reads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// Bytes the heap hands out now (glibc): small blocks and the ones mapped on their own.
std::int64_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

// The resident high-water mark since the last reset, in bytes (Linux).
std::int64_t PeakResident() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}
std::int64_t Resident() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
  return 0;
}
void ResetPeakResident() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// A 10 MB script of register reads with comments and a few writes, as a long
// generated bench script holds them.
QString WriteLargeScript(const QTemporaryDir& dir, qint64 bytes) {
  const QString path = dir.filePath("large.txt");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return {};
  QByteArray text;
  text.reserve(bytes + 64);
  for (int i = 0; text.size() < bytes; ++i) {
    if (i % 8 == 7)
      text += QStringLiteral("%1,%2    # set the threshold, row %3\r\n").arg(4 + i % 4).arg(i % 256, 2, 16, QLatin1Char('0')).arg(i).toLatin1();
    else
      text += QStringLiteral("%1,,XX   #row %2\r\n").arg(4 + i % 4).arg(i).toLatin1();
  }
  f.write(text);
  return path;
}

}  // namespace

// Loading a 10 MB script: the memory the loaded grid keeps, and the peak while loading,
// each as a multiple of the file's size. Target: at most 4 for both.
static void BM_LoadScript10MB(benchmark::State& state) {
  BenchRig rig(0);
  const QString path = WriteLargeScript(rig.dir, 10LL * 1024 * 1024);
  const double fileBytes = static_cast<double>(QFileInfo(path).size());
  double kept = 0, peak = 0, rows = 0;
  for (auto _ : state) {
    state.PauseTiming();
    rig.engine.FormLoad();
    malloc_trim(0);
    const std::int64_t heapBefore = HeapInUse();
    const std::int64_t residentBefore = Resident();
    ResetPeakResident();
    rig.engine.ScriptPath = path;
    state.ResumeTiming();
    benchmark::DoNotOptimize(rig.engine.LoadScriptFile());
    state.PauseTiming();
    kept = static_cast<double>(HeapInUse() - heapBefore) / fileBytes;
    peak = static_cast<double>(PeakResident() - residentBefore) / fileBytes;
    rows = rig.engine.ScriptRowCount;
    state.ResumeTiming();
  }
  state.counters["kept_per_file_byte"] = kept;
  state.counters["peak_per_file_byte"] = peak;
  state.counters["rows"] = rows;
}
BENCHMARK(BM_LoadScript10MB)->Unit(benchmark::kMillisecond)->Iterations(2);

namespace {

// Answers the open-file dialog with one path; every message is acknowledged.
class PathDialogs : public DialogService {
 public:
  MessageResult message(const QString&, MessageButtons) override { return MessageResult::Ok; }
  QString openFile(const FileDialogRequest&) override { return path; }
  QString saveFile(const FileDialogRequest&) override { return {}; }
  void beep() override {}
  QString path;
};

// The script form on screen over the same board and script as BenchRig.
struct FormRig : LinkedBoard {
  explicit FormRig(int rows) {
    p.env.dialogs = &dialogs;
    form = std::make_unique<frmScriptOps>(p);
    form->Form_Load();
    form->show();
    dialogs.path = WriteScript(dir, rows);
    form->mnuScript_Read_Click();
    QCoreApplication::processEvents();
  }
  ~FormRig() {
    form.reset();
    p.env.dialogs = nullptr;
  }

  PathDialogs dialogs;
  QTemporaryDir dir;
  std::unique_ptr<frmScriptOps> form;
};

double Seconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// "Run All Steps" over the same reads (the argument: how many) in the script form on
// screen and in the engine alone, no latency, taken in turns. The figure is the form's
// pass; "of_headless" is the median form pass over the median engine pass, "cpu_ms" the
// form pass's CPU. Target: of_headless at most 5.
static void BM_FormRunAllSteps(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  FormRig formRig(rows);
  BenchRig headless(0, rows);
  std::vector<double> inForm, alone, cpu;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuUs();
    const double f = Seconds([&] { formRig.form->cmdExecAll_Click(); });
    cpu.push_back((ProcessCpuUs() - cpuStart) / 1000);
    state.SetIterationTime(f);
    inForm.push_back(f);
    alone.push_back(Seconds([&] { headless.engine.cmdExecAll(); }));
  }
  std::sort(inForm.begin(), inForm.end());
  std::sort(alone.begin(), alone.end());
  std::sort(cpu.begin(), cpu.end());
  const double formMedian = inForm[inForm.size() / 2];
  const double aloneMedian = alone[alone.size() / 2];
  state.counters["headless_ms"] = aloneMedian * 1000;
  state.counters["cpu_ms"] = cpu[cpu.size() / 2];
  state.counters["of_headless"] = aloneMedian > 0 ? formMedian / aloneMedian : 0;
}
BENCHMARK(BM_FormRunAllSteps)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_FormRunAllSteps)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
