// SPDX-License-Identifier: GPL-3.0-or-later
// Where the loop radiates, in the program's figures: the power gain over an
// isotropic radiator in each direction, in free space or over the ground,
// with the input power of the matched loop (its losses counted).
//
// The far field is the ground module's (ground.h: the loop's current
// elements, direct plus the soil's reflection), its power scaled as the
// program scales the module's resistances (over_ground.h): by the model's
// free-space radiation resistance over the module's. The pattern's
// integral over the sky is then the model's sky radiation resistance, and
// the gain over the loop's total resistance R (the model's, over the
// ground, the added losses included) is
//   G = 4 pi U / P_in = eta k^2 |N|^2 s / (4 pi R),
// U the radiation intensity of the current's radiation vector N, P_in =
// R I^2 / 2, s the scale (the far field of a current distribution,
// Balanis, Antenna Theory, ch. 6). Averaged over the sphere (free space)
// or twice over the upper hemisphere, G is the efficiency.
//
// Angles: elevation in degrees above the horizon; azimuth in degrees from
// the loop's plane for a vertical loop, from the line through the gap and
// the centre for a horizontal one. Both loops are symmetric about the
// plane at azimuth 0 and 180, so azimuths 0 to 180 hold every direction.
#pragma once

#include <optional>
#include <string>

#include "magloop/ground.h"

namespace magloop {

class LoopPattern {
 public:
  // The ground module's loop (GroundLoopOf) and the model's free-space
  // radiation resistance of the same loop at the same frequency.
  LoopPattern(const LoopOverGround& loop, double model_free_radiation_ohm);

  // Why there is no pattern: the module's free-space integral did not
  // converge, or the loop is outside its range. Nothing when there is one.
  const std::optional<GroundFault>& Fault() const { return fault_; }

  // The gain in dBi with the loop's total resistance; minus infinity in an
  // exact null: over a lossy ground along the horizon, where the soil
  // reflects either polarisation with -1 and the direct wave is cancelled
  // (the sum's rounding would give some -300 dBi instead).
  double GainDbi(double elevation_deg, double azimuth_deg, double total_resistance_ohm) const;

  // The direction of the most gain over elevation 0 to 90 and azimuth 0 to
  // 180 (one turn, whose pattern is its own mirror) or 0 to 360 (a
  // winding), and that gain: over the ground, and for a winding, a grid of
  // 3 by 30 degrees, then each angle refined in turn by Brent's method; one
  // turn in free space along the loop's plane, where it lies (pattern.cc).
  struct Peak {
    double gain_dbi = 0, elevation_deg = 0, azimuth_deg = 0;
  };
  Peak Maximum(double total_resistance_ohm) const;

 private:
  Peak SkyPeak() const;
  Peak InPlanePeak() const;

  LoopCurrent current_;
  bool lossy_ground_, free_space_, vertical_;
  // One turn's pattern is the same at azimuths a and -a (the loop is
  // symmetric about the plane of 0 and 180 degrees); a winding's is not.
  bool mirror_symmetric_;
  std::optional<GroundFault> fault_;
  // The module's ohms for one of the model's: its free-space radiation
  // resistance over the model's.
  double module_per_model_ = 1;
  mutable std::optional<Peak> peak_;  // with a total resistance of 1 ohm
};

}  // namespace magloop
