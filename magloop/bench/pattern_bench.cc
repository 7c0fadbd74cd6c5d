// SPDX-License-Identifier: GPL-3.0-or-later
// The elevation pattern of one loop over the ground, 91 elevations in the
// loop's plane and across it (magloop --pattern, the loop set up afresh
// each time and the CSV written), against one nec2c run of the same loop
// and ground with RP cards for the same 182 directions, in the same run.
// The figure is the ratio of the two times (pattern_over_nec2c); the aim
// is at most 1.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "magloop/loop_row.h"
#include "magloop/pattern_output.h"
#include "magloop/soil.h"
#include "magloop/tests/nec_ground_support.h"

namespace {

// A 1 m circle of 22 mm tube, vertical, 1 m over average soil, 7.1 MHz.
const std::vector<const char*> kArgs = {"--pattern", "--diameter", "1", "-d", "22", "-f", "7.1", "--ground",
                                        "average", "--height", "1", "--format", "csv"};

magloop::LoopOverGround Loop() {
  magloop::LoopOverGround loop;
  loop.shape = magloop::LoopShape{0, 1, 0.022};
  loop.plane = magloop::LoopPlane::kVertical;
  loop.height_m = 1;
  loop.frequency_hz = 7.1e6;
  loop.ground = *magloop::GroundNamed("average");
  return loop;
}

double g_nec_seconds = 0;

// The baseline: nec2c on the deck with the pattern at theta 0 to 90 by 1
// degree and phi 0 and 90, and without the deck's own hemisphere.
void BM_Nec2cPatternRun(benchmark::State& state) {
  std::string deck = magloop::test::GroundDeck(Loop());
  const std::string rp = "RP 0 46 73 1001 0 0 2 5";
  deck.replace(deck.find(rp), rp.size(), "RP 0 91 2 1000 0 0 1 90");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    magloop::NecGroundAnswer answer = magloop::RunGroundNecDeck(deck, false, NEC2C_EXECUTABLE);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!answer.error.empty() || answer.output.find("RADIATION PATTERNS") == std::string::npos) {
      state.SkipWithError("nec2c failed");
    }
    benchmark::DoNotOptimize(answer);
  }
  g_nec_seconds = seconds / static_cast<double>(state.iterations());
}

void BM_Pattern(benchmark::State& state) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    magloop::MagloopProgram program;  // nothing kept from the last run
    const int code = magloop::WritePattern(program, kArgs, sink, sink);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (code != 0) state.SkipWithError("--pattern failed");
  }
  std::fclose(sink);
  seconds /= static_cast<double>(state.iterations());
  if (g_nec_seconds > 0) {
    state.counters["pattern_over_nec2c"] = seconds / g_nec_seconds;
    state.counters["within_one_nec2c_run"] = seconds <= g_nec_seconds ? 1 : 0;
  }
}

}  // namespace

// The baseline first.
BENCHMARK(BM_Nec2cPatternRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pattern)->Unit(benchmark::kMillisecond)->UseRealTime();
