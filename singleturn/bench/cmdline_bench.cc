// SPDX-License-Identifier: GPL-3.0-or-later
// hoopeff's command line: a 100,000-row CSV sweep over frequency against a
// baseline that converts the same texts, runs the same loop model and
// writes each value with snprintf into one buffered stream; and the built
// program's peak memory for 10^4 and 10^6 rows (flat in the rows).
#include <cstdio>

#include "cmdline/bench/sweep_bench.h"
#include "cmdline/summary.h"
#include "singleturn/loop_model.h"
#include "singleturn/loop_row.h"
#include "singleturn/real_text.h"

namespace {

using namespace singleturn;

std::vector<std::string> Args(long rows) {
  return {"-s", "C", "-P", "3", "-d", "22", "-H", "1", "-f", cmdline::bench::FrequencyRange(rows),
          "--format", "csv"};
}

void BM_CommandLineCsv(benchmark::State& state) {
  HoopeffProgram program;
  cmdline::bench::RunSweep(state, program, Args(state.range(0)));
}
BENCHMARK(BM_CommandLineCsv)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SnprintfBaseline(benchmark::State& state) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  const Shape& shape = *FindShape('C');
  LoopModel m;
  for (auto _ : state) {
    char text[32], line[768];
    for (long i = 0; i < state.range(0); ++i) {
      std::snprintf(text, sizeof text, "%.4f", 3 + i * 0.0001);
      const Real f = *TextToReal(text);
      m.Evaluate({3_r, 22_r, 1_r, f, 100_r}, shape);
      const Real eff = m.EfficiencyPercent(), s = m.SPoints();
      const int len = std::snprintf(
          line, sizeof line,
          "circle,%.14g,%.14g,%.14g,%.14g,%.14g,results,,%.14g,%.14g,%.14g,%.14g,%.14g,%.14g,%.14g,%.14g,"
          "%.14g,%.14g,%.14g,%.14g,%.14g,%.14g,%.14g,,,%.17g\r\n",
          m.P.ToDouble(), m.d.ToDouble(), m.H.ToDouble(), m.F.ToDouble(), m.W.ToDouble(), m.E.ToDouble(),
          m.L.ToDouble(), m.Dc.ToDouble(), m.n.ToDouble(), m.Ct.ToDouble(), m.I.ToDouble(), m.V.ToDouble(),
          m.Q.ToDouble(), m.B.ToDouble(), m.Rr.ToDouble(), m.Rc.ToDouble(), m.Rg.ToDouble(), eff.ToDouble(),
          m.Ldb.ToDouble(), s.ToDouble(), m.B.ToDouble() * cmdline::SwrBandwidthFactor(2));
      std::fwrite(line, 1, static_cast<std::size_t>(len), sink);
    }
    std::fflush(sink);
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnprintfBaseline)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PeakMemory(benchmark::State& state) {
  cmdline::bench::PeakMemory(state, HOOPEFF_BINARY, Args(state.range(0)));
}
BENCHMARK(BM_PeakMemory)->Arg(10000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
