// SPDX-License-Identifier: GPL-3.0-or-later
// A sweep's rows on 1 thread, 2 and every core (--jobs), through the whole
// command-line path with the rows written to /dev/null, in the same run:
// the 1-thread run of each sweep is its baseline, and each run reports its
// speed-up over it. Two sweeps: a 3 m circle over average ground, 20
// heights at 9 frequencies (180 rows of milliseconds each: the threads
// share the ground's integrals), and the 100,000-row free-space frequency
// sweep of the model bench (rows of microseconds, one set-up: the writing
// of the rows, on one thread, bounds it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cmdline/bench/sweep_bench.h"
#include "cmdline/run.h"
#include "magloop/loop_row.h"

namespace magloop {
namespace {

std::vector<std::string> SweepArgs(int which) {
  if (which == 0) {
    return {"-P", "3", "-d", "22", "--ground", "average", "--height", "0.5:10:0.5", "-f", "3.5:7.5:0.5",
            "--format", "csv"};
  }
  return {"--diameter", "1", "-d", "10", "-f", cmdline::bench::FrequencyRange(100000), "--format", "csv"};
}

std::map<int, double> g_one_thread_seconds;

// range(0): the sweep; range(1): the threads, 0 for every core.
void BM_SweepJobs(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const int jobs = state.range(1) == 0 ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))
                                       : static_cast<int>(state.range(1));
  std::vector<std::string> args = SweepArgs(which);
  args.insert(args.end(), {"--jobs", std::to_string(jobs)});
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::FILE* sink = std::fopen("/dev/null", "w");
  double seconds = 0;
  for (auto _ : state) {
    MagloopProgram program;
    const auto start = std::chrono::steady_clock::now();
    if (cmdline::RunCommandLine(program, argv, sink, stderr) != 0) state.SkipWithError("the sweep did not end with 0");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::fclose(sink);
  seconds /= static_cast<double>(state.iterations());
  if (jobs == 1) g_one_thread_seconds[which] = seconds;
  state.counters["jobs"] = jobs;
  if (g_one_thread_seconds.count(which)) state.counters["speed_up"] = g_one_thread_seconds[which] / seconds;
}
// Each sweep's 1-thread baseline first, then 2 threads and every core (0).
BENCHMARK(BM_SweepJobs)
    ->Args({0, 1})->Args({0, 2})->Args({0, 0})
    ->Args({1, 1})->Args({1, 2})->Args({1, 0})
    ->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace magloop
