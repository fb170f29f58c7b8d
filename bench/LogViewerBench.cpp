// The log viewer on a long log (CORVANE_BENCH_LOG, an 8-hour collection that
// tools/bench.sh makes on the virtual clock); skipped without one.
//  - BM_LogOpenAndDraw: read the whole file into the model and draw it fitted with its
//    histogram and statistics, once, in a fresh process: seconds, and the memory it
//    took (peak resident growth) against the file's size. Targets: <= 5 s, <= 1 x.
//  - BM_LogParse / BM_LogParseReference: the log reader, and beside it a reference that
//    splits the same file's lines with memchr and converts the same fields with
//    std::from_chars into columns, both reading the file in the same pieces: bytes per
//    second. Target: reader >= 0.5 x the reference.
//  - BM_LogRepaint/zoom, /pan: one repaint of a 1366 x 768 view after a zoom step or a
//    pan step, anywhere in the 8 hours. Target: <= 16 ms.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "measure/LogPlot.h"
#include "measure/SampleLogReader.h"

using namespace corvane;

namespace {

QString BenchLog() { return QString::fromLocal8Bit(qgetenv("CORVANE_BENCH_LOG")); }

// The long log, and its size; skips the benchmark when there is none.
bool BenchLogOf(benchmark::State& state, QString* path, double* bytes) {
  *path = BenchLog();
  if (path->isEmpty()) {
    state.SkipWithError("CORVANE_BENCH_LOG names no log");
    return false;
  }
  *bytes = static_cast<double>(QFile(*path).size());
  return true;
}

// Resident and peak resident memory of this process, in bytes.
long long StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::strlen(key)) * 1024;
  return 0;
}

template <typename Piece>
bool ReadInPieces(const QString& path, Piece&& piece) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const qint64 n = file.read(buffer.data(), static_cast<qint64>(buffer.size()));
    if (n < 0) return false;
    if (n == 0) return true;
    if (!piece(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return false;
  }
}

void Draw(const LogPlot& plot, const LogView& view, const std::vector<LogSpanFigures>& figures, QImage& image) {
  QPainter p(&image);
  plot.paint(p, image.size(), view, &figures);
}

void BM_LogOpenAndDraw(benchmark::State& state) {
  QString path;
  double fileBytes = 0;
  if (!BenchLogOf(state, &path, &fileBytes)) return;
  for (auto _ : state) {
    const long long before = StatusBytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<LogSeries>> series;
    QString error;
    if (!ReadSampleLogFile(path, series, &error, nullptr)) {
      state.SkipWithError(error.toStdString().c_str());
      return;
    }
    std::vector<const LogSeries*> shown;
    for (const auto& s : series) shown.push_back(s.get());
    LogPlot plot(shown);
    QImage image(1366, 768, QImage::Format_RGB32);
    LogView view = plot.fit(LogAxis::RunTime, false);
    plot.fitValues(view, plot.layout(image.size(), QGuiApplication::font(), true).plot.height());
    const std::vector<LogSpanFigures> figures = plot.figures(view);
    Draw(plot, view, figures, image);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["rows"] = static_cast<double>(series.empty() ? 0 : series[0]->rows());
    state.counters["file_bytes"] = fileBytes;
    state.counters["memory_bytes"] = static_cast<double>(StatusBytes("VmHWM:") - before);
    state.counters["memory_of_file"] = static_cast<double>(StatusBytes("VmHWM:") - before) / fileBytes;
  }
}

void BM_LogParse(benchmark::State& state) {
  QString path;
  double bytes = 0;
  if (!BenchLogOf(state, &path, &bytes)) return;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SampleLogReader reader(path);
    reader.reserve(static_cast<std::size_t>(bytes / 40));
    ReadInPieces(path, [&](std::string_view piece) { return reader.feed(piece); });
    reader.finish();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["bytes_per_s"] = bytes / seconds;
    benchmark::DoNotOptimize(reader.series().size());
  }
}

// The lightest honest parse of the same lines: memchr for the line ends and the commas,
// std::from_chars for the numbers (index, time, raw, value, range, bits, interval) into
// columns; the words (unit, status, operation, board and the rest) skipped unread.
void BM_LogParseReference(benchmark::State& state) {
  QString path;
  double bytes = 0;
  if (!BenchLogOf(state, &path, &bytes)) return;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::int64_t> index;
    std::vector<double> time, raw, value;
    std::vector<std::int32_t> range, bits, interval;
    const auto room = static_cast<std::size_t>(bytes / 40);
    index.reserve(room), time.reserve(room), raw.reserve(room), value.reserve(room);
    range.reserve(room), bits.reserve(room), interval.reserve(room);
    std::string pending;
    bool header = true;
    const auto line = [&](std::string_view l) {
      if (header) {
        header = false;
        return;
      }
      std::string_view f[16];
      std::size_t n = 0;
      for (std::size_t at = 0; n < 16;) {
        const void* c = std::memchr(l.data() + at, ',', l.size() - at);
        const std::size_t end = c ? static_cast<std::size_t>(static_cast<const char*>(c) - l.data()) : l.size();
        f[n++] = l.substr(at, end - at);
        if (!c) break;
        at = end + 1;
      }
      if (n < 10) return;
      const auto num = [](std::string_view s, auto& out) { std::from_chars(s.data(), s.data() + s.size(), out); };
      std::int64_t i = 0;
      double t = 0, r = 0, v = 0;
      std::int32_t rg = 0, b = 0, iv = 0;
      num(f[0], i), num(f[1], t), num(f[2], r), num(f[3], v), num(f[7], rg), num(f[8], b), num(f[9], iv);
      index.push_back(i), time.push_back(t), raw.push_back(r), value.push_back(v);
      range.push_back(rg), bits.push_back(b), interval.push_back(iv);
    };
    ReadInPieces(path, [&](std::string_view piece) {
      std::size_t at = 0;
      while (at < piece.size()) {
        const void* nl = std::memchr(piece.data() + at, '\n', piece.size() - at);
        if (!nl) {
          pending.append(piece.substr(at));
          break;
        }
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - piece.data());
        if (!pending.empty()) {
          pending.append(piece.substr(at, end - at));
          line(pending);
          pending.clear();
        } else {
          line(piece.substr(at, end - at));
        }
        at = end + 1;
      }
      return true;
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    state.counters["bytes_per_s"] = bytes / seconds;
    benchmark::DoNotOptimize(value.data());
  }
}

struct Loaded {
  std::vector<std::unique_ptr<LogSeries>> series;
  std::unique_ptr<LogPlot> plot;
};

const Loaded* LoadOnce() {
  static const Loaded* loaded = [] {
    auto* l = new Loaded;
    QString error;
    if (BenchLog().isEmpty() || !ReadSampleLogFile(BenchLog(), l->series, &error, nullptr) || l->series.empty()) return static_cast<Loaded*>(nullptr);
    std::vector<const LogSeries*> shown;
    for (const auto& s : l->series) shown.push_back(s.get());
    l->plot = std::make_unique<LogPlot>(shown);
    return l;
  }();
  return loaded;
}

// One repaint after each step: the view's value span fitted again, the histogram and
// the statistics those of the view before (the viewer counts them once the view rests).
void BM_LogRepaint(benchmark::State& state) {
  const Loaded* l = LoadOnce();
  if (!l) {
    state.SkipWithError("CORVANE_BENCH_LOG names no readable log");
    return;
  }
  const bool zoom = state.range(0) == 0;
  QImage image(1366, 768, QImage::Format_RGB32);
  const int plotHeight = l->plot->layout(image.size(), QGuiApplication::font(), true).plot.height();
  LogView whole = l->plot->fit(LogAxis::RunTime, false);
  l->plot->fitValues(whole, plotHeight);
  const std::vector<LogSpanFigures> figures = l->plot->figures(whole);
  LogView view = whole;
  int step = 0;
  for (auto _ : state) {
    // Zoom: in by 0.8 per wheel notch from the whole run down to a minute, then again;
    // pan: a tenth of a one-hour span at a time across the run.
    ++step;
    if (zoom) {
      const double width = (whole.to - whole.from) * std::pow(0.8, step % 40);
      const double centre = whole.from + (whole.to - whole.from) * 0.37;
      view.from = centre - width / 2, view.to = centre + width / 2;
    } else {
      const double width = 3600;
      view.from = whole.from + std::fmod(step * 360.0, whole.to - whole.from - width);
      view.to = view.from + width;
    }
    const auto start = std::chrono::steady_clock::now();
    l->plot->fitValues(view, plotHeight);
    Draw(*l->plot, view, figures, image);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

}  // namespace

BENCHMARK(BM_LogOpenAndDraw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LogParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LogParseReference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LogRepaint)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(80);
