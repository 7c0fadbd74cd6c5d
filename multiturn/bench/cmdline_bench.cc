// SPDX-License-Identifier: GPL-3.0-or-later
// coilcalc's command line: a 100,000-row CSV sweep over frequency against a
// baseline that converts the same texts, calls the same EvaluateLoop and
// writes each value with snprintf into one buffered stream; and the built
// program's peak memory for 10^4 and 10^6 rows (flat in the rows).
#include <cstdio>

#include "cmdline/bench/sweep_bench.h"
#include "cmdline/summary.h"
#include "multiturn/loop_model.h"
#include "multiturn/loop_row.h"
#include "multiturn/scan_number.h"

namespace {

using namespace multiturn;

std::vector<std::string> Args(long rows) {
  return {"-f", cmdline::bench::FrequencyRange(rows), "-d", "20", "-n", "1", "-D", "100", "--format", "csv"};
}

void BM_CommandLineCsv(benchmark::State& state) {
  CoilcalcProgram program;
  cmdline::bench::RunSweep(state, program, Args(state.range(0)));
}
BENCHMARK(BM_CommandLineCsv)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SnprintfBaseline(benchmark::State& state) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  const float sigma = SelectMaterial(1, 0);
  const float d = 20, n = 1, dcm = 100, p = 100;
  for (auto _ : state) {
    char text[32], line[512];
    for (long i = 0; i < state.range(0); ++i) {
      // The same texts the sweep forms, through the same entry conversion.
      std::snprintf(text, sizeof text, "%.4f", 3 + i * 0.0001);
      const float f = ConvertNumberEntry(text).value;
      const LoopResults r = EvaluateLoop({f, d, n, dcm, p}, sigma).results;
      const int len = std::snprintf(
          line, sizeof line, "copper,%.9g,%.9g,%.9g,%.9g,%.9g,results,,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.17g\r\n",
          f, d, n, dcm, p, r.L, r.C, r.Rr, r.Rl, r.XL, r.Q, r.eta, r.E, r.I, r.V, r.B, r.K,
          r.B / 2.0 * cmdline::SwrBandwidthFactor(2));
      std::fwrite(line, 1, static_cast<std::size_t>(len), sink);
    }
    std::fflush(sink);
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnprintfBaseline)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PeakMemory(benchmark::State& state) {
  cmdline::bench::PeakMemory(state, COILCALC_BINARY, Args(state.range(0)));
}
BENCHMARK(BM_PeakMemory)->Arg(10000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
