#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "core/TextFileWriter.h"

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
