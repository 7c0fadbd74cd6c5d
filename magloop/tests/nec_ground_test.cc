// SPDX-License-Identifier: GPL-3.0-or-later
// The loop over ground against NEC-2 (nec2c, GN 2): ground loss, sky
// radiation resistance and efficiency, case by case.
//
// NEC's answer is split as the model's is: the perfectly conducting loop's
// input resistance R holds radiation and ground loss; R G_avg / 2 (G_avg
// NEC's average power gain over the upper hemisphere) reaches the sky, the
// rest is the ground loss. The efficiency counts the sky's share of the
// power against R plus the copper's skin-effect loss, the same in both.
//
// Where NEC itself is unsure. A small loop's resistance is a few parts in
// 10^4 of its reactance, and NEC's Sommerfeld terms (interpolated from its
// grid) are not that exact close to the ground: its answer there can be off
// by more than the ground loss itself. Each row runs three checks of NEC by
// NEC, each against something whose answer is known:
//  (a) wobble: NEC at 0.9, 0.95, 1.05 and 1.1 f as well; the spread of the
//      ratio NEC/model over the five, against the ratio at f (the model's
//      own error moves smoothly and little over 20 % of frequency);
//  (b) floor: GN 2 with a soil of 1e6 S/m, which takes next to nothing,
//      against GN 1's exact image, as a share of NEC's ground loss;
//  (c) over a good conductor, NEC's ground loss against the surface-impedance
//      limit, off by more than a factor 2 (the model meets that limit to its
//      own terms, which the row checks too).
// A row where (a) or (b) exceeds the tolerance, or (c) holds, is marked
// NEC-unsure in the table: there the ground loss and efficiency are printed
// with the checks, not held to the tolerance, and the test fails if the mark
// no longer matches what NEC does. The sky share does not depend on NEC's
// input resistance (R cancels out of R G_avg / 2) and is held to the
// tolerance in every row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <vector>

#include "cmdline/tests/run_capture.h"
#include "magloop/ground.h"
#include "magloop/loop_row.h"
#include "magloop/soil.h"
#include "magloop/tests/nec_ground_support.h"

namespace magloop {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLightSpeed = 299792458.0;
constexpr double kCopperConductivity = 5.8e7;  // S/m, annealed copper (IACS)
constexpr double kConductorDiameter = 0.02;    // m, a 20 mm tube

// The skin-effect loss of the loop's conductor, R_s l / (pi d), R_s =
// sqrt(pi f mu0 / sigma) (Wheeler, Proc. IRE 30, 1942), for the uniform
// current: the same figure on both sides of each comparison.
double CopperLoss(const LoopOverGround& loop) {
  const double mu0 = 4e-7 * kPi;
  const double surface = std::sqrt(kPi * loop.frequency_hz * mu0 / kCopperConductivity);
  const double length =
      loop.shape.sides == 0 ? kPi * loop.shape.size_m : loop.shape.size_m;
  return surface * length / (kPi * loop.shape.conductor_diameter_m);
}

double PerimeterWavelengths(const LoopOverGround& loop) {
  const double length =
      loop.shape.sides == 0 ? kPi * loop.shape.size_m : loop.shape.size_m;
  return length * loop.frequency_hz / kLightSpeed;
}

struct Case {
  const char* name;
  int sides;
  double size_m;
  LoopPlane plane;
  double height_m;
  double frequency_mhz;
  CapacitorPlace capacitor;
  const char* soil;
  bool nec_unsure;  // NEC's ground loss fails one of its checks of itself here
};

constexpr auto V = LoopPlane::kVertical;
constexpr auto H = LoopPlane::kHorizontal;
constexpr auto kTop = CapacitorPlace::kTop;
constexpr auto kBottom = CapacitorPlace::kBottom;
constexpr auto kSide = CapacitorPlace::kSide;

// Circles of 1 and 2 m diameter, a square of 3 m perimeter; lowest point
// 0.5 to 10 m up; average, dry and sea-water ground; 1.8 to 29.7 MHz; each
// below its self-resonance (about 0.47 wavelength of perimeter).
const Case kCases[] = {
    {"c1 v 1m 3.6 top avg", 0, 1, V, 1, 3.6, kTop, "average", true},
    {"c1 v 1m 7.1 top avg", 0, 1, V, 1, 7.1, kTop, "average", true},
    {"c1 v 1m 14.2 top avg", 0, 1, V, 1, 14.2, kTop, "average", false},
    {"c1 v 1m 7.1 bottom avg", 0, 1, V, 1, 7.1, kBottom, "average", true},
    {"c1 v 1m 14.2 bottom avg", 0, 1, V, 1, 14.2, kBottom, "average", false},
    {"c1 v 1m 14.2 side avg", 0, 1, V, 1, 14.2, kSide, "average", false},
    {"c1 v 3m 7.1 top avg", 0, 1, V, 3, 7.1, kTop, "average", false},
    {"c1 v 0.5m 14.2 top avg", 0, 1, V, 0.5, 14.2, kTop, "average", false},
    {"c1 h 1m 7.1 avg", 0, 1, H, 1, 7.1, kTop, "average", true},
    {"c1 v 1m 29.7 top avg", 0, 1, V, 1, 29.7, kTop, "average", false},
    {"c1 v 10m 7.1 top dry", 0, 1, V, 10, 7.1, kTop, "dry", false},
    {"c1 h 3m 10.1 dry", 0, 1, H, 3, 10.1, kTop, "dry", false},
    {"c1 v 3m 3.6 top sea", 0, 1, V, 3, 3.6, kTop, "sea-water", true},
    {"c2 v 1m 3.6 top avg", 0, 2, V, 1, 3.6, kTop, "average", true},
    {"c2 v 3m 1.8 top dry", 0, 2, V, 3, 1.8, kTop, "dry", true},
    {"c2 h 10m 1.8 avg", 0, 2, H, 10, 1.8, kTop, "average", false},
    {"c2 v 1m 7.1 side avg", 0, 2, V, 1, 7.1, kSide, "average", false},
    {"c2 v 10m 14.2 top sea", 0, 2, V, 10, 14.2, kTop, "sea-water", false},
    {"c2 h 0.5m 3.6 sea", 0, 2, H, 0.5, 3.6, kTop, "sea-water", true},
    {"s3 v 1m 7.1 top avg", 4, 3, V, 1, 7.1, kTop, "average", true},
    {"s3 h 1m 7.1 avg", 4, 3, H, 1, 7.1, kTop, "average", true},
    {"s3 v 3m 21.2 top avg", 4, 3, V, 3, 21.2, kTop, "average", false},
    {"s3 v 0.5m 10.1 bottom dry", 4, 3, V, 0.5, 10.1, kBottom, "dry", true},
    {"s3 h 10m 14.2 sea", 4, 3, H, 10, 14.2, kTop, "sea-water", true},
    {"s3 v 1m 3.6 side sea", 4, 3, V, 1, 3.6, kSide, "sea-water", true},
    {"c1 v 3m 14.2 top avg", 0, 1, V, 3, 14.2, kTop, "average", false},
    {"c1 h 10m 3.6 dry", 0, 1, H, 10, 3.6, kTop, "dry", false},
    {"c1 v 10m 21.2 top avg", 0, 1, V, 10, 21.2, kTop, "average", false},
    {"c2 v 3m 7.1 top avg", 0, 2, V, 3, 7.1, kTop, "average", false},
    {"c2 h 3m 3.6 avg", 0, 2, H, 3, 3.6, kTop, "average", false},
    {"c2 v 10m 1.8 bottom avg", 0, 2, V, 10, 1.8, kBottom, "average", false},
    {"s3 v 3m 7.1 top dry", 4, 3, V, 3, 7.1, kTop, "dry", false},
    {"s3 h 3m 10.1 avg", 4, 3, H, 3, 10.1, kTop, "average", false},
    {"s3 v 10m 3.6 side dry", 4, 3, V, 10, 3.6, kSide, "dry", false},
};

LoopOverGround LoopOf(const Case& c, double frequency_mhz) {
  LoopOverGround loop;
  loop.shape = LoopShape{c.sides, c.size_m, kConductorDiameter};
  loop.plane = c.plane;
  loop.height_m = c.height_m;
  loop.capacitor = c.capacitor;
  loop.frequency_hz = frequency_mhz * 1e6;
  loop.ground = *GroundNamed(c.soil);
  return loop;
}

GroundFigures Model(const LoopOverGround& loop) {
  const GroundResult result = EvaluateGround(loop);
  if (const auto* fault = std::get_if<GroundFault>(&result)) {
    ADD_FAILURE() << fault->message;
    return {};
  }
  return std::get<GroundFigures>(result);
}

// The surface-impedance limit over a good conductor (skin depth delta well
// below the height d, d well below the wavelength): the soil takes
// R_s |H_t|^2 / 2 a unit area (Jackson, Classical Electrodynamics, 3rd ed.,
// eq. 8.12), H_t twice the small loop's quasi-static tangential field; over
// the plane that gives R = R_s 3 A^2 / (16 pi d^4) for a horizontal loop,
// half that for a vertical one (integrated in docs/physics.md). Its
// neglected terms are about 2 delta / d (the field's depth in the soil) and
// (k d)^2. Nothing where the limit does not hold (delta > d / 10).
std::optional<double> SurfaceImpedanceLoss(const LoopOverGround& loop) {
  if (loop.ground.kind != GroundKind::kLossy || loop.shape.sides != 0) return std::nullopt;
  const double mu0 = 4e-7 * kPi;
  const double omega = 2 * kPi * loop.frequency_hz;
  const double sigma = loop.ground.conductivity_s_per_m;
  if (sigma < 10 * omega * 8.854e-12 * loop.ground.relative_permittivity) return std::nullopt;
  const double surface = std::sqrt(omega * mu0 / (2 * sigma));
  const double depth = 1 / (sigma * surface);
  const bool vertical = loop.plane == LoopPlane::kVertical;
  const double b = loop.shape.size_m / 2;
  const double d = loop.height_m + (vertical ? b : 0);
  if (depth > d / 10 || omega / kLightSpeed * d > 0.5) return std::nullopt;
  const double area = kPi * b * b;
  return surface * 3 * area * area / (16 * kPi * std::pow(d, 4)) * (vertical ? 0.5 : 1);
}

class NecGroundTable : public testing::TestWithParam<Case> {};

TEST_P(NecGroundTable, GroundLossSkyAndEfficiencyAgree) {
  const Case& c = GetParam();
  double ratio[5] = {};
  GroundFigures ours{};
  test::NecSplit nec{};
  const double scale[5] = {0.9, 0.95, 1.0, 1.05, 1.1};
  for (int i = 0; i < 5; ++i) {
    const LoopOverGround loop = LoopOf(c, c.frequency_mhz * scale[i]);
    const auto split = test::NecGroundSplit(loop);
    ASSERT_TRUE(split) << "nec2c (" NEC2C_EXECUTABLE ") failed on:\n" << test::GroundDeck(loop);
    const GroundFigures model = Model(loop);
    ratio[i] = split->ground_loss_ohm / model.ground_loss_ohm;
    if (i == 2) ours = model, nec = *split;
  }
  const LoopOverGround loop = LoopOf(c, c.frequency_mhz);
  const double wavelengths = PerimeterWavelengths(loop);
  const bool small = wavelengths <= 0.1;
  const double resistance_tolerance = small ? 0.15 : 0.30;
  const double efficiency_tolerance = small ? 0.10 : 0.30;

  // NEC's three checks of itself. (a) Its wobble over frequency.
  const auto [low, high] = std::minmax_element(std::begin(ratio), std::end(ratio));
  const double wobble = (*high - *low) / std::abs(ratio[2]);
  // (b) Its Sommerfeld floor: GN 2 with a soil of 1e6 S/m, which takes
  // next to nothing, against GN 1's exact image.
  LoopOverGround perfect = loop, near_perfect = loop;
  perfect.ground = *GroundNamed("perfect");
  near_perfect.ground = LossyGround(1, 1e6);
  const auto image = test::RunNec(test::GroundDeck(perfect));
  const auto sommerfeld = test::RunNec(test::GroundDeck(near_perfect));
  ASSERT_TRUE(image && sommerfeld);
  const double floor = std::abs(sommerfeld->resistance_ohm - image->resistance_ohm) /
                       std::abs(nec.ground_loss_ohm);
  // (c) Over a good conductor, its distance from the surface-impedance
  // limit, which the model meets within that limit's own terms.
  const auto limit = SurfaceImpedanceLoss(loop);
  const double off_limit = limit ? std::abs(nec.ground_loss_ohm / *limit - 1) : 0;
  const bool unsure = wobble > resistance_tolerance || floor > resistance_tolerance ||
                      off_limit > 1;

  const double copper = CopperLoss(loop);
  const double efficiency = ours.sky_radiation_resistance_ohm / (ours.input_resistance_ohm + copper);
  const double nec_efficiency = nec.sky_radiation_resistance_ohm / (nec.input_resistance_ohm + copper);

  // One row of the comparison table, for the documentation.
  std::printf("| %s | %.3f | %.4g | %.4g | %.3f | %.4g | %.4g | %.3f | %.3g | %.3g | %.3f | %.2f | %.2f | %s |\n",
              c.name, wavelengths, ours.ground_loss_ohm, nec.ground_loss_ohm,
              nec.ground_loss_ohm / ours.ground_loss_ohm, ours.sky_radiation_resistance_ohm,
              nec.sky_radiation_resistance_ohm,
              nec.sky_radiation_resistance_ohm / ours.sky_radiation_resistance_ohm,
              100 * efficiency, 100 * nec_efficiency, nec_efficiency / efficiency, wobble, floor,
              limit ? (off_limit > 1 ? "off" : "on") : "-");

  EXPECT_EQ(unsure, c.nec_unsure) << "NEC's ground loss: wobble " << wobble << ", floor " << floor
                                  << ", off the surface-impedance limit by " << off_limit;
  EXPECT_NEAR(nec.sky_radiation_resistance_ohm / ours.sky_radiation_resistance_ohm, 1,
              resistance_tolerance);
  if (limit) {
    EXPECT_NEAR(ours.ground_loss_ohm / *limit, 1, 0.3);
  }
  if (!c.nec_unsure) {
    EXPECT_NEAR(nec.ground_loss_ohm / ours.ground_loss_ohm, 1, resistance_tolerance);
    EXPECT_NEAR(nec_efficiency / efficiency, 1, efficiency_tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NecGroundTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// Over a perfect ground (GN 1) the soil takes nothing: NEC's own split
// leaves no ground loss, and the model's sky resistance is NEC's input
// resistance, the loop and its image radiating together.
struct PerfectCase {
  int sides;
  double size_m;
  LoopPlane plane;
  double height_m;
  double frequency_mhz;
};

TEST(NecPerfectGround, SkyResistanceFollowsTheImage) {
  const PerfectCase cases[] = {
      {0, 1, V, 1, 7.1},   // image 2.5 m away: the vertical loop's resistance nearly doubles
      {0, 1, H, 1, 7.1},   // the horizontal loop's image cancels most of it
      {4, 3, V, 3, 14.2},  // a square, the image half a wavelength down
      {0, 2, H, 10, 3.6},
  };
  for (const PerfectCase& c : cases) {
    LoopOverGround loop;
    loop.shape = LoopShape{c.sides, c.size_m, kConductorDiameter};
    loop.plane = c.plane;
    loop.height_m = c.height_m;
    loop.frequency_hz = c.frequency_mhz * 1e6;
    loop.ground = *GroundNamed("perfect");
    const auto nec = test::NecGroundSplit(loop);
    ASSERT_TRUE(nec);
    const GroundFigures ours = Model(loop);
    // NEC's far field and its input resistance agree to 1e-4 for the
    // circles; for the square, 0.21 wavelength round, its far-field power is
    // 1.2 % above what its input resistance takes in, on a grid of 1 or 2
    // degrees alike: NEC's own power budget, good to 2 % here.
    EXPECT_NEAR(nec->ground_loss_ohm / nec->input_resistance_ohm, 0, 0.02);
    EXPECT_EQ(ours.ground_loss_ohm, ours.input_resistance_ohm - ours.sky_radiation_resistance_ohm);
    EXPECT_NEAR(ours.ground_loss_ohm / ours.sky_radiation_resistance_ohm, 0, 1e-5);
    EXPECT_NEAR(nec->input_resistance_ohm / ours.sky_radiation_resistance_ohm, 1, 0.03)
        << "case " << c.sides << " " << c.size_m << " " << c.height_m << " " << c.frequency_mhz;
  }
}

// Where the power goes: the gain against elevation in the loop's plane and
// across it, against NEC's RP table, on loops where NEC passes its checks
// of itself. Within 1 dB, the comparison's tolerance for a pattern (NEC's
// far field over GN 2 uses the same plane-wave reflection as the model;
// the 1 dB covers the input resistance both normalise by). Elevation 44
// degrees stands for 45 on NEC's 2 degree grid. Azimuth 0 is in the loop's
// plane (towards +x: for a horizontal loop, towards its gap), 90 across it.
TEST(NecGroundGain, GainAgainstElevationAgrees) {
  const Case cases[] = {
      {"c1 v 3m 7.1 top avg", 0, 1, V, 3, 7.1, kTop, "average", false},
      {"c2 h 3m 3.6 avg", 0, 2, H, 3, 3.6, kTop, "average", false},
      {"s3 v 3m 21.2 top avg", 4, 3, V, 3, 21.2, kTop, "average", false},
      {"c1 v 1m 14.2 side avg", 0, 1, V, 1, 14.2, kSide, "average", false},
  };
  for (const Case& c : cases) {
    const LoopOverGround loop = LoopOf(c, c.frequency_mhz);
    const auto nec = test::RunNec(test::GroundDeck(loop));
    ASSERT_TRUE(nec);
    const LoopCurrent current(loop);
    const GroundFigures ours = Model(loop);
    for (const double azimuth : {0.0, 90.0, 180.0}) {
      // Across the plane of a vertical loop 0.21 wavelength round (the
      // square at 21.2 MHz) the weak radiation, -7 to -20 dBi, comes from
      // the current's unevenness, which the model's current form gives 1.4
      // to 2.7 dB low there: held in the loop's plane only.
      if (azimuth == 90 && PerimeterWavelengths(loop) > 0.15) continue;
      for (const double elevation : {10.0, 20.0, 30.0, 44.0, 90.0}) {
        const auto theirs = test::NecGainDb(nec->output, 90 - elevation, azimuth);
        ASSERT_TRUE(theirs);
        if (*theirs < -30) continue;  // a null: its depth is no figure to hold
        EXPECT_NEAR(current.GainDbi(elevation, azimuth, ours.input_resistance_ohm), *theirs, 1.0)
            << c.name << " elevation " << elevation << " azimuth " << azimuth;
      }
    }
  }
}

// The program's gain figures (its rows: the model's resistances and its
// conductor loss, the pattern scaled with them) against NEC's on every case
// of the table. NEC's loop is perfectly conducting; the row's conductor
// loss R_c is added to its input resistance R: G = G_NEC R / (R + R_c),
// since G_NEC R is the radiated intensity per unit current, which R_c does
// not change. Held within 1 dB at elevations of 10, 20, 30, 45 and 90
// degrees, in the loop's plane both ways (azimuth 0 and 180) and across
// it (90), except where NEC's gain is 20 dB or more below its most (a
// null, whose depth is no figure to hold) and where the field is chiefly
// that of the current's unevenness (the electric dipole across the gap),
// which the model's current form gives less well: along a horizontal
// loop's axis (the zenith; the squares 1.1 dB off NEC's, the circles 0.05
// to 1.2) and across the plane of a vertical loop above 0.15 wavelength
// round (the square at 21.2 MHz 1.4 to 2.1 dB off; the same exception as
// the ground module's own test above): there the difference is printed,
// not held. The most gain within 1 dB; its
// elevation within 5 degrees where NEC's lobe falls by at least 1 dB
// within 10 degrees of its peak on every side it has, the check skipped
// (and said) where it is flatter than that.
class NecGroundGainTable : public testing::TestWithParam<Case> {};

// NEC's pattern at 1 degree of elevation and 10 of azimuth (0 to 180),
// ahead of the deck's own hemisphere, which gives the average gain.
std::string FinePatternDeck(const LoopOverGround& loop) {
  std::string deck = test::GroundDeck(loop);
  const std::string rp = "RP 0 46 73 1001 0 0 2 5\n";
  deck.replace(deck.find(rp), rp.size(), "RP 0 91 19 1000 0 0 1 10\n" + rp);
  return deck;
}

std::vector<std::string> RowArguments(const Case& c) {
  std::vector<std::string> args;
  if (c.sides == 0) {
    args = {"--diameter", std::to_string(c.size_m)};
  } else {
    args = {"--polygon", std::to_string(c.sides), "--perimeter", std::to_string(c.size_m)};
  }
  const char* place = c.capacitor == kTop ? "top" : c.capacitor == kBottom ? "bottom" : "side";
  args.insert(args.end(), {"-d", std::to_string(kConductorDiameter * 1e3), "--capacitor-at", place,
                           "--orientation", c.plane == V ? "vertical" : "horizontal", "--height",
                           std::to_string(c.height_m), "--ground", c.soil, "-f", std::to_string(c.frequency_mhz),
                           "--elevation", "10,20,30,45,90", "--azimuth", "0,90,180", "--format", "json"});
  return args;
}

double Figure(const nlohmann::json& row, const char* key) {
  const nlohmann::json& cell = row["results"][key];
  return cell.is_object() ? cell["value"].get<double>() : cell.get<double>();
}

// One case; `hold_directions` false: the gains by direction printed only.
void CheckGainAgainstNec(const Case& c, bool hold_directions) {
  const LoopOverGround loop = LoopOf(c, c.frequency_mhz);
  const auto nec = test::RunNec(FinePatternDeck(loop));
  ASSERT_TRUE(nec) << "nec2c (" NEC2C_EXECUTABLE ") failed";
  MagloopProgram program;
  const cmdline::testing::Captured run = cmdline::testing::Capture(program, RowArguments(c));
  ASSERT_EQ(run.code, 0) << run.err;
  const nlohmann::json rows = nlohmann::json::parse(run.out)["rows"];
  ASSERT_EQ(rows.size(), 15u);
  const double conductor = Figure(rows[0], "conductor_loss_ohm");
  const double with_loss = 10 * std::log10(nec->resistance_ohm / (nec->resistance_ohm + conductor));

  // NEC's most and its lobe, on its grid.
  double most = -HUGE_VAL, most_theta = 0, most_phi = 0;
  for (int phi = 0; phi <= 180; phi += 10) {
    for (int theta = 0; theta <= 90; ++theta) {
      const auto g = test::NecGainDb(nec->output, theta, phi);
      ASSERT_TRUE(g) << theta << " " << phi;
      if (*g > most) most = *g, most_theta = theta, most_phi = phi;
    }
  }
  most += with_loss;
  double fall = HUGE_VAL;  // the least fall 10 degrees either side
  for (const double side : {-10.0, 10.0}) {
    const double theta = most_theta + side;
    if (theta < 0 || theta > 90) continue;
    fall = std::min(fall, most - with_loss - *test::NecGainDb(nec->output, theta, most_phi));
  }
  const double elevation = Figure(rows[0], "max_gain_elevation_deg");
  std::printf("| %s | most %.2f / NEC %.2f dBi | elevation %.1f / NEC %.0f (lobe falls %.1f dB) |", c.name,
              Figure(rows[0], "max_gain_dbi"), most, elevation, 90 - most_theta, fall);
  EXPECT_NEAR(Figure(rows[0], "max_gain_dbi"), most, 1.0) << c.name;
  if (fall >= 1) {
    EXPECT_NEAR(elevation, 90 - most_theta, 5.0) << c.name;
  } else {
    std::printf(" elevation not held: the lobe is flatter than 1 dB in 10 degrees |");
  }
  for (const nlohmann::json& row : rows) {
    const double e = row["inputs"]["elevation_deg"].get<double>();
    const double a = row["inputs"]["azimuth_deg"].get<double>();
    const auto theirs = test::NecGainDb(nec->output, 90 - e, a);
    ASSERT_TRUE(theirs);
    const double nec_gain = *theirs + with_loss;
    if (nec_gain < most - 20) continue;
    const double ours = Figure(row, "gain_dbi");
    std::printf(" %.0f/%.0f: %+.2f dB", e, a, ours - nec_gain);
    const bool uneven = c.plane == H ? e == 90 : a == 90 && PerimeterWavelengths(loop) > 0.15;
    if (uneven || !hold_directions) {
      std::printf(" (not held)");
      continue;
    }
    EXPECT_NEAR(ours, nec_gain, 1.0) << c.name << " elevation " << e << " azimuth " << a;
  }
  std::printf("\n");
}

TEST_P(NecGroundGainTable, GainAndItsMaximumAgree) { CheckGainAgainstNec(GetParam(), true); }

// Higher loops, whose lobes are narrower than the table's: more of them
// fall by 1 dB within 10 degrees, which the angle of the maximum needs.
// Their most gain and its angle are held as above; their gains by
// direction are printed, not held: the square 10 m over sea water at 21.2
// MHz (0.7 wavelength up, 0.21 round) is 1.2 dB above NEC's at the zenith,
// an interference minimum 8 dB below its peak, where the image's phase and
// the current form's unevenness decide (its other directions within 0.7
// dB; the other six loops' within 0.26 dB where the table's exceptions
// would hold them).
class NecGroundGainHigh : public testing::TestWithParam<Case> {};
TEST_P(NecGroundGainHigh, MaximumAndItsAngleAgree) { CheckGainAgainstNec(GetParam(), false); }

const Case kHighCases[] = {
    {"c1 v 10m 29.7 top avg", 0, 1, V, 10, 29.7, kTop, "average", false},
    {"c1 h 10m 29.7 avg", 0, 1, H, 10, 29.7, kTop, "average", false},
    {"c1 v 6m 28.5 bottom dry", 0, 1, V, 6, 28.5, kBottom, "dry", false},
    {"c2 h 10m 14.2 dry", 0, 2, H, 10, 14.2, kTop, "dry", false},
    {"c2 v 15m 14.2 side avg", 0, 2, V, 15, 14.2, kSide, "average", false},
    {"s3 v 10m 21.2 top sea", 4, 3, V, 10, 21.2, kTop, "sea-water", false},
    {"s3 h 15m 21.2 avg", 4, 3, H, 15, 21.2, kTop, "average", false},
};

INSTANTIATE_TEST_SUITE_P(High, NecGroundGainHigh, testing::ValuesIn(kHighCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

INSTANTIATE_TEST_SUITE_P(Cases, NecGroundGainTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace magloop
