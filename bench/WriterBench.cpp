#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "core/TextFileWriter.h"
#include "measure/SampleTiming.h"

using namespace corvane;

// A 1000-line file written through the shared writer (replace mode, save file).
static void BM_WriteTextFile1000Lines(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("bench.txt");
  const QString line = QStringLiteral(" 123, 301.26953125");
  for (auto _ : state) {
    const auto result = WriteTextFile(path, false, [&](QIODevice& out) {
      for (int i = 0; i < 1000; ++i)
        if (!WriteLine(out, line)) return false;
      return true;
    });
    benchmark::DoNotOptimize(result.ok);
  }
}
BENCHMARK(BM_WriteTextFile1000Lines)->Unit(benchmark::kMillisecond);

// "Export Samples as CSV…" of a full sample buffer (1011 samples in lux). Target: at
// most 10 ms, like the script's CSV.
static void BM_WriteSamplesCsvFullBuffer(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("samples.csv");
  MeasureState m;
  StartTiming(m.timing, 0, 8);
  for (std::size_t k = 0; k < m.Samples.size(); ++k) {
    m.Samples[k] = 319.82421875 + static_cast<double>(k) / 7.0;
    NoteSample(m.timing, k, static_cast<std::int64_t>(k) * 8013, 1310.0 + static_cast<double>(k % 17), SampleUnit::Lux,
               k % 50 ? SampleStatus::Ok : SampleStatus::Fail);
  }
  for (auto _ : state) benchmark::DoNotOptimize(WriteSamplesCsv(path, m).ok);
}
BENCHMARK(BM_WriteSamplesCsvFullBuffer)->Unit(benchmark::kMillisecond);
