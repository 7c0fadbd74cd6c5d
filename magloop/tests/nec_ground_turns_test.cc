// SPDX-License-Identifier: GPL-3.0-or-later
// Several turns, and a strip, over the ground against NEC-2 (nec2c, GN 2):
// the program's shares (ModelGroundShares: the ground module's proportions
// times the model's free-space radiation resistance) against NEC's split
// of the program's own helix deck over the ground (GroundNecDeck), case by
// case.
//
// NEC's split is the single turn's: the perfectly conducting winding's
// input resistance R at the gap holds radiation and ground loss, R G_avg / 2
// reaches the sky. The efficiency is the sky's share over R plus the
// model's conductor loss (the same figure on both sides).
//
// Where NEC itself is unsure, three checks of NEC by NEC, as for one turn
// (nec_ground_test.cc): (a) its wobble, the spread of NEC/model of the
// ground loss over 0.9 to 1.1 f; (b) its Sommerfeld floor, GN 2 over a soil
// of 1e6 S/m against GN 1's image, as a share of its ground loss; and for
// a close winding (c) its segmentation: the ground loss at 36 segments a
// turn against the deck's default (segments about as long as the gap). A
// row past the tolerance in any is marked NEC-unsure: its ground loss and
// efficiency are printed, not held, and the test fails if the mark no
// longer matches what NEC does. The sky share is held in every row.
//
// Over a horizontal winding, which sends under a tenth of its free-space
// power to the sky, NEC's sky share is 3 to 39 % above the model's (11 and
// 13 % in the two rows marked for it below; NEC's own share moves by 1.5 %
// from 36 to 120 segments a turn). The cause was not found: the lead and
// the helix's rise, which NEC's deck has and the model has not, account
// for 2-3 % (docs/physics.md, the trials).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "magloop/model.h"
#include "magloop/nec.h"
#include "magloop/over_ground.h"
#include "magloop/soil.h"

#ifndef NEC2C_EXECUTABLE
#define NEC2C_EXECUTABLE "nec2c"
#endif

namespace magloop {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr auto V = LoopPlane::kVertical;
constexpr auto H = LoopPlane::kHorizontal;

struct Case {
  const char* name;
  double diameter_m;    // a circle's; a square's side when `square`
  int turns;
  double pitch_mm;      // 0 for one turn
  double strip_w_mm;    // 0: 10 mm round copper; else a strip W x 2 mm
  LoopPlane plane;
  double height_m;
  double frequency_mhz;
  const char* soil;
  bool nec_unsure;
  // Above 0: the model's sky share (and so its efficiency) is off NEC's by
  // more than the tolerance, held to this instead (see above).
  double model_off_within = 0;
  bool square = false;
};

// Circles of 10 mm copper at a pitch of 3 diameters (NEC settled there in
// free space; at 2 it is not, multiturn_nec_test.cc), 2 and 3 turns, each
// at most 0.6 of the model's self-resonance: 2 turns on 1 m 13.7 MHz, 3
// turns 8.8, 2 turns on 0.5 m 26, 3 on 0.5 m 17; two squares of 0.8 m
// side (14.0 MHz), the polygon's helix. The strips are drawn in
// NEC as the round wire of their equivalent radius, the same the ground
// module takes: the comparison checks the turns and the deck, not the
// radius (StripShares in over_ground_test.cc checks that the shares
// barely move with it).
const Case kCases[] = {
    {"2t 1m v 1m 3.6 avg", 1, 2, 30, 0, V, 1, 3.6, "average", true},
    {"2t 1m v 1m 7.1 avg", 1, 2, 30, 0, V, 1, 7.1, "average", true},
    {"2t 1m h 1m 7.1 avg", 1, 2, 30, 0, H, 1, 7.1, "average", false, 0.15},
    {"2t 1m v 3m 7.1 avg", 1, 2, 30, 0, V, 3, 7.1, "average", false},
    {"2t 1m h 3m 3.6 dry", 1, 2, 30, 0, H, 3, 3.6, "dry", false},
    {"2t 0.5m v 1m 14.2 avg", 0.5, 2, 30, 0, V, 1, 14.2, "average", false},
    {"2t 0.5m h 3m 14.2 dry", 0.5, 2, 30, 0, H, 3, 14.2, "dry", false},
    {"3t 1m v 1m 3.6 avg", 1, 3, 30, 0, V, 1, 3.6, "average", true},
    {"3t 1m h 3m 3.6 avg", 1, 3, 30, 0, H, 3, 3.6, "average", false, 0.15},
    {"3t 1m v 3m 3.6 dry", 1, 3, 30, 0, V, 3, 3.6, "dry", false},
    {"3t 0.5m v 3m 10.1 avg", 0.5, 3, 30, 0, V, 3, 10.1, "average", false},
    {"3t 0.5m h 1m 7.1 dry", 0.5, 3, 30, 0, H, 1, 7.1, "dry", true, 0.45},
    {"2sq 0.8m v 3m 7.1 avg", 0.8, 2, 30, 0, V, 3, 7.1, "average", false, 0, true},
    {"2sq 0.8m h 3m 7.1 avg", 0.8, 2, 30, 0, H, 3, 7.1, "average", false, 0, true},
    {"strip 30x2 1t 1m v 3m 7.1 avg", 1, 1, 0, 30, V, 3, 7.1, "average", false},
    {"strip 20x2 2t 1m v 3m 3.6 avg", 1, 2, 0, 20, V, 3, 3.6, "average", false},
};

Loop LoopOf(const Case& c) {
  Loop loop;
  loop.sides = c.square ? 4 : 0;
  loop.perimeter_m = c.square ? 4 * c.diameter_m : kPi * c.diameter_m;
  loop.conductor_diameter_m = 0.01;
  loop.conductivity_s_per_m = 5.8e7;
  loop.turns = c.turns;
  if (c.pitch_mm > 0) loop.pitch_m = c.pitch_mm * 1e-3;
  if (c.strip_w_mm > 0) {
    loop.strip_width_m = c.strip_w_mm * 1e-3;
    loop.strip_thickness_m = 0.002;
  }
  return loop;
}

GroundSetting SettingOf(const Case& c, Ground ground) {
  GroundSetting setting;
  setting.ground = ground;
  setting.plane = c.plane;
  setting.height_m = c.height_m;
  return setting;
}

struct Figures {
  double ground_loss_ohm, sky_ohm, conductor_ohm;
};

Figures Model(const LoopModel& model, const GroundSetting& setting, double frequency_hz) {
  const Result free = model.Evaluate(frequency_hz, 100);
  EXPECT_EQ(free.verdict, "");
  const auto shares = ModelGroundShares(model.loop(), setting, frequency_hz, free.radiation_resistance_ohm);
  if (const auto* fault = std::get_if<GroundFault>(&shares)) {
    ADD_FAILURE() << fault->message;
    return {};
  }
  const auto& s = std::get<GroundShares>(shares);
  return {s.ground_loss_ohm, s.sky_radiation_resistance_ohm, free.conductor_loss_ohm};
}

// NEC's answers to one deck of several frequencies, split.
std::vector<GroundShares> NecShares(const Loop& loop, const GroundSetting& setting,
                                    const std::vector<double>& frequencies_hz, int segments = 0) {
  const NecGroundAnswer answer =
      RunGroundNecDeck(GroundNecDeck(loop, setting, frequencies_hz, segments), true, NEC2C_EXECUTABLE);
  EXPECT_EQ(answer.error, "");
  std::vector<GroundShares> shares;
  const std::vector<NecImpedance> z = ParseNecOutput(answer.output);
  std::size_t at = 0;
  for (const NecImpedance& point : z) {
    at = answer.output.find("AVERAGE POWER GAIN:", at);
    if (at == std::string::npos) break;
    NecGroundAnswer one;
    one.resistance_ohm = point.impedance_ohm.real();
    one.average_gain = std::strtod(answer.output.c_str() + at + 19, nullptr);
    shares.push_back(NecGroundShares(one));
    ++at;
  }
  EXPECT_EQ(shares.size(), frequencies_hz.size());
  return shares;
}

class NecGroundTurnsTable : public testing::TestWithParam<Case> {};

TEST_P(NecGroundTurnsTable, GroundLossSkyAndEfficiencyAgree) {
  const Case& c = GetParam();
  const Loop loop = LoopOf(c);
  const LoopModel model(loop);
  const GroundSetting setting = SettingOf(c, *GroundNamed(c.soil));
  const double f = c.frequency_mhz * 1e6;
  ASSERT_LT(f, 0.6 * model.SelfResonanceHz() + (loop.turns == 1 ? 1e12 : 0));

  const double scale[5] = {0.9, 0.95, 1.0, 1.05, 1.1};
  std::vector<double> frequencies;
  for (double s : scale) frequencies.push_back(s * f);
  const std::vector<GroundShares> nec = NecShares(loop, setting, frequencies);
  ASSERT_EQ(nec.size(), 5u);
  double ratio[5] = {};
  Figures ours{};
  for (int i = 0; i < 5; ++i) {
    const Figures m = Model(model, setting, frequencies[i]);
    ratio[i] = nec[i].ground_loss_ohm / m.ground_loss_ohm;
    if (i == 2) ours = m;
  }
  const GroundShares& theirs = nec[2];
  const double wavelengths = loop.turns * loop.perimeter_m * f / 299792458.0;
  const bool small = loop.perimeter_m * f / 299792458.0 <= 0.1;
  const double resistance_tolerance = small ? 0.15 : 0.30;
  const double efficiency_tolerance = small ? 0.10 : 0.30;

  // (a) wobble over frequency.
  const auto [low, high] = std::minmax_element(std::begin(ratio), std::end(ratio));
  const double wobble = (*high - *low) / std::abs(ratio[2]);
  // (b) the Sommerfeld floor.
  const auto image = NecShares(loop, SettingOf(c, *GroundNamed("perfect")), {f});
  const auto sommerfeld = NecShares(loop, SettingOf(c, LossyGround(1, 1e6)), {f});
  ASSERT_TRUE(image.size() == 1 && sommerfeld.size() == 1);
  const double image_r = image[0].sky_radiation_resistance_ohm + image[0].ground_loss_ohm;
  const double sommerfeld_r = sommerfeld[0].sky_radiation_resistance_ohm + sommerfeld[0].ground_loss_ohm;
  const double floor = std::abs(sommerfeld_r - image_r) / std::abs(theirs.ground_loss_ohm);
  // NEC's own budget over the perfect ground, printed beside the checks:
  // what its split leaves in a ground that takes nothing, as a share of its
  // sky (its far field against its input resistance).
  const double budget = image[0].ground_loss_ohm / image[0].sky_radiation_resistance_ohm;
  // (c) segmentation: 36 segments a turn against the default.
  const auto coarse = NecShares(loop, setting, {f}, 36);
  ASSERT_EQ(coarse.size(), 1u);
  const double segmentation = std::abs(coarse[0].ground_loss_ohm / theirs.ground_loss_ohm - 1);
  const bool unsure =
      wobble > resistance_tolerance || floor > resistance_tolerance || segmentation > resistance_tolerance;

  const double efficiency = ours.sky_ohm / (ours.sky_ohm + ours.ground_loss_ohm + ours.conductor_ohm);
  const double nec_efficiency =
      theirs.sky_radiation_resistance_ohm /
      (theirs.sky_radiation_resistance_ohm + theirs.ground_loss_ohm + ours.conductor_ohm);

  std::printf(
      "| %s | %.3f | %.3f | %.4g | %.4g | %.3f | %.4g | %.4g | %.3f | %.3g | %.3g | %.3f | %.2f | %.2f | %.2f | %+.3f | %s |\n",
      c.name, wavelengths, f / model.SelfResonanceHz(), ours.ground_loss_ohm, theirs.ground_loss_ohm,
      theirs.ground_loss_ohm / ours.ground_loss_ohm, ours.sky_ohm, theirs.sky_radiation_resistance_ohm,
      theirs.sky_radiation_resistance_ohm / ours.sky_ohm, 100 * efficiency, 100 * nec_efficiency,
      nec_efficiency / efficiency, wobble, floor, segmentation, budget, unsure ? "yes" : "");

  EXPECT_EQ(unsure, c.nec_unsure) << "NEC's ground loss: wobble " << wobble << ", floor " << floor
                                  << ", segmentation " << segmentation;
  const double sky_ratio = theirs.sky_radiation_resistance_ohm / ours.sky_ohm;
  const double efficiency_ratio = nec_efficiency / efficiency;
  if (c.model_off_within > 0) {
    // The mark holds only while the model is off: it fails once the model
    // comes within the tolerance, so that the mark is taken away.
    std::printf("  MODEL OFF NEC: sky %.3f, efficiency %.3f of the model's, held to %.2f\n", sky_ratio,
                efficiency_ratio, c.model_off_within);
    EXPECT_TRUE(std::abs(sky_ratio - 1) > resistance_tolerance ||
                (!c.nec_unsure && std::abs(efficiency_ratio - 1) > efficiency_tolerance));
    EXPECT_NEAR(sky_ratio, 1, c.model_off_within);
    if (!c.nec_unsure) {
      EXPECT_NEAR(efficiency_ratio, 1, c.model_off_within);
    }
  } else {
    EXPECT_NEAR(sky_ratio, 1, resistance_tolerance);
    if (!c.nec_unsure) {
      EXPECT_NEAR(efficiency_ratio, 1, efficiency_tolerance);
    }
  }
  if (!c.nec_unsure) {
    EXPECT_NEAR(theirs.ground_loss_ohm / ours.ground_loss_ohm, 1, resistance_tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NecGroundTurnsTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// A strip enters the ground module as the round wire of its equivalent
// radius g (FieldRadiusM: the panel solution's, w/4 for a thin strip, after
// Polya and Szego). The module's current is a filament: the radius sets
// only the minimum height and, through the model's free-space radiation
// resistance, the scale of the shares. Several turns' radiation resistance
// moves with the radius as their self-resonance does (a few per cent from
// g/2 to 2g, in the model and in NEC alike); what the ground does to it,
// its shares over the free-space radiation resistance, is what the choice
// of radius could upset. The choice is safe if those proportions barely
// move in NEC (the deck's wire radius) at g/2 and 2g against g.
TEST(NecGroundStrip, TheGroundsProportionsBarelyMoveWithTheRadius) {
  const Case cases[] = {
      {"strip 30x2 1t 1m v 3m 7.1 avg", 1, 1, 0, 30, V, 3, 7.1, "average", false},
      {"strip 20x2 2t 1m h 3m 3.6 dry", 1, 2, 0, 20, H, 3, 3.6, "dry", false},
      {"strip 20x2 2t 1m v 1m 7.1 avg", 1, 2, 0, 20, V, 1, 7.1, "average", false},
  };
  for (const Case& c : cases) {
    const Loop strip = LoopOf(c);
    const double g = FieldRadiusM(strip);
    const GroundSetting setting = SettingOf(c, *GroundNamed(c.soil));
    const double f = c.frequency_mhz * 1e6;
    // Sky and ground shares over the free-space radiation resistance.
    struct Proportions {
      double sky, ground;
    } model[3], nec[3];
    const double factor[3] = {0.5, 1, 2};
    for (int i = 0; i < 3; ++i) {
      Loop round = strip;
      round.strip_width_m.reset();
      round.strip_thickness_m.reset();
      round.conductor_diameter_m = 2 * g * factor[i];
      round.pitch_m = PitchM(strip);
      const LoopModel loop_model(round);
      const Figures m = Model(loop_model, setting, f);
      const double free = loop_model.Evaluate(f, 100).radiation_resistance_ohm;
      model[i] = {m.sky_ohm / free, m.ground_loss_ohm / free};
      const auto answer = NecShares(round, setting, {f});
      ASSERT_EQ(answer.size(), 1u);
      const NecGroundAnswer free_nec =
          RunGroundNecDeck(GroundNecDeck(round, GroundSetting{}, {f}), false, NEC2C_EXECUTABLE);
      ASSERT_EQ(free_nec.error, "");
      nec[i] = {answer[0].sky_radiation_resistance_ohm / free_nec.resistance_ohm,
                answer[0].ground_loss_ohm / free_nec.resistance_ohm};
    }
    for (int i : {0, 2}) {
      const double nec_sky = nec[i].sky / nec[1].sky - 1, nec_ground = nec[i].ground / nec[1].ground - 1;
      std::printf("%s, radius %.2f g (g = %.3f mm): NEC's proportions move: sky %+.4f, ground %+.4f; "
                  "the model's sky %+.1e, ground %+.1e\n",
                  c.name, factor[i], g * 1e3, nec_sky, nec_ground, model[i].sky / model[1].sky - 1,
                  model[i].ground / model[1].ground - 1);
      EXPECT_NEAR(model[i].sky / model[1].sky, 1, 1e-6) << c.name;
      EXPECT_NEAR(model[i].ground / model[1].ground, 1, 1e-6) << c.name;
      EXPECT_NEAR(nec_sky, 0, 0.02) << c.name;
      EXPECT_NEAR(nec_ground, 0, 0.02) << c.name;
    }
  }
}

}  // namespace
}  // namespace magloop
