// SPDX-License-Identifier: GPL-3.0-or-later
// One evaluation of a loop over the ground against one nec2c run (GN 2,
// Sommerfeld-Norton) of the same loop, in the same run: the ratio of the
// two times is the figure, the aim 1/30.
#include <benchmark/benchmark.h>

#include "magloop/ground.h"
#include "magloop/over_ground.h"
#include "magloop/soil.h"
#include "magloop/tests/nec_ground_support.h"

namespace {

magloop::LoopOverGround Loop() {
  magloop::LoopOverGround loop;
  loop.shape = magloop::LoopShape{0, 1, 0.02};  // a 1 m circle of 20 mm tube
  loop.plane = magloop::LoopPlane::kVertical;
  loop.height_m = 1;
  loop.frequency_hz = 7.1e6;
  loop.ground = *magloop::GroundNamed("average");
  return loop;
}

void BM_GroundEvaluation(benchmark::State& state) {
  const auto loop = Loop();
  for (auto _ : state) {
    auto result = magloop::EvaluateGround(loop);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_GroundEvaluation)->Unit(benchmark::kMillisecond);

// The baseline: nec2c on the same loop, deck written and output read; the
// impedance alone (XQ), without the comparisons' pattern over the sky.
void BM_Nec2cGroundRun(benchmark::State& state) {
  std::string deck = magloop::test::GroundDeck(Loop());
  deck.replace(deck.find("RP 0 46 73 1001 0 0 2 5"), 23, "XQ");
  for (auto _ : state) {
    auto answer = magloop::test::RunNec(deck);
    if (!answer) state.SkipWithError("nec2c failed");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_Nec2cGroundRun)->Unit(benchmark::kMillisecond);

// Two turns of 10 mm at 30 mm on the 1 m circle, 1 m over average soil at
// 7.1 MHz: the program's shares against nec2c on the program's helix deck
// over the ground. Vertical with the capacitor at the top (one evaluation)
// and horizontal (the winding and its mirror image, two evaluations of a
// sky integral over half the azimuths that is no longer a period).
magloop::Loop Winding() {
  magloop::Loop loop;
  loop.perimeter_m = 3.14159265358979;
  loop.conductor_diameter_m = 0.01;
  loop.conductivity_s_per_m = 5.8e7;
  loop.turns = 2;
  loop.pitch_m = 0.03;
  return loop;
}

magloop::GroundSetting WindingSetting(magloop::LoopPlane plane = magloop::LoopPlane::kVertical) {
  magloop::GroundSetting setting;
  setting.ground = *magloop::GroundNamed("average");
  setting.height_m = 1;
  setting.plane = plane;
  return setting;
}

void BM_GroundSharesTwoTurns(benchmark::State& state) {
  const auto loop = Winding();
  const auto setting = WindingSetting();
  for (auto _ : state) {
    auto shares = magloop::ModelGroundShares(loop, setting, 7.1e6, 0.045);
    benchmark::DoNotOptimize(shares);
  }
}
BENCHMARK(BM_GroundSharesTwoTurns)->Unit(benchmark::kMillisecond);

void BM_GroundSharesTwoTurnsHorizontal(benchmark::State& state) {
  const auto loop = Winding();
  const auto setting = WindingSetting(magloop::LoopPlane::kHorizontal);
  for (auto _ : state) {
    auto shares = magloop::ModelGroundShares(loop, setting, 7.1e6, 0.045);
    benchmark::DoNotOptimize(shares);
  }
}
BENCHMARK(BM_GroundSharesTwoTurnsHorizontal)->Unit(benchmark::kMillisecond);

void BM_Nec2cGroundRunTwoTurns(benchmark::State& state) {
  std::string deck = magloop::GroundNecDeck(Winding(), WindingSetting(), {7.1e6});
  deck.replace(deck.find("RP 0 46 73 1001 0 0 2 5"), 23, "XQ");
  for (auto _ : state) {
    auto answer = magloop::test::RunNec(deck);
    if (!answer) state.SkipWithError("nec2c failed");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_Nec2cGroundRunTwoTurns)->Unit(benchmark::kMillisecond);

}  // namespace
