// SPDX-License-Identifier: GPL-3.0-or-later
// The number work of one data cycle against the C library doing the nearest
// equivalent in the same run: reading an entry (strtof) and writing the
// twelve results (snprintf "%g").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "multiturn/format_free.h"
#include "multiturn/loop_model.h"
#include "multiturn/scan_number.h"

namespace multiturn {
namespace {

const LoopInputs kCycle{7.1f, 20, 1, 100, 100};

LoopResults CycleResults() {
  return EvaluateLoop(kCycle, SelectMaterial(1, 0)).results;
}

void BM_EvaluateLoop(benchmark::State& state) {
  const float sigma = SelectMaterial(1, 0);
  LoopInputs in = kCycle;
  for (auto _ : state) {
    benchmark::DoNotOptimize(in);
    LoopOutcome out = EvaluateLoop(in, sigma);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_EvaluateLoop);

void BM_FormatFreeTwelveResults(benchmark::State& state) {
  const LoopResults r = CycleResults();
  const float* values = &r.L;
  std::size_t total = 0;
  for (auto _ : state) {
    for (int i = 0; i < 12; ++i) {
      std::string text = FormatFree(values[i]);
      total += text.size();
      benchmark::DoNotOptimize(text);
    }
  }
  benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_FormatFreeTwelveResults);

void BM_SnprintfTwelveResults(benchmark::State& state) {
  const LoopResults r = CycleResults();
  const float* values = &r.L;
  char buf[32];
  for (auto _ : state) {
    for (int i = 0; i < 12; ++i) {
      int n = std::snprintf(buf, sizeof buf, "%g", static_cast<double>(values[i]));
      benchmark::DoNotOptimize(n);
      benchmark::DoNotOptimize(buf);
    }
  }
}
BENCHMARK(BM_SnprintfTwelveResults);

void BM_EvaluateAndFormatCycle(benchmark::State& state) {
  const float sigma = SelectMaterial(1, 0);
  LoopInputs in = kCycle;
  for (auto _ : state) {
    benchmark::DoNotOptimize(in);
    const LoopOutcome out = EvaluateLoop(in, sigma);
    const float* values = &out.results.L;
    for (int i = 0; i < 12; ++i) {
      std::string text = FormatFree(values[i]);
      benchmark::DoNotOptimize(text);
    }
  }
}
BENCHMARK(BM_EvaluateAndFormatCycle);

const char* const kEntries[] = {"7.1", "100"};

void BM_ConvertNumberEntry(benchmark::State& state) {
  const std::string line = kEntries[state.range(0)];
  for (auto _ : state) {
    benchmark::DoNotOptimize(line.data());
    NumberEntry e = ConvertNumberEntry(line);
    benchmark::DoNotOptimize(e);
  }
  state.SetLabel(line);
}
BENCHMARK(BM_ConvertNumberEntry)->Arg(0)->Arg(1);

void BM_ScanNumber(benchmark::State& state) {
  const std::string line = kEntries[state.range(0)];
  for (auto _ : state) {
    benchmark::DoNotOptimize(line.data());
    ScannedNumber n = ScanNumber(line, 0);
    benchmark::DoNotOptimize(n);
  }
  state.SetLabel(line);
}
BENCHMARK(BM_ScanNumber)->Arg(0)->Arg(1);

void BM_Strtof(benchmark::State& state) {
  const std::string line = kEntries[state.range(0)];
  for (auto _ : state) {
    benchmark::DoNotOptimize(line.data());
    char* end = nullptr;
    float v = std::strtof(line.c_str(), &end);
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(end);
  }
  state.SetLabel(line);
}
BENCHMARK(BM_Strtof)->Arg(0)->Arg(1);

}  // namespace
}  // namespace multiturn
