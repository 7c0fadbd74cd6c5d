// SPDX-License-Identifier: GPL-3.0-or-later
// The loop over the ground, for the program: what the ground does to the
// free-space loop's figures, from this program's ground module or from
// NEC-2 (nec2c with a Sommerfeld-Norton or a perfect ground).
//
// The ground moves the loop's resistance: of the perfectly conducting
// loop's input resistance over the ground only the sky's share is
// radiated; the rest (ground loss) heats the soil. The ground's change of
// the loop's reactance is left out: the tuning capacitance and the
// reactance slope stay those of free space (NEC-2 moves the reactance of
// a 1 m circle 0.5 to 3 m over average soil by under 0.1 % from 3.6 to
// 14.2 MHz; docs/physics.md).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "magloop/ground.h"
#include "magloop/model.h"

namespace magloop {

// Where the loop stands and over what.
struct GroundSetting {
  Ground ground;  // free space: no change
  LoopPlane plane = LoopPlane::kVertical;
  double height_m = 1;  // the conductor's axis at the lowest point
};

// The ground's two shares of the loop's resistance, referred to the
// capacitor's current.
struct GroundShares {
  double sky_radiation_resistance_ohm = 0;
  double ground_loss_ohm = 0;
};

// A loop over the ground: the figures with the ground's shares in the loss
// budget; `free_space_efficiency` that of the same loop in free space.
struct GroundedResult {
  Result result;
  GroundShares shares;
  double free_space_efficiency = 0;
};

// The loop of the model as the ground module takes it: its turns and
// pitch, a strip as the round wire of its equivalent radius (FieldRadiusM).
LoopOverGround GroundLoopOf(const Loop& loop, const GroundSetting& setting, double frequency_hz);

// The model's shares: the ground module's sky and ground figures in
// proportion to its own free-space radiation resistance, times the
// model's (`free_radiation_ohm`): the ground module's current is the small
// loop's, the model's the full solution's, and the ratio is what the
// ground changes. A fault when an integral did not converge or the loop
// is outside the ground module's range.
std::variant<GroundShares, GroundFault> ModelGroundShares(const Loop& loop, const GroundSetting& setting,
                                                          double frequency_hz, double free_radiation_ohm);

// The free-space figures `free` (not a verdict) with the radiation
// resistance replaced by the ground's shares: the total resistance, Q0,
// efficiency (sky over total), current, voltage and bandwidths follow.
GroundedResult JoinGround(const Result& free, const GroundShares& shares);

// NEC-2's deck of the loop over the ground, perfectly conducting: the
// circle as the regular polygon of its area with one segment a side, a
// polygon exact with an odd number of segments a side, the source in the
// segment centred on the gap, GN 2 with the soil's constants (GN 1 for a
// perfect ground, none for free space), and over a ground the radiation
// pattern of the upper hemisphere (2 by 5 degrees) with its average gain.
std::string GroundNecDeck(const LoopOverGround& loop, int segments = 36);
// The same with one execution for each frequency (the loop's own unused).
std::string GroundNecDeck(const LoopOverGround& loop, const std::vector<double>& frequencies_hz, int segments = 36);

// The model's loop over the ground as a deck: one turn as above; several
// as the free-space deck's helix with its joining lead (HelixWires,
// `segments` a turn, 0 for its default), perfectly conducting, a vertical
// winding's turns side by side with their lowest points at the height, a
// horizontal one rising from it (its gap towards +x), GN and RP as above.
std::string GroundNecDeck(const Loop& loop, const GroundSetting& setting, const std::vector<double>& frequencies_hz,
                          int segments = 0);

// nec2c's answer to that deck: the impedance at the source and the average
// power gain over the upper hemisphere (NaN in free space).
struct NecGroundAnswer {
  double resistance_ohm = 0, reactance_ohm = 0;
  double average_gain = 0;
  std::string output;  // nec2c's whole output
  std::string error;   // empty on success
};
// The deck as given (`over_ground`: its pattern's average gain is needed).
NecGroundAnswer RunGroundNecDeck(const std::string& deck, bool over_ground, const std::string& program = "nec2c");
NecGroundAnswer RunGroundNec(const LoopOverGround& loop, const std::string& program = "nec2c", int segments = 36);
NecGroundAnswer RunGroundNec(const Loop& loop, const GroundSetting& setting, double frequency_hz,
                             const std::string& program = "nec2c", int segments = 0);

// NEC's split: the sky's share R G_avg / 2 of the perfectly conducting
// loop's input resistance R over the ground, the rest the ground's.
GroundShares NecGroundShares(const NecGroundAnswer& answer);

}  // namespace magloop
