// SPDX-License-Identifier: GPL-3.0-or-later
#include "magloop/over_ground.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "magloop/constants.h"
#include "magloop/nec.h"

namespace magloop {

// Turns the program's loop into the ground module's terms, corrects its free-space figures for the
// ground and builds and reads NEC-2 decks of the same loop. GroundLoopOf feeds the module's
// evaluation as well as the decks, so both see the same shape, height and soil. ModelGroundShares
// yields the sky and ground resistances that JoinGround puts into a free-space result;
// NecGroundShares gets the same pair from a nec2c answer. Sizes change meaning with the shape: a
// circle (no sides) carries its diameter, a polygon its whole perimeter.
LoopOverGround GroundLoopOf(const Loop& loop, const GroundSetting& setting, double frequency_hz) {
  LoopOverGround g;
  g.shape.sides = loop.sides;
  g.shape.size_m = loop.sides == 0 ? loop.perimeter_m / kPi : loop.perimeter_m;
  g.shape.conductor_diameter_m = 2 * FieldRadiusM(loop);
  g.turns = loop.turns;
  g.pitch_m = loop.turns > 1 ? PitchM(loop) : 0;
  g.plane = setting.plane;
  g.height_m = setting.height_m;
  g.capacitor = loop.capacitor_at;
  g.frequency_hz = frequency_hz;
  g.ground = setting.ground;
  return g;
}

std::variant<GroundShares, GroundFault> ModelGroundShares(const Loop& loop, const GroundSetting& setting,
                                                          double frequency_hz, double free_radiation_ohm) {
  LoopOverGround over = GroundLoopOf(loop, setting, frequency_hz);
  // The module's current form is held to its limit along the whole
  // conductor; for several turns that is said as the conductor's length.
  const double wavelengths = loop.turns * loop.perimeter_m * frequency_hz / kSpeedOfLight;
  // One turn skips this test and is left to EvaluateGround. For several turns the wire counts, not
  // the outline: 4 turns of 3 m at 10 MHz are 12 m of conductor, about 0.40 wavelengths, though
  // one turn is only 0.10.
  if (loop.turns > 1 && wavelengths > LoopCurrent::kLargestPerimeterWavelengths) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the conductor of %d turns is %.3f wavelengths long: its current is no longer that of a small "
                  "loop above %.2f",
                  loop.turns, wavelengths, LoopCurrent::kLargestPerimeterWavelengths);
    return GroundFault{GroundFault::kOutsideModel, text};
  }
  GroundResult result = EvaluateGround(over);
  if (const auto* fault = std::get_if<GroundFault>(&result)) return *fault;
  const GroundFigures g = std::get<GroundFigures>(result);
  // Carries only the ground's relative change over to the model. With 0.10 ohm from the module and
  // 0.12 from the model the scale is 1.2, so a sky share of 0.15 ohm becomes 0.18. The module's
  // free-space figure is the divisor and must not be zero.
  const double scale = free_radiation_ohm / g.free_space_radiation_resistance_ohm;
  return GroundShares{g.sky_radiation_resistance_ohm * scale, g.ground_loss_ohm * scale};
}

// Starts from a copy of the free-space result, so any field not reassigned below keeps its
// free-space value. The conductor and other losses stay in the total; only the radiation part is
// exchanged.
GroundedResult JoinGround(const Result& free, const GroundShares& shares) {
  GroundedResult out;
  out.result = free;
  out.shares = shares;
  out.free_space_efficiency = free.efficiency;
  Result& r = out.result;
  // With 0.5 ohm in all, 0.1 of it radiation, and shares of 0.12 and 0.08 ohm, the new total is
  // 0.6 and the ratio 0.833: Q0 drops to 83 %, the bandwidths grow by 1.2 and current and voltage
  // fall to 91 %.
  const double before = free.total_resistance_ohm;
  const double after =
      before - free.radiation_resistance_ohm + shares.sky_radiation_resistance_ohm + shares.ground_loss_ohm;
  // The same reactance slope over a larger resistance: Q0 and the
  // bandwidths scale with the resistance, the current at the same power as
  // its square root, the capacitor's voltage with the current.
  const double ratio = before / after;
  r.total_resistance_ohm = after;
  r.q0 = free.q0 * ratio;
  // A matched source adds as much resistance again as the loop has, which halves Q0.
  r.q_loaded = r.q0 / 2;
  r.efficiency = shares.sky_radiation_resistance_ohm / after;
  r.rms_current_a = free.rms_current_a * std::sqrt(ratio);
  r.peak_voltage_v = free.peak_voltage_v * std::sqrt(ratio);
  r.bandwidth_swr2_hz = free.bandwidth_swr2_hz / ratio;
  r.bandwidth_half_power_hz = free.bandwidth_half_power_hz / ratio;
  return out;
}

std::string GroundNecDeck(const LoopOverGround& loop, int segments) {
  return GroundNecDeck(loop, std::vector<double>{loop.frequency_hz}, segments);
}

// Builds the outline as a closed list of vertices in the loop's own plane, picks the side that
// holds the gap, then writes one GW card for each side. Side i gets tag i + 1, and the EX card
// depends on that numbering.
std::string GroundNecDeck(const LoopOverGround& loop, const std::vector<double>& frequencies_hz, int segments) {
  const bool vertical = loop.plane == LoopPlane::kVertical;
  const int n = loop.shape.sides;
  std::vector<double> u, v;  // vertices in the loop's plane, centre at 0
  int per_side = 1, source_tag = 1;
  double centre;
  if (n == 0) {
    // With 36 segments the corners lie about 0.25 % outside the true circle, which makes up for
    // the area the straight sides cut off.
    const double b = loop.shape.size_m / 2;
    // The regular polygon of the circle's area.
    const double r = b * std::sqrt(2 * kPi / (segments * std::sin(2 * kPi / segments)));
    centre = vertical ? loop.height_m + b : loop.height_m;
    double gap = 0;
    if (vertical && loop.capacitor == CapacitorPlace::kTop) gap = kPi / 2;
    if (vertical && loop.capacitor == CapacitorPlace::kBottom) gap = -kPi / 2;
    for (int i = 0; i <= segments; ++i) {
      // Starting half a step past the gap's angle centres side 1 on the gap, so the source tag
      // stays 1. With 36 segments the first two corners are at 5 degrees either side of it. The
      // last corner repeats the first and closes the loop.
      const double a = gap + kPi / segments - 2 * kPi * i / segments;
      u.push_back(r * std::cos(a));
      v.push_back(r * std::sin(a));
    }
  } else {
    const double a = loop.shape.size_m / n;
    const double circumradius = a / (2 * std::sin(kPi / n));
    const double apothem = a / (2 * std::tan(kPi / n));
    // A vertical polygon rests on a flat side, centred straight below the middle, and a horizontal
    // one has its first side centred on +x. That is why the centre is lifted by the apothem and
    // not by the circumradius.
    const double first = vertical ? -kPi / 2 - kPi / n : -kPi / n;
    centre = vertical ? loop.height_m + apothem : loop.height_m;
    per_side = segments / n;
    // An even count is raised by one so that a segment's middle falls on the side's middle: 36
    // segments on 8 sides give 4, made 5. Fewer segments than sides give 0, made 1.
    per_side += 1 - per_side % 2;
    for (int i = 0; i <= n; ++i) {
      u.push_back(circumradius * std::cos(first + 2 * kPi * i / n));
      v.push_back(circumradius * std::sin(first + 2 * kPi * i / n));
    }
    // The side whose midpoint lies farthest towards the gap.
    double du = 1, dv = 0;
    if (vertical && loop.capacitor == CapacitorPlace::kTop) du = 0, dv = 1;
    if (vertical && loop.capacitor == CapacitorPlace::kBottom) du = 0, dv = -1;
    double best = -1e9;
    for (int i = 0; i < n; ++i) {
      // The sum of the two corners is twice the midpoint, which leaves the comparison unchanged.
      // The small margin keeps rounding from deciding a tie, so the first side wins: a vertical
      // triangle with its gap at the top has two equally high sides and takes tag 2.
      const double reach = (u[i] + u[i + 1]) * du + (v[i] + v[i + 1]) * dv;
      if (reach > best + 1e-9) best = reach, source_tag = i + 1;
    }
  }
  std::ostringstream deck;
  deck.precision(9);
  deck << "CM magnetic loop over ground, perfectly conducting\nCE\n";
  const double radius = loop.shape.conductor_diameter_m / 2;
  auto point = [&](std::size_t k) {
    std::ostringstream p;
    p.precision(9);
    if (vertical) {
      p << u[k] << ' ' << 0 << ' ' << centre + v[k];
    } else {
      p << u[k] << ' ' << v[k] << ' ' << centre;
    }
    return p.str();
  };
  for (std::size_t i = 0; i + 1 < u.size(); ++i) {
    deck << "GW " << i + 1 << ' ' << per_side << ' ' << point(i) << ' ' << point(i + 1) << ' ' << radius << '\n';
  }
  const bool ground = loop.ground.kind != GroundKind::kFreeSpace;
  // With -1 NEC-2 knows there is a ground but does not join wire ends that touch it to their
  // images.
  deck << (ground ? "GE -1\n" : "GE 0\n");
  if (loop.ground.kind == GroundKind::kPerfect) deck << "GN 1\n";
  if (loop.ground.kind == GroundKind::kLossy) {
    deck << "GN 2 0 0 0 " << loop.ground.relative_permittivity << ' ' << loop.ground.conductivity_s_per_m << '\n';
  }
  // The middle segment of the source side, driven with 1 V: segment 3 of 5, or 1 of 1 on a circle.
  deck << "EX 0 " << source_tag << ' ' << (per_side + 1) / 2 << " 0 1 0\n";
  for (double f : frequencies_hz) {
    deck << "FR 0 1 0 0 " << f / 1e6 << " 0\n";
    // 46 steps of 2 degrees run from the zenith to the horizon and 73 of 5 degrees go once round.
    // The final 1 of 1001 asks for the average gain that RunGroundNecDeck looks for. Without a
    // ground XQ merely runs the solution.
    deck << (ground ? "RP 0 46 73 1001 0 0 2 5\n" : "XQ\n");
  }
  deck << "EN\n";
  return deck.str();
}

std::string GroundNecDeck(const Loop& loop, const GroundSetting& setting, const std::vector<double>& frequencies_hz,
                          int segments) {
  // The list of frequencies must hold at least one entry, since its first is read here even though
  // the cards below use the whole list.
  LoopOverGround over = GroundLoopOf(loop, setting, frequencies_hz.front());
  if (loop.turns == 1) return GroundNecDeck(over, frequencies_hz, segments > 0 ? segments : 36);
  const bool vertical = setting.plane == LoopPlane::kVertical;
  Loop drawn = loop;
  // A horizontal loop's gap towards +x, as for one turn; over a
  // homogeneous ground its azimuth does not matter.
  if (!vertical) drawn.capacitor_at = CapacitorPlace::kSide;
  NecHelix helix = HelixWires(drawn, segments);
  // The winding's lowest point in the loop's plane, its length along the axis.
  double lowest = 1e300;
  // The lead's wires come last in the list, so the lowest point is taken from the winding alone
  // and the height refers to the turns.
  const std::size_t winding = helix.wires.size() - helix.lead_wires;
  for (std::size_t i = 0; i < winding; ++i) lowest = std::min({lowest, helix.wires[i].z1, helix.wires[i].z2});
  // A vertical winding's lead stands out below it when the gap is at the
  // bottom, and from a low winding into the soil: there it goes inwards
  // instead, by as much, the winding's own points where it joins kept.
  bool lead_inwards = false;
  if (vertical) {
    for (std::size_t i = winding; i < helix.wires.size(); ++i) {
      lead_inwards = lead_inwards || std::min(helix.wires[i].z1, helix.wires[i].z2) < lowest - 1e-9;
    }
  }
  if (lead_inwards) {
    // The lead is taken as three wires in the order out, across and back in. Taking twice the
    // outward step from the far ends mirrors them: a lead from z = 0 to -0.05 then ends at 0.05.
    // Shared ends must move together or the circuit would open.
    NecWire& out = helix.wires[winding];
    NecWire& back = helix.wires[winding + 1];
    NecWire& in = helix.wires[winding + 2];
    const double dx = out.x2 - out.x1, dz = out.z2 - out.z1;
    out.x2 -= 2 * dx, out.z2 -= 2 * dz;
    back.x1 = out.x2, back.z1 = out.z2;
    back.x2 -= 2 * dx, back.z2 -= 2 * dz;
    in.x1 = back.x2, in.z1 = back.z2;
  }
  const double length = loop.turns * PitchM(loop);
  // The helix's (x, y, z), y along the axis, placed over the ground:
  // vertical, its plane x-z, lifted to the height and centred on y = 0;
  // horizontal, its axis up and its plane (x, -z) at the height.
  auto placed = [&](double x, double y, double z) {
    // The horizontal case is a true rotation about x; the minus sign on z keeps the winding's
    // sense, which would otherwise be mirrored.
    std::array<double, 3> p = vertical ? std::array<double, 3>{x, y - length / 2, z - lowest + setting.height_m}
                                       : std::array<double, 3>{x, -z, y + setting.height_m};
    return p;
  };
  auto number = [](double v) {
    // To the micrometre, trailing zeros dropped: eight numbers stay within
    // the 80 columns nec2c reads.
    char text[32];
    // The fixed format always prints a decimal point, so stripping zeros stops there and 100 does
    // not shrink to 1. A tiny negative value ends as -0 and is written as 0.
    std::snprintf(text, sizeof text, "%.6f", v);
    std::string t = text;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t == "-0" ? std::string("0") : t;
  };
  std::ostringstream deck;
  deck << "CM magnetic loop over ground, perfectly conducting\n";
  deck << "CM " << loop.turns << " turns at a pitch of " << PitchM(loop) * 1e3 << " mm, " << helix.per_turn
       << " segments a turn\n";
  deck << "CM joining lead: the last " << helix.lead_wires << " wires, " << helix.lead_offset_m * 1e3
       << (lead_inwards ? " mm in (out would be below the winding)\n" : " mm out\n");
  deck << "CE\n";
  int tag = 1;
  for (const NecWire& w : helix.wires) {
    // Both ends of a wire go through the same placement and rounding, so wires that share a point
    // in the helix still share it in the deck.
    const auto a = placed(w.x1, w.y1, w.z1), b = placed(w.x2, w.y2, w.z2);
    deck << "GW " << tag++ << ' ' << w.segments;
    for (double c : a) deck << ' ' << number(c);
    for (double c : b) deck << ' ' << number(c);
    deck << ' ' << helix.radius_m << '\n';
  }
  const bool ground = setting.ground.kind != GroundKind::kFreeSpace;
  deck << (ground ? "GE -1\n" : "GE 0\n");
  if (setting.ground.kind == GroundKind::kPerfect) deck << "GN 1\n";
  if (setting.ground.kind == GroundKind::kLossy) {
    deck << "GN 2 0 0 0 " << setting.ground.relative_permittivity << ' ' << setting.ground.conductivity_s_per_m
         << '\n';
  }
  // helix.source counts from 0 and the tags from 1. The voltage sits in the first segment of that
  // wire.
  deck << "EX 0 " << helix.source + 1 << " 1 0 1 0\n";
  for (double f : frequencies_hz) {
    deck << "FR 0 1 0 0 " << f / 1e6 << " 0\n";
    deck << (ground ? "RP 0 46 73 1001 0 0 2 5\n" : "XQ\n");
  }
  deck << "EN\n";
  return deck.str();
}

// On a failed run only the error is set and the figures keep their defaults. Of a deck with
// several frequencies the answer holds just the first impedance.
NecGroundAnswer RunGroundNecDeck(const std::string& deck, bool over_ground, const std::string& program) {
  NecGroundAnswer answer;
  NecRun run = RunNec2c(deck, program);
  if (!run.error.empty()) {
    answer.error = run.error;
    return answer;
  }
  answer.output = std::move(run.output);
  answer.resistance_ohm = run.impedances[0].impedance_ohm.real();
  answer.reactance_ohm = run.impedances[0].impedance_ohm.imag();
  answer.average_gain = NAN;
  // The search string is 19 characters long, so the number is read right behind its colon. NaN
  // stays when the line is absent, which is normal in free space and an error over a ground.
  if (auto at = answer.output.find("AVERAGE POWER GAIN:"); at != std::string::npos) {
    answer.average_gain = std::strtod(answer.output.c_str() + at + 19, nullptr);
  }
  if (over_ground && !std::isfinite(answer.average_gain)) answer.error = program + " gave no average power gain";
  return answer;
}

NecGroundAnswer RunGroundNec(const LoopOverGround& loop, const std::string& program, int segments) {
  return RunGroundNecDeck(GroundNecDeck(loop, segments), loop.ground.kind != GroundKind::kFreeSpace, program);
}

// The braces make a list of one frequency, and the ground's kind decides whether a missing average
// gain counts as an error.
NecGroundAnswer RunGroundNec(const Loop& loop, const GroundSetting& setting, double frequency_hz,
                             const std::string& program, int segments) {
  return RunGroundNecDeck(GroundNecDeck(loop, setting, {frequency_hz}, segments),
                          setting.ground.kind != GroundKind::kFreeSpace, program);
}

GroundShares NecGroundShares(const NecGroundAnswer& answer) {
  // A lossless loop that sends everything into the upper half has an average gain of 2 there,
  // hence the half. With 0.2 ohm and an average of 0.6 the sky gets 0.06 ohm and the soil 0.14. A
  // NaN gain makes both shares NaN.
  const double sky = answer.resistance_ohm * answer.average_gain / 2;
  return {sky, answer.resistance_ohm - sky};
}

}  // namespace magloop
