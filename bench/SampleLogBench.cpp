// The sample log's writer on its own.
//  - BM_SampleLogWriterRows: 200 000 rows handed to the queue at once (room for all),
//    timed from the first row to the close that has written and synced them all, to a
//    file on this machine. Target: >= 200 000 rows/s.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <chrono>

#include "measure/SampleLog.h"

using namespace corvane;

namespace {

void BM_SampleLogWriterRows(benchmark::State& state) {
  constexpr int kRows = 200000;
  QTemporaryDir dir;
  LoggedSample row;
  row.raw = 1310;
  row.value = 319.82421875;
  row.unit = SampleUnit::Lux;
  row.operation = 5;
  row.range = 1000;
  row.bits = 12;
  row.intervalMs = 8;
  int round = 0;
  for (auto _ : state) {
    QString error;
    auto log = SampleLog::open(dir.filePath(QStringLiteral("log%1.csv").arg(++round)), &error, SampleLog::Options{kRows});
    if (!log) {
      state.SkipWithError(error.toStdString().c_str());
      break;
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRows; ++i) {
      row.index = i;
      row.timeUs = 8013LL * i;
      row.raw = 1300 + i % 17;
      row.value = row.raw * 0.244140625;
      log->take(row);
    }
    log->close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["rows_per_s"] = static_cast<double>(log->rowsWritten()) / seconds;
    state.counters["rows_dropped"] = static_cast<double>(log->rowsDropped());
  }
}

}  // namespace

BENCHMARK(BM_SampleLogWriterRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
