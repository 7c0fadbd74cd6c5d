// SPDX-License-Identifier: GPL-3.0-or-later
// coilcalc's tuning search against two baselines in the same run: one loop
// through the whole command-line path (the search's cost in single-loop
// runs), and the grid walked step by step through the same Tune from 1 kHz
// to the end the search finds (what the bisection saves).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cmdline/run.h"
#include "cmdline/tuning.h"
#include "multiturn/loop_row.h"

namespace {

const std::vector<std::string> kLoop = {"-d", "22", "-n", "1", "-D", "100", "--format", "json"};

void RunArgs(benchmark::State& state, std::vector<std::string> args) {
  multiturn::CoilcalcProgram program;
  std::FILE* sink = std::fopen("/dev/null", "w");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  for (auto _ : state) {
    if (cmdline::RunCommandLine(program, argv, sink, stderr) != 0) state.SkipWithError("exit status not 0");
  }
  std::fclose(sink);
}

void BM_TuningSearch(benchmark::State& state) {
  std::vector<std::string> args = kLoop;
  args.insert(args.end(), {"--capacitor", "10:150"});
  RunArgs(state, args);
}
BENCHMARK(BM_TuningSearch)->Unit(benchmark::kMicrosecond);

void BM_OneLoopBaseline(benchmark::State& state) {
  std::vector<std::string> args = kLoop;
  args.insert(args.end(), {"-f", "8.1332"});
  RunArgs(state, args);
}
BENCHMARK(BM_OneLoopBaseline)->Unit(benchmark::kMicrosecond);

// 1 kHz to 25.2244 MHz, the highest end of the search above.
void BM_GridWalkBaseline(benchmark::State& state) {
  multiturn::CoilcalcProgram program;
  std::vector<std::string> texts = {"copper", "", "22", "1", "100", "100"};
  std::vector<const std::string*> pointers;
  for (const std::string& t : texts) pointers.push_back(&t);
  cmdline::TuningPoint point;
  for (auto _ : state) {
    for (long long k = cmdline::kGridFirst; k <= 252244; ++k) {
      texts[multiturn::kFrequencyInput] = cmdline::GridText(k);
      program.Tune(pointers, point);
      benchmark::DoNotOptimize(point.value.data());
    }
  }
}
BENCHMARK(BM_GridWalkBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
