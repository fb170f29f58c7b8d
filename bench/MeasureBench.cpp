// The strip chart: one scroll step on a full chart (403 columns) and the repaint it
// asks for. Target: <= 0.1 ms median per call, so the chart never limits a collection
// at its shortest interval.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cmath>

#include "measure/StripChart.h"
#include "panel/RasterPicture.h"

using namespace corvane;

namespace {

GraphState fullChart() {
  GraphState g;
  PrepareChartImages(g);
  DrawGrid(g.GraphImage);
  SaveScreen(g);
  g.TraceY.fill(1);
  g.TraceColour = {255, 0, 0};
  g.TraceStart = 1;
  return g;
}

// Row of pass n: a slow wave with some jitter, or a full swing every pass (worst case).
std::int32_t rowOf(std::int64_t n, bool swing) {
  if (swing) return n % 2 ? 2 : 303;
  return 152 + static_cast<std::int32_t>(100 * std::sin(n * 0.05)) + static_cast<std::int32_t>(n * 7 % 9) - 4;
}

void scrollAndRepaint(benchmark::State& state, bool swing, bool repaint) {
  GraphState g = fullChart();
  RasterPicture view(g.GraphImage, true, nullptr);
  view.resize(g.GraphImage.size());
  if (repaint) {
    view.show();
    QCoreApplication::processEvents();
  }
  std::int64_t n = 0;
  for (std::int64_t k = 0; k < 403; ++k) {  // fill every column first
    g.TraceY[403] = rowOf(n++, swing);
    ScrollTrace(g);
  }
  for (auto _ : state) {
    g.TraceY[403] = rowOf(n++, swing);
    const QRect changed = ScrollTrace(g);
    if (repaint) view.repaint(changed);
    benchmark::ClobberMemory();
  }
}

void BM_ScrollTraceFullChart(benchmark::State& state) { scrollAndRepaint(state, false, false); }
void BM_ScrollTraceFullChartWithRepaint(benchmark::State& state) { scrollAndRepaint(state, false, true); }
void BM_ScrollTraceFullSwingWithRepaint(benchmark::State& state) { scrollAndRepaint(state, true, true); }

}  // namespace

BENCHMARK(BM_ScrollTraceFullChart)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScrollTraceFullChartWithRepaint)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ScrollTraceFullSwingWithRepaint)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
