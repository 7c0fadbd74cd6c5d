// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line benchmarks both programs run: a 100,000-row CSV sweep
// through the whole command-line path against a baseline loop that the
// program supplies (the same model on the same inputs, each value written
// with snprintf into one buffered stream), and the peak memory of the built
// program for 10^4 and 10^6 rows.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cmdline/run.h"

namespace cmdline::bench {

// The frequencies of the sweep: `rows` values from 3 MHz in steps of 0.0001.
inline std::string FrequencyRange(long rows) {
  char stop[32];
  std::snprintf(stop, sizeof stop, "%.4f", 3 + (rows - 1) * 0.0001);
  return "3:" + std::string(stop) + ":0.0001";
}

// The command-line path, rows into /dev/null.
inline void RunSweep(benchmark::State& state, Program& program, std::vector<std::string> args) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  for (auto _ : state) {
    const int code = RunCommandLine(program, argv, sink, stderr);
    if (code != 0) state.SkipWithError("the sweep did not end with 0");
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Runs the built program with `args`, its output into /dev/null, and
// reports its peak resident memory in KiB.
inline void PeakMemory(benchmark::State& state, const char* binary, std::vector<std::string> args) {
  long peak = 0;
  for (auto _ : state) {
    const pid_t pid = fork();
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      std::vector<char*> argv{const_cast<char*>(binary)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary, argv.data());
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the program failed");
    peak = usage.ru_maxrss;
  }
  state.counters["peak_kib"] = static_cast<double>(peak);
}

}  // namespace cmdline::bench
