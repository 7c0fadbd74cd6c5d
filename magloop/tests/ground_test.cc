// SPDX-License-Identifier: GPL-3.0-or-later
// The loop over ground held to closed forms in the limits where they are
// exact: the small loop in free space, over a perfect ground (its image),
// and over a poor conductor close by (the quasi-static eddy loss); then the
// model's own faults and checks. The comparison with NEC-2 is in
// nec_ground_test.cc.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "magloop/ground.h"
#include "magloop/soil.h"

namespace magloop {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLightSpeed = 299792458.0;
constexpr double kMu0 = 1.25663706212e-6;

LoopOverGround SmallLoop(LoopPlane plane, double height_m, double frequency_hz, Ground ground) {
  LoopOverGround loop;
  loop.shape = LoopShape{0, 0.1, 0.002};  // a 0.1 m circle: a dipole to 1e-4 at these frequencies
  loop.plane = plane;
  loop.height_m = height_m;
  loop.frequency_hz = frequency_hz;
  loop.ground = ground;
  return loop;
}

GroundFigures Figures(const LoopOverGround& loop, int minimum_elements = 16) {
  const GroundResult result = LoopCurrent(loop, minimum_elements).Resistances();
  if (const auto* fault = std::get_if<GroundFault>(&result)) {
    ADD_FAILURE() << fault->message;
    return {};
  }
  return std::get<GroundFigures>(result);
}

// R0 = 320 pi^4 A^2 / lambda^4 (Balanis, Antenna Theory, eq. 5-24).
double SmallLoopRadiationResistance(double area_m2, double frequency_hz) {
  const double wavelength = kLightSpeed / frequency_hz;
  return 320 * std::pow(kPi, 4) * area_m2 * area_m2 / std::pow(wavelength, 4);
}

TEST(GroundModel, FreeSpaceRadiationResistanceOfASmallLoop) {
  struct Row {
    int sides;
    double size_m, area_m2, frequency_hz;
  };
  const Row rows[] = {
      {0, 0.1, kPi * 0.05 * 0.05, 7.1e6},
      {0, 0.3, kPi * 0.15 * 0.15, 1.8e6},
      {4, 0.4, 0.01, 3.6e6},            // a square of 0.1 m sides
      {3, 0.3, std::sqrt(3) / 400, 7.1e6},  // a triangle of 0.1 m sides
  };
  for (const Row& row : rows) {
    LoopOverGround loop;
    loop.shape = LoopShape{row.sides, row.size_m, 0.002};
    loop.frequency_hz = row.frequency_hz;
    const GroundFigures f = Figures(loop);
    // The uneven current adds (k L)^2 / 12 or so, under 1e-3 here.
    EXPECT_NEAR(f.free_space_radiation_resistance_ohm /
                    SmallLoopRadiationResistance(row.area_m2, row.frequency_hz),
                1, 1e-3)
        << row.sides << " sides";
    EXPECT_EQ(f.ground_loss_ohm, 0);
    EXPECT_EQ(f.sky_radiation_resistance_ohm, f.free_space_radiation_resistance_ohm);
  }
}

// Over a perfect ground a small loop radiates with its image (Balanis,
// Antenna Theory, sec. 4.7, for the electric dipole; the loop's magnetic
// dipole by duality): a horizontal loop's image turns the other way, on
// the same axis, a vertical loop's the same way, beside it, at x = 2 k h
// from it (h the centre's height), with the gap at the side, where the
// uneven current's electric dipole (vertical) is at right angles to the
// magnetic one's field and adds nothing to first order (at the top it
// moves the figure by about 0.1 % per MHz for this loop):
//   horizontal: R / R0 = 1 - 3 (sin x / x^3 - cos x / x^2),
//   vertical:   R / R0 = 1 + 3/2 (sin x / x + cos x / x^2 - sin x / x^3).
TEST(GroundModel, PerfectGroundFollowsTheImage) {
  const double frequency = 7.1e6;
  const double k = 2 * kPi * frequency / kLightSpeed;
  for (const LoopPlane plane : {LoopPlane::kHorizontal, LoopPlane::kVertical}) {
    for (const double x : {0.5, 1.0, 2.0, 4.0, 8.0, 15.0}) {
      const double centre = x / (2 * k);
      const bool vertical = plane == LoopPlane::kVertical;
      const double height = vertical ? centre - 0.05 : centre;
      const double image = vertical
          ? 1 + 1.5 * (std::sin(x) / x + std::cos(x) / (x * x) - std::sin(x) / (x * x * x))
          : 1 - 3 * (std::sin(x) / (x * x * x) - std::cos(x) / (x * x));
      LoopOverGround loop = SmallLoop(plane, height, frequency, *GroundNamed("perfect"));
      loop.capacitor = CapacitorPlace::kSide;
      const GroundFigures f = Figures(loop);
      // Against the same loop's free-space figure, which carries the same
      // small correction for the current's unevenness as the sky's.
      EXPECT_NEAR(f.sky_radiation_resistance_ohm / f.free_space_radiation_resistance_ohm, image, 1e-4)
          << (vertical ? "vertical" : "horizontal") << " x = " << x;
      // The input resistance comes from the reflected spectrum, the sky's
      // from the far field: two computations that must meet.
      EXPECT_NEAR(f.ground_loss_ohm / f.free_space_radiation_resistance_ohm, 0, 1e-4)
          << "x = " << x;
    }
  }
}

// Several small turns, stacked horizontally (a horizontal loop's axis is
// vertical): each pair of turns couples as two coaxial magnetic dipoles,
// each turn with each image as two opposed ones, at x = k times their
// distance, the coaxial mutual resistance over R0 being
// m(x) = 3 (sin x / x^3 - cos x / x^2), m(0) = 1 (the single turn's image
// term above, Balanis sec. 4.7 by duality), so
//   R / R0 = sum over t, u of m(k |z_t - z_u|) - m(k (z_t + z_u)),
// z the turns' heights: N^2 in free space. At 1 MHz a 0.1 m turn's current
// is even to 1e-4 over 3 turns; the pitch is made large to give the pairs
// distinct distances (the module takes no conductor between turns).
TEST(GroundModel, StackedTurnsOverAPerfectGroundFollowTheirImages) {
  const double frequency = 1e6;
  const double k = 2 * kPi * frequency / kLightSpeed;
  const auto m = [](double x) {
    return x < 1e-9 ? 1.0 : 3 * (std::sin(x) / (x * x * x) - std::cos(x) / (x * x));
  };
  const double single = SmallLoopRadiationResistance(kPi * 0.05 * 0.05, frequency);
  for (const int turns : {2, 3}) {
    for (const double height : {5.0, 20.0, 60.0}) {
      LoopOverGround loop = SmallLoop(LoopPlane::kHorizontal, height, frequency, *GroundNamed("perfect"));
      loop.turns = turns;
      loop.pitch_m = 8;
      double free = 0, image = 0;
      for (int t = 0; t < turns; ++t) {
        for (int u = 0; u < turns; ++u) {
          const double zt = height + t * loop.pitch_m, zu = height + u * loop.pitch_m;
          free += m(k * std::abs(zt - zu));
          image += m(k * std::abs(zt - zu)) - m(k * (zt + zu));
        }
      }
      const GroundFigures f = Figures(loop);
      EXPECT_NEAR(f.free_space_radiation_resistance_ohm / single, free, 1e-3 * free)
          << turns << " turns at " << height << " m";
      EXPECT_NEAR(f.input_resistance_ohm / single, image, 1e-3 * free)
          << turns << " turns at " << height << " m";
    }
  }
}

// A winding is not symmetric about the plane y = 0 (its uneven current
// runs differently through each turn), so its sky over half the azimuths
// would not be the whole hemisphere's: the integrals over azimuth run over
// the whole turn. Its sky share and its mirror image's (the winding of the
// other hand, the same figures by the soil's symmetry) are each the gain
// summed over every azimuth (as in GainOverTheHemisphereAddsUpToTheSkyShare);
// the input resistance is the same for both.
TEST(GroundModel, AWindingAndItsMirrorImageShareTheSky) {
  struct Row {
    LoopPlane plane;
    CapacitorPlace capacitor;
  };
  const Row rows[] = {{LoopPlane::kHorizontal, CapacitorPlace::kTop},
                      {LoopPlane::kVertical, CapacitorPlace::kSide},
                      {LoopPlane::kVertical, CapacitorPlace::kTop}};
  for (const Row& row : rows) {
    LoopOverGround loop;
    loop.shape = LoopShape{0, 1, 0.01};
    loop.plane = row.plane;
    loop.capacitor = row.capacitor;
    loop.height_m = 1;
    loop.frequency_hz = 7.1e6;
    loop.turns = 3;
    loop.pitch_m = 0.03;
    loop.ground = *GroundNamed("average");
    const GroundFigures winding = Figures(loop);
    const LoopCurrent current(loop);
    loop.mirrored = true;
    const GroundFigures image = Figures(loop);
    EXPECT_NEAR(winding.input_resistance_ohm / image.input_resistance_ohm, 1, 1e-6);
    double sum = 0;
    const int n_el = 90, n_az = 144;
    for (int i = 0; i < n_el; ++i) {
      const double el = (i + 0.5) * 90.0 / n_el;
      for (int j = 0; j < n_az; ++j) {
        const double az = (j + 0.5) * 360.0 / n_az;
        const double g = std::pow(10, current.GainDbi(el, az, winding.input_resistance_ohm) / 10);
        sum += g * std::cos(el * kPi / 180) * (kPi / 2 / n_el) * (2 * kPi / n_az);
      }
    }
    const double whole = sum / (4 * kPi) * winding.input_resistance_ohm;
    EXPECT_NEAR(winding.sky_radiation_resistance_ohm / whole, 1, 1e-3);
    EXPECT_NEAR(image.sky_radiation_resistance_ohm / whole, 1, 1e-3);
    std::printf("winding %s, capacitor %d: sky over the whole hemisphere's %.5f, its mirror image's %.5f\n",
                row.plane == LoopPlane::kVertical ? "vertical" : "horizontal", static_cast<int>(row.capacitor),
                winding.sky_radiation_resistance_ohm / whole, image.sky_radiation_resistance_ohm / whole);
  }
}

// Close over a poor conductor (|k2| h << 1, conduction only) the eddy loss
// of a horizontal small loop is R = omega^2 mu0^2 sigma A^2 / (32 pi h), a
// vertical one's half that: the quasi-static limit of the integral below,
// derived in docs/physics.md. The neglected terms are first order
// in |k2| h (their coefficient comes out near 1.45 here, bounded by 2).
TEST(GroundModel, QuasiStaticEddyLossNearAPoorConductor) {
  const double frequency = 0.1e6, sigma = 1e-3;
  const double omega = 2 * kPi * frequency;
  const double k2 = std::sqrt(omega * kMu0 * sigma);
  const double area = kPi * 0.01 * 0.01;
  LoopOverGround loop = SmallLoop(LoopPlane::kHorizontal, 0, frequency, LossyGround(1, sigma));
  loop.shape = LoopShape{0, 0.02, 0.0005};
  for (const LoopPlane plane : {LoopPlane::kHorizontal, LoopPlane::kVertical}) {
    for (const double centre : {0.1, 0.25, 0.5, 1.0, 2.0}) {
      loop.plane = plane;
      const bool vertical = plane == LoopPlane::kVertical;
      loop.height_m = vertical ? centre - 0.01 : centre;
      const double closed = omega * omega * kMu0 * kMu0 * sigma * area * area / (32 * kPi * centre) *
                            (vertical ? 0.5 : 1);
      const GroundFigures f = Figures(loop);
      EXPECT_NEAR(f.ground_loss_ohm / closed, 1, 2 * k2 * centre)
          << (vertical ? "vertical" : "horizontal") << " centre " << centre;
    }
  }
}

// Over a good conductor (skin depth delta well below the height d, d well
// below the wavelength) the soil takes R_s |H_t|^2 / 2 a unit area (the
// surface-impedance loss, Jackson, Classical Electrodynamics, 3rd ed., eq.
// 8.12), H_t twice the loop's quasi-static tangential field; over the plane
// R = R_s 3 A^2 / (16 pi d^4) for a horizontal small loop, half for a
// vertical one (docs/physics.md). The field reaches about delta / 2
// into the soil, so the image stands that much deeper: the model comes out
// near 1 - 2 delta / d of the limit at 1.8 MHz; the tolerance is 2.5 delta
// / d plus (k d)^2 for the retardation (at 7.1 MHz the vertical loop comes
// out 16 % above the limit, within it).
TEST(GroundModel, SurfaceImpedanceLossOverSeaWater) {
  const Soil sea = *FindSoil("sea-water");
  struct Row {
    LoopPlane plane;
    double centre_m, frequency_hz;
  };
  const Row rows[] = {
      {LoopPlane::kHorizontal, 2, 1.8e6}, {LoopPlane::kHorizontal, 3, 1.8e6},
      {LoopPlane::kHorizontal, 5, 1.8e6}, {LoopPlane::kVertical, 3, 1.8e6},
      {LoopPlane::kHorizontal, 3, 3.6e6}, {LoopPlane::kVertical, 2, 7.1e6},
  };
  for (const Row& row : rows) {
    const bool vertical = row.plane == LoopPlane::kVertical;
    LoopOverGround loop = SmallLoop(row.plane, row.centre_m - (vertical ? 0.05 : 0),
                                    row.frequency_hz, Ground{GroundKind::kLossy,
                                                             sea.relative_permittivity,
                                                             sea.conductivity_s_per_m});
    const double omega = 2 * kPi * row.frequency_hz;
    const double surface = std::sqrt(omega * kMu0 / (2 * sea.conductivity_s_per_m));
    const double delta = 1 / (sea.conductivity_s_per_m * surface);
    const double kd = omega / kLightSpeed * row.centre_m;
    const double area = kPi * 0.05 * 0.05;
    const double limit = surface * 3 * area * area / (16 * kPi * std::pow(row.centre_m, 4)) *
                         (vertical ? 0.5 : 1);
    const double ratio = Figures(loop).ground_loss_ohm / limit;
    EXPECT_NEAR(ratio, 1, 2.5 * delta / row.centre_m + kd * kd)
        << (vertical ? "vertical" : "horizontal") << " d = " << row.centre_m;
  }
}

// More elements change nothing that matters: the default against four
// times as many, low over the ground where the elements' length counts.
TEST(GroundModel, ElementsAreFineEnough) {
  struct Row {
    int sides;
    double size_m;
    LoopPlane plane;
    double height_m, frequency_hz;
    const char* soil;
  };
  const Row rows[] = {
      {0, 1, LoopPlane::kVertical, 0.5, 14.2e6, "average"},
      {4, 3, LoopPlane::kHorizontal, 0.5, 7.1e6, "dry"},
      {0, 2, LoopPlane::kVertical, 0.1, 3.6e6, "sea-water"},
      // A polygon's corners low over a poor conductor: the electric field
      // of the current's charge couples into the soil there, and a charge
      // taken from the elements' moments rather than from dI/ds puts
      // spurious charges at the corners (16 elements gave 4 times the
      // loss of 64).
      {4, 3, LoopPlane::kVertical, 0.5, 3.6e6, "very-dry"},
      // A circle this low has its elements graded with their height (64
      // here), the four times finer cut equal (256).
      {0, 1, LoopPlane::kVertical, 0.05, 14.2e6, "very-dry"},
  };
  for (const Row& row : rows) {
    LoopOverGround loop;
    loop.shape = LoopShape{row.sides, row.size_m, 0.02};
    loop.plane = row.plane;
    loop.height_m = row.height_m;
    loop.frequency_hz = row.frequency_hz;
    loop.ground = *GroundNamed(row.soil);
    const GroundFigures coarse = Figures(loop);
    const GroundFigures fine = Figures(loop, 4 * LoopCurrent(loop).Elements());
    EXPECT_NEAR(coarse.ground_loss_ohm / fine.ground_loss_ohm, 1, 2e-3) << row.soil;
    EXPECT_NEAR(coarse.sky_radiation_resistance_ohm / fine.sky_radiation_resistance_ohm, 1, 2e-3)
        << row.soil;
  }
}

// A soil without loss still takes power (it radiates into it, away from
// the sky); the integrals pass its branch point on the real axis and meet
// the slightly lossy soil's figures.
TEST(GroundModel, LosslessSoilIsTheLimitOfALossyOne) {
  LoopOverGround loop;
  loop.shape = LoopShape{0, 1, 0.02};
  loop.height_m = 1;
  loop.frequency_hz = 7.1e6;
  loop.ground = LossyGround(4, 0);
  const GroundFigures lossless = Figures(loop);
  loop.ground = LossyGround(4, 1e-6);
  const GroundFigures lossy = Figures(loop);
  EXPECT_GT(lossless.ground_loss_ohm, 0.5 * lossless.sky_radiation_resistance_ohm);
  EXPECT_NEAR(lossless.ground_loss_ohm / lossy.ground_loss_ohm, 1, 2e-3);
}

TEST(GroundModel, FaultsAreResultsNotFigures) {
  LoopOverGround loop;
  loop.shape = LoopShape{0, 1, 0.02};
  loop.height_m = 1;
  loop.frequency_hz = 7.1e6;
  loop.ground = *GroundNamed("average");
  // No bisection allowed and an unreachable tolerance: the first integral
  // that needs more says so.
  const GroundResult starved = LoopCurrent(loop, 16, QuadratureLimits{1e-14, 0}).Resistances();
  ASSERT_TRUE(std::holds_alternative<GroundFault>(starved));
  EXPECT_EQ(std::get<GroundFault>(starved).kind, GroundFault::kNotConverged);
  EXPECT_NE(std::get<GroundFault>(starved).message.find("did not converge"), std::string::npos);

  loop.frequency_hz = 0.41 * kLightSpeed / (kPi * 1);  // perimeter 0.41 wavelength
  const GroundResult large = EvaluateGround(loop);
  ASSERT_TRUE(std::holds_alternative<GroundFault>(large));
  EXPECT_EQ(std::get<GroundFault>(large).kind, GroundFault::kOutsideModel);
  loop.frequency_hz = 0.39 * kLightSpeed / (kPi * 1);
  EXPECT_TRUE(std::holds_alternative<GroundFigures>(EvaluateGround(loop)));
}

// Where the capacitor sits matters over ground for a vertical loop (the
// electric dipole across the gap turns with it) and not at all in free
// space; a capacitor at the side tips the pattern towards the gap.
TEST(GroundModel, CapacitorPlaceMovesTheSkyShareOverGround) {
  LoopOverGround loop;
  loop.shape = LoopShape{0, 1, 0.02};
  loop.height_m = 1;
  loop.frequency_hz = 14.2e6;
  auto sky = [&](CapacitorPlace place, const char* ground) {
    loop.capacitor = place;
    loop.ground = *GroundNamed(ground);
    return Figures(loop).sky_radiation_resistance_ohm;
  };
  EXPECT_NEAR(sky(CapacitorPlace::kTop, "none") / sky(CapacitorPlace::kBottom, "none"), 1, 1e-6);
  // NEC-2 (GN 2, average soil, nec_ground_test's deck): sky 0.1154 ohm with
  // the capacitor at the bottom, 0.07657 at the top, 1.51; each within 3 %
  // of the model's in the table, so the ratio within 0.08.
  EXPECT_NEAR(sky(CapacitorPlace::kBottom, "average") / sky(CapacitorPlace::kTop, "average"), 1.51,
              0.08);
  loop.capacitor = CapacitorPlace::kSide;
  loop.ground = *GroundNamed("average");
  const LoopCurrent current(loop);
  const double r = Figures(loop).input_resistance_ohm;
  EXPECT_NE(current.GainDbi(20, 0, r), current.GainDbi(20, 180, r));
}

TEST(GroundModel, GainOverTheHemisphereAddsUpToTheSkyShare) {
  // The gain over the upper hemisphere, integrated, gives back the sky's
  // share of the input power (a check of GainDbi's normalisation).
  LoopOverGround loop = SmallLoop(LoopPlane::kVertical, 3, 7.1e6, *GroundNamed("average"));
  const LoopCurrent current(loop);
  const GroundFigures f = Figures(loop);
  double sum = 0;
  const int n_el = 90, n_az = 72;
  for (int i = 0; i < n_el; ++i) {
    const double el = (i + 0.5) * 90.0 / n_el;
    for (int j = 0; j < n_az; ++j) {
      const double az = (j + 0.5) * 360.0 / n_az;
      const double g = std::pow(10, current.GainDbi(el, az, f.input_resistance_ohm) / 10);
      sum += g * std::cos(el * kPi / 180) * (kPi / 2 / n_el) * (2 * kPi / n_az);
    }
  }
  EXPECT_NEAR(sum / (4 * kPi), f.sky_radiation_resistance_ohm / f.input_resistance_ohm, 1e-3);
}

TEST(GroundModel, HeightAndShapeChecks) {
  // 20 mm conductor: 5 radii are 0.05 m.
  EXPECT_FALSE(CheckHeight(0.05, 0.02));
  EXPECT_FALSE(CheckHeight(10, 0.02));
  ASSERT_TRUE(CheckHeight(0.0499, 0.02));
  EXPECT_EQ(*CheckHeight(0.0499, 0.02),
            "below 0.05 m, 5 conductor radii: closer to the ground the conductor is no longer a "
            "thin wire beside its image");
  EXPECT_TRUE(CheckHeight(-1, 0.02));
  EXPECT_TRUE(CheckHeight(NAN, 0.02));
  EXPECT_TRUE(CheckLoopShape(LoopShape{2, 1, 0.02}));
  EXPECT_TRUE(CheckLoopShape(LoopShape{0, 0, 0.02}));
  EXPECT_TRUE(CheckLoopShape(LoopShape{0, 1, 0}));
  EXPECT_FALSE(CheckLoopShape(LoopShape{3, 1, 0.02}));
  EXPECT_FALSE(CheckLoopShape(LoopShape{0, 1, 0.02}));
}

}  // namespace
}  // namespace magloop
