// SPDX-License-Identifier: GPL-3.0-or-later
// magloop over the ground: the rows against the ground module and the
// free-space rows of the same loop, the loss budget and the measured
// bandwidth with the ground counted, a loop the ground module refuses,
// nec2c as the solver over the ground, the deck over the ground, and every
// bad ground input refused in one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cmdline/summary.h"
#include "cmdline/tests/run_capture.h"
#include "magloop/constants.h"
#include "magloop/ground.h"
#include "magloop/loop_row.h"
#include "magloop/materials.h"
#include "magloop/over_ground.h"

namespace magloop {
namespace {

using cmdline::testing::Capture;
using cmdline::testing::Captured;
using cmdline::testing::RunBinary;
using json = nlohmann::ordered_json;

json Row(std::vector<std::string> args) {
  args.insert(args.end(), {"--format", "json"});
  MagloopProgram program;
  Captured c = Capture(program, args);
  EXPECT_EQ(c.code, 0) << c.err;
  return json::parse(c.out)["rows"][0];
}

double Value(const json& row, const char* key) {
  const json& cell = row["results"][key];
  return cell.is_object() ? cell["value"].get<double>() : cell.get<double>();
}

TEST(MagloopOverGround, RowsAgainstTheGroundModuleAndFreeSpace) {
  struct Case {
    std::vector<std::string> loop;  // shape, size, conductor, frequency
    std::vector<std::string> ground;
    LoopOverGround module;  // the same loop as the ground module takes it
  };
  auto over = [](int sides, double size, double conductor, LoopPlane plane, double height, CapacitorPlace place,
                 double f_mhz, Ground ground) {
    LoopOverGround g;
    g.shape = {sides, size, conductor};
    g.plane = plane;
    g.height_m = height;
    g.capacitor = place;
    g.frequency_hz = f_mhz * 1e6;
    g.ground = ground;
    return g;
  };
  const auto V = LoopPlane::kVertical, H = LoopPlane::kHorizontal;
  const auto top = CapacitorPlace::kTop, bottom = CapacitorPlace::kBottom;
  const Case cases[] = {
      {{"--diameter", "1", "-d", "22", "-f", "3.6"}, {"--ground", "average", "--height", "1"},
       over(0, 1, 0.022, V, 1, top, 3.6, *GroundNamed("average"))},
      {{"--diameter", "1", "-d", "22", "-f", "14.2", "--capacitor-at", "bottom"}, {"--ground", "average", "--height", "1"},
       over(0, 1, 0.022, V, 1, bottom, 14.2, *GroundNamed("average"))},
      {{"--shape", "square", "-P", "3", "-d", "10", "-f", "7.1"},
       {"--ground", "dry", "--height", "3", "--orientation", "horizontal"},
       over(4, 3, 0.01, H, 3, top, 7.1, *GroundNamed("dry"))},
      {{"--diameter", "2", "-d", "30", "-f", "1.8"}, {"--permittivity", "70", "--soil-conductivity", "5", "--height", "0.5"},
       over(0, 2, 0.03, V, 0.5, top, 1.8, LossyGround(70, 5))},
      {{"--diameter", "1", "-d", "22", "-f", "7.1"}, {"--ground", "perfect", "--height", "1"},
       over(0, 1, 0.022, V, 1, top, 7.1, *GroundNamed("perfect"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop[1] + " " + c.ground[1] + " " + c.loop[5]);
    json free = Row(c.loop);
    std::vector<std::string> args = c.loop;
    args.insert(args.end(), c.ground.begin(), c.ground.end());
    json row = Row(args);
    ASSERT_EQ(row["outcome"], "results") << row["message"];
    GroundResult module = EvaluateGround(c.module);
    ASSERT_TRUE(std::holds_alternative<GroundFigures>(module));
    const GroundFigures& g = std::get<GroundFigures>(module);

    // The ground changes the model's own free-space radiation resistance
    // in the proportions the ground module finds.
    const double rrad = Value(free, "radiation_resistance_ohm");
    EXPECT_DOUBLE_EQ(Value(row, "radiation_resistance_ohm"), rrad);
    const double sky = Value(row, "sky_radiation_resistance_ohm");
    const double ground = Value(row, "ground_loss_ohm");
    EXPECT_NEAR(sky / rrad, g.sky_radiation_resistance_ohm / g.free_space_radiation_resistance_ohm, 1e-9);
    EXPECT_NEAR(ground / rrad, g.ground_loss_ohm / g.free_space_radiation_resistance_ohm, 1e-9);
    if (c.module.ground.kind == GroundKind::kPerfect) {
      EXPECT_NEAR(ground / rrad, 0, 1e-12);
    }

    // The ground's shares take the radiation resistance's place in the
    // total; the efficiency counts the sky's share alone; the same
    // reactance slope over the new resistance gives Q0 and the bandwidth;
    // the same power through it the current.
    const double conductor = Value(row, "conductor_loss_ohm");
    const double total = Value(row, "total_resistance_ohm");
    EXPECT_NEAR(total, conductor + sky + ground, 1e-12 * total);
    EXPECT_NEAR(Value(row, "efficiency_percent"), 100 * sky / total, 1e-9);
    EXPECT_DOUBLE_EQ(Value(row, "free_space_efficiency_percent"), Value(free, "efficiency_percent"));
    EXPECT_NEAR(Value(row, "q0") * total / (Value(free, "q0") * Value(free, "total_resistance_ohm")), 1, 1e-12);
    EXPECT_NEAR(Value(row, "bandwidth_swr2_khz") * Value(row, "q0"),
                Value(free, "bandwidth_swr2_khz") * Value(free, "q0"), 1e-9 * Value(free, "bandwidth_swr2_khz"));
    const double current = Value(row, "rms_current_a");
    EXPECT_NEAR(current * current * total, 100, 1e-9);
    EXPECT_DOUBLE_EQ(Value(row, "capacitance_pf"), Value(free, "capacitance_pf"));
  }
  // A soil by its constants is the named soil of the same constants.
  json named = Row({"--diameter", "1", "-d", "22", "-f", "7.1", "--ground", "average", "--height", "1"});
  json typed = Row({"--diameter", "1", "-d", "22", "-f", "7.1", "--permittivity", "13", "--soil-conductivity",
                    "0.005", "--height", "1"});
  EXPECT_EQ(named["results"], typed["results"]);
}

TEST(MagloopOverGround, TheBudgetAndTheMeasuredBandwidthCountTheGround) {
  const std::vector<std::string> loop = {"--diameter", "1", "-d", "22", "-f", "7.1",
                                         "--ground", "average", "--height", "1"};
  std::vector<std::string> args = loop;
  args.insert(args.end(), {"--capacitor-q", "2000"});
  json row = Row(args);
  ASSERT_TRUE(row["budget"].contains("ground"));
  EXPECT_NEAR(row["budget"]["ground"]["ohm"].get<double>(), Value(row, "ground_loss_ohm"), 1e-15);
  EXPECT_NEAR(row["budget"]["radiation"]["ohm"].get<double>(), Value(row, "sky_radiation_resistance_ohm"), 1e-15);
  double shares = 0, ohms = 0;
  for (const auto& [name, entry] : row["budget"].items()) {
    shares += entry["percent"].get<double>();
    ohms += entry["ohm"].get<double>();
  }
  EXPECT_NEAR(shares, 100, 1e-9);
  EXPECT_NEAR(ohms, Value(row, "total_resistance_ohm"), 1e-12);
  // In free space the budget has no ground entry.
  json free = Row({"--diameter", "1", "-d", "22", "-f", "7.1", "--capacitor-q", "2000"});
  EXPECT_FALSE(free["budget"].contains("ground"));

  // A bandwidth measured as the loop over the ground gives it leaves
  // nothing unexplained and implies the efficiency to the sky.
  json plain = Row(loop);
  args = loop;
  args.insert(args.end(), {"--measured-bandwidth", cmdline::PlainText(Value(plain, "bandwidth_swr2_khz"))});
  json measured = Row(args);
  EXPECT_NEAR(Value(measured, "unexplained_loss_ohm"), 0, 1e-12);
  EXPECT_NEAR(Value(measured, "implied_efficiency_percent"), Value(plain, "efficiency_percent"), 1e-9);
}

TEST(MagloopOverGround, ALoopTheGroundModelDoesNotTakeIsAVerdict) {
  // A 1 m circle at 40 MHz: 0.42 wavelength round, below its free-space
  // self-resonance (45 MHz) but above the ground module's current form.
  json row = Row({"--diameter", "1", "-d", "22", "-f", "40", "--ground", "average", "--height", "1"});
  EXPECT_EQ(row["outcome"], "too_big");
  EXPECT_NE(row["message"].get<std::string>().find("wavelength"), std::string::npos) << row["message"];
  EXPECT_TRUE(row["results"]["efficiency_percent"].is_null());
  EXPECT_TRUE(row["results"]["ground_loss_ohm"].is_null());
  EXPECT_EQ(Row({"--diameter", "1", "-d", "22", "-f", "40"})["outcome"], "results");
  // Two turns far apart resonate late (21.4 MHz at 300 mm): at 20 MHz the
  // whole conductor is 0.42 wavelength, beyond the current form, though a
  // turn is 0.21 and the free-space model still has figures.
  const std::vector<std::string> wide = {"--diameter", "1", "-d", "10", "--turns", "2", "--pitch", "300", "-f", "20"};
  std::vector<std::string> args = wide;
  args.insert(args.end(), {"--ground", "average", "--height", "1"});
  json turns = Row(args);
  EXPECT_EQ(turns["outcome"], "too_big");
  EXPECT_EQ(turns["message"], "the conductor of 2 turns is 0.419 wavelengths long: its current is no longer that of "
                              "a small loop above 0.40");
  EXPECT_EQ(Row(wide)["outcome"], "results");
}

// nec2c over the ground against this program's model of the same loop, on
// rows of the ground table where NEC passes its checks of itself: there
// the ground module's bounds hold (15 % for loops at most a tenth of a
// wavelength round). Closer to the ground NEC wobbles by more than that
// (a 1 m circle 1 m up at 7.1 MHz: 13 % apart, NEC's ground loss moving by
// 12 % over 20 % of frequency), and over sea water NEC's ground loss is
// below its own floor: those rows are the ground table's, marked there.
// NEC's average gain over the sky is itself uncertain by about 1 % on its
// 2 by 5 degree grid, which the perfect ground shows: its ground loss comes
// out near, not at, 0.
TEST(MagloopOverGround, Nec2cAsTheSolverOverTheGround) {
  struct Case {
    std::vector<std::string> args;
    double ground_loss_within, sky_within, efficiency_within;
  };
  const Case cases[] = {
      {{"--diameter", "1", "-d", "22", "-f", "7.1", "--ground", "average", "--height", "3"}, 0.15, 0.15, 0.10},
      {{"--diameter", "1", "-d", "22", "-f", "10.1", "--ground", "dry", "--height", "3", "--orientation",
        "horizontal"},
       0.15, 0.15, 0.10},
      {{"--shape", "square", "-P", "3", "-d", "20", "-f", "7.1", "--ground", "average", "--height", "1",
        "--orientation", "horizontal"},
       0.15, 0.15, 0.10},
      // Two turns, a row of nec_ground_turns_test.cc's table where NEC
      // passes its checks of itself. (A strip's row is not for this test:
      // NEC's conductor loss is a round wire's, which moves its efficiency
      // by a third; the table compares the strip with the model's loss on
      // both sides.)
      {{"--diameter", "1", "-d", "10", "--turns", "2", "--pitch", "30", "-f", "7.1", "--ground", "average",
        "--height", "3"},
       0.15, 0.15, 0.10},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--solver", "model,nec2c"});
    args.insert(args.end(), {"--format", "json"});
    MagloopProgram program;
    Captured got = Capture(program, args);
    ASSERT_EQ(got.code, 0) << got.err;
    json rows = json::parse(got.out)["rows"];
    ASSERT_EQ(rows.size(), 2u);
    const json &model = rows[0], &nec = rows[1];
    ASSERT_EQ(nec["outcome"], "results") << nec["message"];
    SCOPED_TRACE(c.args[1] + " " + c.args[7]);
    EXPECT_NEAR(Value(model, "ground_loss_ohm") / Value(nec, "ground_loss_ohm"), 1, c.ground_loss_within);
    EXPECT_NEAR(Value(model, "sky_radiation_resistance_ohm") / Value(nec, "sky_radiation_resistance_ohm"), 1,
                c.sky_within);
    EXPECT_NEAR(Value(model, "efficiency_percent") / Value(nec, "efficiency_percent"), 1, c.efficiency_within);
    // NEC's own free-space efficiency, from its free-space run.
    EXPECT_NEAR(Value(nec, "free_space_efficiency_percent") / Value(model, "free_space_efficiency_percent"), 1, 0.05);
  }
  json perfect = Row({"--diameter", "1", "-d", "22", "-f", "7.1", "--ground", "perfect", "--height", "1", "--solver",
                      "nec2c"});
  EXPECT_NEAR(Value(perfect, "ground_loss_ohm") / Value(perfect, "sky_radiation_resistance_ohm"), 0, 0.02);
}

TEST(MagloopOverGround, TheDeckCarriesTheGround) {
  struct Case {
    std::vector<std::string> ground;
    const char* card;
  };
  const Case cases[] = {
      {{"--ground", "average", "--height", "1"}, "\nGN 2 0 0 0 13 0.005\n"},
      {{"--permittivity", "4", "--soil-conductivity", "0.002", "--height", "2"}, "\nGN 2 0 0 0 4 0.002\n"},
      {{"--ground", "perfect", "--height", "1"}, "\nGN 1\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--diameter", "1", "-d", "22", "-f", "7.1,14.2", "--format", "nec"};
    args.insert(args.end(), c.ground.begin(), c.ground.end());
    Captured deck = RunBinary(MAGLOOP_BINARY, args);
    ASSERT_EQ(deck.code, 0) << deck.err;
    EXPECT_NE(deck.out.find(c.card), std::string::npos) << deck.out;
    // nec2c runs it: each frequency's impedance and average gain.
    NecGroundAnswer answer = RunGroundNecDeck(deck.out, true);
    EXPECT_EQ(answer.error, "");
    std::size_t gains = 0;
    for (auto at = answer.output.find("AVERAGE POWER GAIN"); at != std::string::npos;
         at = answer.output.find("AVERAGE POWER GAIN", at + 1)) {
      ++gains;
    }
    EXPECT_EQ(gains, 2u);
  }
  // Several turns: the helix over the ground, a vertical winding's turns
  // side by side with their lowest points at the height (its lead, with
  // the capacitor at the top, above them; at the bottom turned inwards, not
  // into the soil 30 mm below), a horizontal one rising from the height by
  // the pitch a turn (its lead back down the axis to it).
  struct Helix {
    const char* orientation;
    const char* place;
    double height;
  };
  for (const Helix h : {Helix{"vertical", "top", 2}, Helix{"horizontal", "top", 2}, Helix{"vertical", "bottom", 0.03}}) {
    const std::string orientation = h.orientation;
    Captured helix = RunBinary(MAGLOOP_BINARY, {"--diameter", "1", "-d", "10", "--turns", "3", "--pitch", "30", "-f",
                                                "7.1", "--format", "nec", "--ground", "dry", "--height",
                                                cmdline::PlainText(h.height), "--orientation", orientation,
                                                "--capacitor-at", h.place});
    ASSERT_EQ(helix.code, 0) << helix.err;
    EXPECT_NE(helix.out.find("\nGN 2 0 0 0 15 0.001\n"), std::string::npos);
    double low = 1e9, high = -1e9, across_low = 1e9, across_high = -1e9;
    std::istringstream cards(helix.out);
    for (std::string line; std::getline(cards, line);) {
      if (line.rfind("GW", 0) != 0) continue;
      std::istringstream f(line.substr(2));
      double tag, n, x1, y1, z1, x2, y2, z2;
      f >> tag >> n >> x1 >> y1 >> z1 >> x2 >> y2 >> z2;
      low = std::min({low, z1, z2});
      high = std::max({high, z1, z2});
      across_low = std::min({across_low, y1, y2});
      across_high = std::max({across_high, y1, y2});
    }
    EXPECT_NEAR(low, h.height, 1e-6) << orientation << " " << h.place;
    if (orientation == "horizontal") {
      EXPECT_NEAR(high, 2 + 3 * 0.03, 1e-6);
    } else {
      // Three turns and the lead back along the axis, centred on y = 0.
      EXPECT_NEAR(across_low, -0.045, 1e-6);
      EXPECT_NEAR(across_high, 0.045, 1e-6);
    }
    NecGroundAnswer answer = RunGroundNecDeck(helix.out, true);
    EXPECT_EQ(answer.error, "") << orientation;
  }

  // The lowest point is the height asked: the lowest z of every wire.
  Captured deck = RunBinary(MAGLOOP_BINARY, {"--diameter", "1", "-d", "22", "-f", "7.1", "--format", "nec", "--ground",
                                             "dry", "--height", "0.75"});
  double lowest = 1e9;
  std::istringstream lines(deck.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("GW", 0) != 0) continue;
    std::istringstream f(line.substr(2));
    double tag, n, x1, y1, z1, x2, y2, z2;
    f >> tag >> n >> x1 >> y1 >> z1 >> x2 >> y2 >> z2;
    lowest = std::min({lowest, z1, z2});
  }
  // The circle's polygon of equal area reaches a little below the circle.
  EXPECT_NEAR(lowest, 0.75, 0.01);
}

TEST(MagloopOverGround, BadGroundInputIsOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--ground", "average"}, "give --height: the loop's height over the ground"},
      {{"--ground", "average", "--height", "0.05"}, "--height 0.05: below 0.055 m, 5 conductor radii"},
      {{"--ground", "average", "--height", "1,0.01"}, "--height 0.01: below 0.055 m"},
      {{"--ground", "average", "--height", "-1"}, "--height '-1': must be above 0"},
      {{"--ground", "mud", "--height", "1"}, "--ground 'mud': not a known ground (none, perfect, sea-water"},
      {{"--permittivity", "0.5", "--soil-conductivity", "0.01", "--height", "1"},
       "--permittivity '0.5': below 1: no soil has a relative permittivity under that of free space"},
      {{"--permittivity", "5", "--soil-conductivity", "-0.1", "--height", "1"},
       "--soil-conductivity '-0.1': below 0 S/m"},
      {{"--permittivity", "5", "--height", "1"}, "--permittivity needs --soil-conductivity"},
      {{"--soil-conductivity", "0.01", "--height", "1"}, "--soil-conductivity needs --permittivity"},
      {{"--ground", "dry", "--permittivity", "5", "--soil-conductivity", "0", "--height", "1"},
       "--ground and --permittivity: give one of them"},
      {{"--orientation", "sideways"}, "--orientation 'sideways': give vertical or horizontal"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--diameter", "1", "-d", "22", "-f", "7.1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Captured got = RunBinary(MAGLOOP_BINARY, args);
    EXPECT_EQ(got.code, 2) << c.says;
    EXPECT_EQ(got.out, "") << c.says;
    EXPECT_NE(got.err.find(c.says), std::string::npos) << got.err;
    EXPECT_EQ(got.err.find('\n'), got.err.size() - 1) << got.err;
  }
  // A strip's height counts in radii of its equivalent round wire (20 x 2
  // mm: 5.95 mm, so 0.0298 m), the thickest strip of a list deciding.
  struct StripCase {
    const char* strip;
    const char* height;
    const char* says;  // nothing: accepted
  };
  const StripCase strips[] = {
      {"20x2", "0.03", nullptr},
      {"20x2", "0.029",
       "--height 0.029: below 0.0297645 m, 5 conductor radii: closer to the ground the conductor is no longer a "
       "thin wire beside its image (a strip's radius is that of its equivalent round wire, 5.95 mm)"},
      {"10x1,20x2", "0.029", "--height 0.029: below 0.0297645 m, 5 conductor radii"},
  };
  for (const StripCase& c : strips) {
    Captured got = RunBinary(MAGLOOP_BINARY, {"--diameter", "1", "--strip", c.strip, "-f", "7.1", "--ground", "dry",
                                              "--height", c.height, "--format", "csv"});
    if (!c.says) {
      EXPECT_EQ(got.code, 0) << got.err;
      continue;
    }
    EXPECT_EQ(got.code, 2) << c.says;
    EXPECT_NE(got.err.find(c.says), std::string::npos) << got.err;
    EXPECT_EQ(got.err.find('\n'), got.err.size() - 1) << got.err;
  }
}

}  // namespace
}  // namespace magloop
