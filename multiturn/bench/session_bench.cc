// SPDX-License-Identifier: GPL-3.0-or-later
// A long redirected session through the real teletype path (answers read by
// LineKeySource from a file, the dialogue written by StreamDisplay to
// /dev/null) against a baseline that reads the same numbers with strtof,
// calls the same EvaluateLoop and writes the same bytes through one buffered
// stdio stream. Before timing, both are run once into files and their bytes
// compared, so the baseline is known to do the same work.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/teletype.h"
#include "multiturn/coilcalc.h"
#include "multiturn/format_free.h"
#include "multiturn/loop_model.h"

namespace {

// Three cycles in turn: the first and fifth worked examples, and a loop too
// big for its frequency.
constexpr const char* kCycles[] = {
    "7.1\n20\n1\n100\n100\n",
    "9.5\n100\n4\n100\n100\n",
    "7.1\n20\n1\n500\n100\n",
};

std::string InputPath(int cycles) {
  static std::map<int, std::string> paths;
  auto it = paths.find(cycles);
  if (it != paths.end()) return it->second;
  std::string text = "1\n";
  for (int i = 0; i < cycles; ++i) text += kCycles[i % 3];
  text += "0\n";
  const std::string path = "/tmp/coilcalc_session_bench_" + std::to_string(getpid()) + "_" + std::to_string(cycles);
  std::ofstream(path, std::ios::binary) << text;
  paths[cycles] = path;
  return path;
}

int RunProgram(const std::string& input, const char* output) {
  const int in = open(input.c_str(), O_RDONLY);
  const int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int code;
  {
    console::LineKeySource keys(in);
    console::StreamDisplay display(out);
    console::Console con(keys, display);
    code = multiturn::RunCoilcalc(con);
  }
  close(in);
  close(out);
  return code;
}

// The same dialogue as plain stdio: every text the program writes, in the
// same order, the entries echoed behind their prompts.
struct Baseline {
  FILE* in;
  FILE* out;
  char line[300];

  void Line(const char* text) {
    std::fputs(text, out);
    std::fputc('\n', out);
  }
  // A prompt, the echoed answer and its line end; returns the answer.
  const char* Ask(const char* prompt) {
    std::fputs(prompt, out);
    std::fputs("? ", out);
    if (!std::fgets(line, sizeof line, in)) std::abort();
    std::fputs(line, out);  // the answer with its '\n'
    return line;
  }
  float AskNumber(const char* prompt) { return std::strtof(Ask(prompt), nullptr); }

  void Run() {
    static const char* kBanner[] = {"",
                                    " Calculation of magnetic Loop-Antenna (KELVOR/TRANEX)",
                                    " ====================================================",
                                    " 1 to 4 turns                Version 31.December 2003",
                                    "",
                                    " see the README of this project",
                                    " for details and further projects",
                                    "",
                                    "Material of loop:",
                                    "copper       = 1",
                                    "aluminium    = 2",
                                    "iron         = 3"};
    static const char* kLabels[] = {" Inductivity of loop     (uH) =", " Tunig capacitor         (pF) =",
                                    " Radiation resistance   (Ohm) =", " Loss resistance        (Ohm) =",
                                    " Xl                     (Ohm) =", " Q                            =",
                                    " Efficiency               (%) =", " Efficiency in db        (db) =",
                                    " Current in loop          (A) =", " Voltage at capacitor     (V) =",
                                    " Bandwidth SWR 1:2      (KHZ) =", " Length of coupling loop (cm) ="};
    const char* sep = " - - - - - - - - - - - - - -";
    for (const char* text : kBanner) Line(text);
    const float number = std::strtof(Ask("Selection  = "), nullptr);
    Line(sep);
    const float sigma = multiturn::SelectMaterial(number, 0);
    for (;;) {
      Line(" End = Input 0");
      multiturn::LoopInputs in{};
      in.F = AskNumber(" Frequency                (MHZ) ");
      if (in.F == 0) return;
      in.d = AskNumber(" Diameter of loopconductor (mm) ");
      in.N = AskNumber(" Number of turns of loop        ");
      if (in.N > 4) continue;
      in.Dcm = AskNumber(" Diameter of main loop     (cm) ");
      in.P = AskNumber(" RF-power in loop           (W) ");
      Line(sep);
      const multiturn::LoopOutcome outcome = multiturn::EvaluateLoop(in, sigma);
      if (outcome.too_big) {
        Line("");
        Line(">>> Loop too big <<<");
        continue;
      }
      const multiturn::LoopResults& r = outcome.results;
      const float values[] = {r.L, r.C, r.Rr, r.Rl, r.XL, r.Q, r.eta, r.E, r.I, r.V, r.B, r.K};
      for (int i = 0; i < 12; ++i) {
        std::fputs(kLabels[i], out);
        std::fputs(multiturn::FormatFree(values[i]).c_str(), out);
        std::fputs(" \n", out);
      }
      Line("");
      Line("");
    }
  }
};

void RunBaseline(const std::string& input, const char* output) {
  Baseline b{std::fopen(input.c_str(), "r"), std::fopen(output, "w"), {}};
  static char buffer[1 << 16];
  std::setvbuf(b.out, buffer, _IOFBF, sizeof buffer);
  b.Run();
  std::fclose(b.in);
  std::fclose(b.out);
}

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_Session(benchmark::State& state) {
  const int cycles = static_cast<int>(state.range(0));
  const std::string input = InputPath(cycles);
  for (auto _ : state) {
    if (RunProgram(input, "/dev/null") != 0) state.SkipWithError("the session did not end with 0");
  }
  state.counters["cycles"] = benchmark::Counter(static_cast<double>(cycles) * state.iterations(),
                                                benchmark::Counter::kIsRate);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}

void BM_Baseline(benchmark::State& state) {
  const int cycles = static_cast<int>(state.range(0));
  const std::string input = InputPath(cycles);
  for (auto _ : state) RunBaseline(input, "/dev/null");
  state.counters["cycles"] = benchmark::Counter(static_cast<double>(cycles) * state.iterations(),
                                                benchmark::Counter::kIsRate);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
}

BENCHMARK(BM_Session)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  // The baseline must write exactly what the program writes.
  const std::string input = InputPath(300);
  const std::string program_out = "/tmp/coilcalc_session_bench_program_" + std::to_string(getpid());
  const std::string baseline_out = "/tmp/coilcalc_session_bench_baseline_" + std::to_string(getpid());
  RunProgram(input, program_out.c_str());
  RunBaseline(input, baseline_out.c_str());
  const std::string a = ReadAll(program_out), b = ReadAll(baseline_out);
  unlink(program_out.c_str());
  unlink(baseline_out.c_str());
  if (a != b || a.empty()) {
    std::fprintf(stderr, "baseline and program write different bytes (%zu vs %zu)\n", b.size(), a.size());
    return 1;
  }
  std::fprintf(stderr, "baseline checked: both write the same %zu bytes for 300 cycles\n", a.size());

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (int cycles : {300, 1000, 100000}) unlink(InputPath(cycles).c_str());
  return 0;
}
