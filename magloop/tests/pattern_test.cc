// SPDX-License-Identifier: GPL-3.0-or-later
// magloop's gain: the rows' gain over every direction of the sky against
// the efficiency it must add up to, the maximum against every direction,
// the small loop's directivity in free space, and bad directions refused.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cmdline/tests/run_capture.h"
#include "magloop/constants.h"
#include "magloop/loop_row.h"

namespace magloop {
namespace {

using cmdline::testing::Capture;
using cmdline::testing::Captured;
using json = nlohmann::ordered_json;

json Rows(std::vector<std::string> args) {
  args.insert(args.end(), {"--format", "json"});
  MagloopProgram program;
  Captured c = Capture(program, args);
  EXPECT_EQ(c.code, 0) << c.err;
  return json::parse(c.out)["rows"];
}

// A result's number; NaN for null.
double Value(const json& row, const char* key) {
  const json& cell = row["results"][key];
  if (cell.is_null()) return NAN;
  return cell.is_object() ? cell["value"].get<double>() : cell.get<double>();
}
double Input(const json& row, const char* key) {
  const json& cell = row["inputs"][key];
  return cell.is_object() ? cell["value"].get<double>() : cell.get<double>();
}

// The power gain in every direction of a grid of 1 degree of elevation
// (0 to 90) and 4 of azimuth (0 to 360) from the rows, averaged over the sphere as 4 pi U /
// P_in must be: the efficiency, in free space (the lower half mirrors the
// upper) and over the ground (nothing below it). Azimuths 180 to 360
// mirror 0 to 180 for both orientations, which the rows show as well. The
// rows' most gain is the most of every direction, where the rows give it.
TEST(MagloopGain, ThePatternAddsUpToTheEfficiencyAndPeaksAtItsMaximum) {
  const std::vector<std::vector<std::string>> cases = {
      {"--diameter", "1", "-d", "22", "-f", "7.1"},
      {"--diameter", "1", "-d", "22", "-f", "14.2", "--ground", "average", "--height", "1"},
      {"--shape", "square", "-P", "3", "-d", "10", "-f", "10.1", "--ground", "dry", "--height", "3",
       "--orientation", "horizontal"},
      {"--diameter", "2", "-d", "30", "-f", "7.1", "--ground", "perfect", "--height", "3", "--capacitor-at", "side"},
      // The added losses are the loop's too.
      {"--diameter", "1", "-d", "22", "-f", "3.6", "--ground", "sea-water", "--height", "0.5", "--capacitor-q",
       "1500", "--extra-loss", "0.02"},
  };
  for (const auto& loop : cases) {
    SCOPED_TRACE(json(loop).dump());
    std::vector<std::string> args = loop;
    args.insert(args.end(), {"--elevation", "0:90:1", "--azimuth", "0:360:4"});
    const json rows = Rows(args);
    ASSERT_EQ(rows.size(), 91u * 91u);
    const bool free_space = loop.size() == 6;
    const double efficiency = Value(rows[0], "efficiency_percent") / 100;
    const double most = Value(rows[0], "max_gain_dbi");
    const double most_elevation = Value(rows[0], "max_gain_elevation_deg");
    const double most_azimuth = Value(rows[0], "max_gain_azimuth_deg");
    // gain[azimuth step][elevation], linear
    std::vector<std::vector<double>> gain(91, std::vector<double>(91, 0));
    double highest = -HUGE_VAL;
    for (const json& row : rows) {
      ASSERT_EQ(row["outcome"], "results");
      const int a = static_cast<int>(std::lround(Input(row, "azimuth_deg") / 4));
      const int e = static_cast<int>(std::lround(Input(row, "elevation_deg")));
      const double g = Value(row, "gain_dbi");
      // Only a null along the horizon of a lossy ground has no figure.
      if (std::isnan(g)) {
        EXPECT_EQ(e, 0);
        continue;
      }
      gain[a][e] = std::pow(10, g / 10);
      highest = std::max(highest, g);
    }
    for (int a = 0; a <= 45; ++a) {
      for (int e = 0; e <= 90; ++e) EXPECT_NEAR(gain[90 - a][e], gain[a][e], 1e-9 * std::exp(most / 10 * std::log(10)));
    }
    // The trapezoidal rule over elevation (weight cos) and azimuth.
    double sum = 0;
    for (int a = 0; a < 90; ++a) {
      for (int e = 0; e <= 90; ++e) {
        const double w = (e == 0 || e == 90 ? 0.5 : 1) * std::cos(e * kPi / 180);
        sum += w * gain[a][e];
      }
    }
    const double step = kPi / 180, azimuth_step = 4 * step;
    const double hemisphere = sum * step * azimuth_step / (4 * kPi);
    EXPECT_NEAR((free_space ? 2 : 1) * hemisphere / efficiency, 1, 2e-3);

    EXPECT_LE(highest, most + 1e-9);
    EXPECT_GE(highest, most - 0.01);  // the grid passes within a degree or two of the peak
    json at = Rows([&] {
      std::vector<std::string> a = loop;
      a.insert(a.end(), {"--elevation", std::to_string(most_elevation), "--azimuth", std::to_string(most_azimuth)});
      return a;
    }())[0];
    EXPECT_NEAR(Value(at, "gain_dbi"), most, 1e-4);
  }
}

// A small loop's current is nearly even: its directivity is 1.5 (1.76
// dBi) in its plane, and its gain that times its efficiency, whatever the
// losses are made of. Along its axis only the current's unevenness
// radiates, its electric dipole across the gap: at 0.02 to 0.03
// wavelength of perimeter some 28 dB below the peak.
TEST(MagloopGain, AFreeSpaceSmallLoopHasItsDirectivityTimesItsEfficiency) {
  const std::vector<std::vector<std::string>> cases = {
      {"--diameter", "1", "-d", "22", "-f", "1.8"},
      {"--shape", "octagon", "-P", "2", "-d", "10", "-m", "aluminium", "-f", "3.6", "--orientation", "horizontal"},
      {"--diameter", "1", "-d", "10", "--turns", "3", "--pitch", "30", "-f", "1.8"},
      {"--diameter", "0.8", "--strip", "20x2", "-f", "3.6", "--capacitor-q", "1000"},
  };
  for (const auto& loop : cases) {
    SCOPED_TRACE(json(loop).dump());
    std::vector<std::string> args = loop;
    // Along the axis: across a vertical loop's plane, or the zenith.
    const bool horizontal = loop.back() == "horizontal";
    args.insert(args.end(), {"--elevation", horizontal ? "90" : "0", "--azimuth", "90"});
    const json row = Rows(args)[0];
    ASSERT_EQ(row["outcome"], "results") << row["message"];
    const double efficiency = Value(row, "efficiency_percent") / 100;
    EXPECT_NEAR(Value(row, "max_gain_dbi"), 10 * std::log10(1.5 * efficiency), 0.02);
    EXPECT_LT(Value(row, "gain_dbi"), Value(row, "max_gain_dbi") - 20);
  }
}

TEST(MagloopGain, BadDirectionsAreRefusedAndNec2cGivesNoGain) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--elevation", "91"}, "magloop: --elevation '91': give an elevation of 0 to 90 degrees (see magloop --help)\n"},
      {{"--elevation", "10", "--azimuth", "361"},
       "magloop: --azimuth '361': give an azimuth of 0 to 360 degrees (see magloop --help)\n"},
      {{"--elevation", "ten"}, "magloop: --elevation 'ten': not a decimal number (see magloop --help)\n"},
      {{"--azimuth", "90"},
       "magloop: --azimuth needs --elevation (the direction of gain_dbi) or --pattern (see magloop --help)\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--diameter", "1", "-d", "22", "-f", "7.1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    MagloopProgram program;
    const Captured run = Capture(program, args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
  }
  // nec2c's pattern is not read: the gain keys are null, not the model's.
  const json row =
      Rows({"--diameter", "1", "-d", "22", "-f", "7.1", "--solver", "nec2c", "--elevation", "30"})[0];
  ASSERT_EQ(row["outcome"], "results") << row["message"];
  for (const char* key : {"max_gain_dbi", "max_gain_elevation_deg", "max_gain_azimuth_deg", "gain_dbi"}) {
    EXPECT_TRUE(row["results"][key].is_null()) << key;
  }
}

}  // namespace
}  // namespace magloop
