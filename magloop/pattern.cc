// SPDX-License-Identifier: GPL-3.0-or-later
#include "magloop/pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <boost/math/tools/minima.hpp>

namespace magloop {
namespace {

// The module's free-space radiation resistance for the same elements: the
// loop with its height (which sets the elements' length) in free space.
LoopOverGround InFreeSpace(LoopOverGround loop) {
  loop.ground = Ground{};
  return loop;
}

}  // namespace

LoopPattern::LoopPattern(const LoopOverGround& loop, double model_free_radiation_ohm)
    : current_(loop), lossy_ground_(loop.ground.kind == GroundKind::kLossy) {
  const GroundResult free = loop.ground.kind == GroundKind::kFreeSpace
                                ? current_.Resistances()
                                : LoopCurrent(InFreeSpace(loop)).Resistances();
  if (const auto* fault = std::get_if<GroundFault>(&free)) {
    fault_ = *fault;
    return;
  }
  module_per_model_ = std::get<GroundFigures>(free).free_space_radiation_resistance_ohm / model_free_radiation_ohm;
}

double LoopPattern::GainDbi(double elevation_deg, double azimuth_deg, double total_resistance_ohm) const {
  if (lossy_ground_ && elevation_deg == 0) return -HUGE_VAL;
  return current_.GainDbi(elevation_deg, azimuth_deg, total_resistance_ohm * module_per_model_);
}

LoopPattern::Peak LoopPattern::Maximum(double total_resistance_ohm) const {
  if (!peak_) {
    // In the module's terms at 1 ohm; the total resistance only shifts it.
    auto gain = [this](double elevation, double azimuth) { return GainDbi(elevation, azimuth, 1 / module_per_model_); };
    Peak best{-HUGE_VAL, 0, 0};
    constexpr int kElevationStep = 3, kAzimuthStep = 30;
    for (int e = 0; e <= 90; e += kElevationStep) {
      for (int a = 0; a <= 180; a += kAzimuthStep) {
        const double g = gain(e, a);
        if (g > best.gain_dbi) best = {g, double(e), double(a)};
      }
    }
    // The lobe is broad against the grid: refine each angle within a grid
    // step either side, elevation first (the lobes of a loop over the
    // ground are narrower in it), twice.
    constexpr int kBits = 24;
    std::uintmax_t iterations = 60;
    for (int round = 0; round < 2; ++round) {
      auto by_elevation = [&](double e) { return -gain(e, best.azimuth_deg); };
      const auto e = boost::math::tools::brent_find_minima(
          by_elevation, std::max(0.0, best.elevation_deg - kElevationStep),
          std::min(90.0, best.elevation_deg + kElevationStep), kBits, iterations);
      if (-e.second > best.gain_dbi) best = {-e.second, e.first, best.azimuth_deg};
      iterations = 60;
      auto by_azimuth = [&](double a) { return -gain(best.elevation_deg, a); };
      const auto a = boost::math::tools::brent_find_minima(
          by_azimuth, std::max(0.0, best.azimuth_deg - kAzimuthStep), std::min(180.0, best.azimuth_deg + kAzimuthStep),
          kBits, iterations);
      if (-a.second > best.gain_dbi) best = {-a.second, best.elevation_deg, a.first};
      iterations = 60;
    }
    peak_ = best;
  }
  Peak peak = *peak_;
  peak.gain_dbi -= 10 * std::log10(total_resistance_ohm * module_per_model_);
  return peak;
}

}  // namespace magloop
