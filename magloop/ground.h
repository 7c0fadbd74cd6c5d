// SPDX-License-Identifier: GPL-3.0-or-later
// A small loop over the ground: how much of its power the ground absorbs
// and how much reaches the sky, and where it goes.
//
// The loop carries the standing-wave current of a short-circuited line fed
// at its gap, I(s) = I cos(k (s - L/2)) / cos(k L / 2), s the distance along
// the conductor from the gap, L the conductor's length (the perimeter times
// the turns), k the free-space wavenumber;
// I is the current through the capacitor, to which every resistance here is
// referred. That current holds the loop's magnetic dipole and, through its
// unevenness, the electric dipole across the gap; its whole extent is kept,
// not only its moments, since a loop a metre up is as large as its height.
// The ground's reflection of each plane wave of the current's spectrum
// (the Sommerfeld integral, in Wait's form for a loop over a conducting
// half-space) gives the change of input resistance; the far field, direct
// plus the reflection off the soil, gives the power through the upper
// hemisphere. docs/physics.md (the ground) states the relations and their sources.
//
// Assumed: a thin conductor (height at least a few conductor radii), the
// current distribution of free space (the ground's pull on it is left out),
// a smooth, homogeneous, non-magnetic soil, steady state, RMS or peak alike
// (resistances do not depend on which). Trusted up to a perimeter of about
// a third of a wavelength, where the small-loop current form still holds
// (its free-space radiation resistance is 15 % below NEC-2's at 0.31);
// refused above kLargestPerimeterWavelengths.
#pragma once

#include <array>
#include <complex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "magloop/loop.h"  // CapacitorPlace
#include "magloop/soil.h"

namespace magloop {

enum class LoopPlane { kVertical, kHorizontal };

// A circle (sides == 0) by its diameter, or a regular polygon of `sides`
// sides (at least 3) by its perimeter, standing on a side when vertical.
// The conductor is seen as a thin round wire of that diameter: only the
// minimum height depends on it (a strip enters as twice its equivalent
// radius).
struct LoopShape {
  int sides = 0;
  double size_m = 1;  // the circle's diameter or the polygon's perimeter (a turn's)
  double conductor_diameter_m = 0.02;
};

struct LoopOverGround {
  LoopShape shape;
  LoopPlane plane = LoopPlane::kVertical;
  double height_m = 1;  // conductor axis at the loop's lowest point
  CapacitorPlace capacitor = CapacitorPlace::kTop;
  double frequency_hz = 7.1e6;
  Ground ground;
  // Several turns in series, each displaced from the one before by the
  // pitch along the loop's axis: a vertical loop's side by side (centred on
  // the plane y = 0, each with its lowest point at the height), a
  // horizontal loop's stacked upwards (the lowest turn at the height). The
  // current runs through them as one conductor of turns times the
  // perimeter, its gap where the first turn starts and the last ends, the
  // standing wave above along the whole conductor (docs/physics.md: why
  // that form and not a slower wave).
  int turns = 1;
  double pitch_m = 0;
  // The loop's mirror image in the plane y = 0 (several turns wound the
  // other way; one turn is its own image). Over the ground both have the
  // same figures (the tests hold a winding and its image to that).
  bool mirrored = false;
};

// The resistances of one loop, referred to the capacitor's current.
struct GroundFigures {
  double free_space_radiation_resistance_ohm;
  // Radiation plus ground loss: the perfectly conducting loop's input
  // resistance over this ground.
  double input_resistance_ohm;
  double sky_radiation_resistance_ohm;  // power through the upper hemisphere
  double ground_loss_ohm;               // power absorbed in the soil
};

// No figure: an integral stopped short of its tolerance (which one, how
// far), or the loop is too large for the current form above.
struct GroundFault {
  enum Kind { kNotConverged, kOutsideModel } kind;
  std::string message;
};

using GroundResult = std::variant<GroundFigures, GroundFault>;

// How hard the integrals try: each outer integral to `tolerance` of its
// value, bisecting at most `depth` times.
struct QuadratureLimits {
  double tolerance = 1e-4;
  unsigned depth = 12;
};

// The loop as current elements, for the integrals below.
class LoopCurrent {
 public:
  // The loop's elements: at most a tenth of the wavelength long and at most
  // a quarter of their height over the ground (a vertical circle low over
  // the ground graded, see the constructor), at least `minimum_elements`.
  explicit LoopCurrent(const LoopOverGround& loop, int minimum_elements = 16,
                       QuadratureLimits limits = {});

  // The resistances, or the fault of the first integral that did not
  // reach its tolerance.
  GroundResult Resistances() const;

  // The power gain over an isotropic radiator at that elevation (degrees
  // above the horizon) and azimuth (degrees from the loop's plane for a
  // vertical loop, from the line through the gap and the centre for a
  // horizontal one), with the input power that of the loop's resistance
  // given plus `loss_ohm` (a conductor loss, say). In dBi.
  double GainDbi(double elevation_deg, double azimuth_deg, double input_resistance_ohm,
                 double loss_ohm = 0) const;

  int Elements() const { return static_cast<int>(x_.size()); }

  // The perimeter above which the current form is not trusted, in
  // wavelengths: a single turn resonates near 0.47.
  static constexpr double kLargestPerimeterWavelengths = 0.4;

 private:
  // A pair of elements (i <= j) for the integrals over azimuth: its
  // horizontal offset (an index into Pairs::offsets) and the products of the two
  // moments that the Bessel functions multiply, each counted twice off the
  // diagonal (the pair (j, i) with it): with h the two horizontal moments'
  // dot product and a_i, a_j each along the offset,
  struct Pair {
    std::size_t i = 0, j = 0, offset = 0;
    double horizontal = 0;    // h
    double across = 0;        // 2 a_i a_j - h
    double tilt = 0;          // w_zj a_i - w_zi a_j
    double upright = 0;       // w_zi w_zj
    double mixed = 0;         // w_zi q_j + q_i w_zj, q the charge's share
    double charge = 0;        // q_i q_j
    double theta_tilt_i = 0;  // a_i
    double theta_tilt_j = 0;  // a_j
  };
  // The same pair over the whole sphere of free space: k times the offset,
  // the moments' dot product and the product of each along the offset.
  struct FreeSpacePair {
    double kr = 0, count = 1, dot = 0, along = 0;
  };
  // Every pair, their distinct horizontal offsets (m), and the pairs over
  // the sphere of free space.
  struct Pairs {
    std::vector<Pair> pairs;
    std::vector<double> offsets;
    std::vector<FreeSpacePair> free_space;
  };
  Pairs BuildPairs() const;
  static void OffsetBessels(const Pairs& table, double kt, std::vector<std::array<double, 3>>& bessel);
  double FreeSpaceResistance(const Pairs& table) const;
  double SkyPowerOverAzimuth(const Pairs& table, double theta, std::vector<std::array<double, 3>>& bessel,
                             std::vector<std::complex<double>>& per_element) const;
  double SkyResistance(const Pairs& table, double& error, bool& converged) const;
  double SpectralResistance(const Pairs& table, bool evanescent, double free_ohm, double& error,
                            bool& converged) const;
  double FarFieldPower(double theta, double phi, bool over_ground) const;

  LoopOverGround loop_;
  QuadratureLimits limits_;
  double omega_;
  double k0_;
  double perimeter_m_;
  double lowest_m_;  // the lowest element's height
  // Element positions (m) and current moments I(s) ds t (A m), element by
  // element.
  std::vector<double> x_, y_, z_, wx_, wy_, wz_;
  // Each element's dI/ds ds (A): its share of the line charge, times j / omega.
  std::vector<double> charge_;
};

GroundResult EvaluateGround(const LoopOverGround& loop);

// The input checks: the reason for refusing, or nothing when accepted.
// The lowest height is this many conductor radii.
inline constexpr double kMinimumHeightRadii = 5;
std::optional<std::string> CheckHeight(double height_m, double conductor_diameter_m);
std::optional<std::string> CheckLoopShape(const LoopShape& shape);

}  // namespace magloop
