// SPDX-License-Identifier: GPL-3.0-or-later
#include "magloop/pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <boost/math/quadrature/gauss.hpp>
#include <boost/math/tools/minima.hpp>

#include "magloop/constants.h"

namespace magloop {
namespace {

// The loop with its height (which sets the elements' length) in free space.
LoopOverGround InFreeSpace(LoopOverGround loop) {
  loop.ground = Ground{};
  return loop;
}

// The module's free-space radiation resistance of `current` (a loop in
// free space), (1 / 4 pi) times the sphere's integral of its gain with 1
// ohm: Gauss-Legendre of 4 points over sin(elevation) and the trapezoidal
// rule of 8 azimuths, of which 5 are evaluated where the loop is symmetric
// about the plane of azimuths 0 and 180 (one turn), all 8 for a winding. A loop up to 0.4 wavelength round
// is no more than that across, so its power pattern is a low-order
// polynomial of the direction and the rule nearly exact for it: within
// 1.4e-8 of the ground module's adaptive integral on circles, polygons and
// both planes up to 0.38 wavelength round (6 azimuths: 6e-6; 8 by 12
// points: 2e-14). The rows take it at every frequency of a sweep, so it is
// kept small.
double FreeSpaceRadiationOhm(const LoopCurrent& current, bool mirror_symmetric) {
  constexpr int kAzimuths = 8;
  auto over_azimuth = [&](double s) {
    const double elevation = std::asin(s) * 180 / kPi;
    double sum = 0;
    if (mirror_symmetric) {
      for (int m = 0; m <= kAzimuths / 2; ++m) {
        const double weight = m == 0 || m == kAzimuths / 2 ? 1 : 2;
        sum += weight * std::pow(10.0, current.GainDbi(elevation, 360.0 * m / kAzimuths, 1) / 10);
      }
    } else {
      for (int m = 0; m < kAzimuths; ++m) {
        sum += std::pow(10.0, current.GainDbi(elevation, 360.0 * m / kAzimuths, 1) / 10);
      }
    }
    return sum * 2 * kPi / kAzimuths;
  };
  return boost::math::quadrature::gauss<double, 4>::integrate(over_azimuth, -1.0, 1.0) / (4 * kPi);
}

// Two gains this close are the same direction's mirror, not a better one.
constexpr double kSameDb = 1e-9;

}  // namespace

LoopPattern::LoopPattern(const LoopOverGround& loop, double model_free_radiation_ohm)
    : current_(loop),
      lossy_ground_(loop.ground.kind == GroundKind::kLossy),
      free_space_(loop.ground.kind == GroundKind::kFreeSpace),
      vertical_(loop.plane == LoopPlane::kVertical),
      mirror_symmetric_(loop.turns <= 1) {
  const double perimeter_m = loop.shape.sides == 0 ? kPi * loop.shape.size_m : loop.shape.size_m;
  if (perimeter_m * loop.frequency_hz / kSpeedOfLight > LoopCurrent::kLargestPerimeterWavelengths) {
    // The module's own refusal, which it gives before any integral.
    const GroundResult refused = current_.Resistances();
    if (const auto* fault = std::get_if<GroundFault>(&refused)) {
      fault_ = *fault;
      return;
    }
  }
  const double module_ohm = free_space_ ? FreeSpaceRadiationOhm(current_, mirror_symmetric_)
                                        : FreeSpaceRadiationOhm(LoopCurrent(InFreeSpace(loop)), mirror_symmetric_);
  module_per_model_ = module_ohm / model_free_radiation_ohm;
}

double LoopPattern::GainDbi(double elevation_deg, double azimuth_deg, double total_resistance_ohm) const {
  if (lossy_ground_ && elevation_deg == 0) return -HUGE_VAL;
  return current_.GainDbi(elevation_deg, azimuth_deg, total_resistance_ohm * module_per_model_);
}

LoopPattern::Peak LoopPattern::Maximum(double total_resistance_ohm) const {
  if (!peak_) peak_ = free_space_ && mirror_symmetric_ ? InPlanePeak() : SkyPeak();
  Peak peak = *peak_;
  peak.gain_dbi -= 10 * std::log10(total_resistance_ohm);
  return peak;
}

// Over the ground: a grid of the sky, then each angle refined in turn by
// Brent's method within a grid step either side, elevation first (the
// lobes over the ground are narrower in it), twice.
LoopPattern::Peak LoopPattern::SkyPeak() const {
  auto gain = [this](double elevation, double azimuth) { return GainDbi(elevation, azimuth, 1); };
  Peak best{-HUGE_VAL, 0, 0};
  constexpr int kElevationStep = 3, kAzimuthStep = 30;
  // A winding's whole turn of azimuth; one turn's half, the other its mirror.
  const int last_azimuth = mirror_symmetric_ ? 180 : 360 - kAzimuthStep;
  for (int e = 0; e <= 90; e += kElevationStep) {
    for (int a = 0; a <= last_azimuth; a += kAzimuthStep) {
      const double g = gain(e, a);
      if (g > best.gain_dbi) best = {g, double(e), double(a)};
    }
  }
  constexpr int kBits = 24;
  for (int round = 0; round < 2; ++round) {
    std::uintmax_t iterations = 60;
    auto by_elevation = [&](double e) { return -gain(e, best.azimuth_deg); };
    const auto e = boost::math::tools::brent_find_minima(by_elevation, std::max(0.0, best.elevation_deg - kElevationStep),
                                                         std::min(90.0, best.elevation_deg + kElevationStep), kBits,
                                                         iterations);
    if (-e.second > best.gain_dbi) best = {-e.second, e.first, best.azimuth_deg};
    iterations = 60;
    auto by_azimuth = [&](double a) { return -gain(best.elevation_deg, a); };
    const double low = mirror_symmetric_ ? std::max(0.0, best.azimuth_deg - kAzimuthStep)
                                         : best.azimuth_deg - kAzimuthStep;
    const double high = mirror_symmetric_ ? std::min(180.0, best.azimuth_deg + kAzimuthStep)
                                          : best.azimuth_deg + kAzimuthStep;
    const auto a = boost::math::tools::brent_find_minima(by_azimuth, low, high, kBits, iterations);
    if (-a.second > best.gain_dbi) best = {-a.second, best.elevation_deg, a.first};
  }
  if (!mirror_symmetric_) {
    best.azimuth_deg = std::fmod(best.azimuth_deg + 360, 360);
    return best;
  }
  // A loop symmetric front to back (its gap on the axis) has the same peak
  // at 180 less the azimuth: the one nearer 0 is said.
  if (best.azimuth_deg > 90 && gain(best.elevation_deg, 180 - best.azimuth_deg) >= best.gain_dbi - kSameDb) {
    best.azimuth_deg = 180 - best.azimuth_deg;
  }
  return best;
}

// In free space the pattern is symmetric about the loop's plane, and in
// that plane both the magnetic dipole and the electric dipole of the
// current's unevenness across the gap (which lies in it) radiate their
// most: the peak is on the plane's half circle above the horizon (for a
// horizontal loop the horizon itself), found along it by a 30 degree grid
// and Brent's method. The tests hold it to every direction of a grid.
LoopPattern::Peak LoopPattern::InPlanePeak() const {
  // t from 0 to 180 degrees along the half circle.
  auto direction = [this](double t) {
    if (!vertical_) return Peak{0, 0, t};
    return t <= 90 ? Peak{0, t, 0} : Peak{0, 180 - t, 180};
  };
  auto gain = [&](double t) {
    const Peak d = direction(t);
    return GainDbi(d.elevation_deg, d.azimuth_deg, 1);
  };
  constexpr int kStep = 30;
  double best_t = 0, best = -HUGE_VAL;
  for (int t = 0; t <= 180; t += kStep) {
    const double g = gain(t);
    if (g > best) best = g, best_t = t;
  }
  std::uintmax_t iterations = 60;
  const auto r = boost::math::tools::brent_find_minima([&](double t) { return -gain(t); },
                                                       std::max(0.0, best_t - kStep), std::min(180.0, best_t + kStep),
                                                       12, iterations);
  if (-r.second > best) best = -r.second, best_t = r.first;
  if (best_t > 90 && gain(180 - best_t) >= best - kSameDb) best_t = 180 - best_t;  // as above
  Peak peak = direction(best_t);
  peak.gain_dbi = best;
  return peak;
}

}  // namespace magloop
