// SPDX-License-Identifier: GPL-3.0-or-later
// magloop's gain: the rows' gain over every direction of the sky against
// the efficiency it must add up to, the maximum against every direction,
// the small loop's directivity in free space, and bad directions refused;
// --pattern in each of its forms against the rows' gains, one loop only,
// and a loop without a pattern. The built program through pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <sstream>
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
using cmdline::testing::RunBinary;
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
  // Free space first (the maximum sought along the loop's plane alone).
  const std::vector<std::vector<std::string>> cases = {
      {"--diameter", "1", "-d", "22", "-f", "7.1"},
      {"--diameter", "1", "-d", "22", "-f", "33", "--capacitor-at", "side"},
      {"--shape", "octagon", "-P", "3", "-d", "22", "-f", "21.2", "--orientation", "horizontal"},
      {"--diameter", "1", "-d", "22", "-f", "14.2", "--ground", "average", "--height", "1"},
      {"--shape", "square", "-P", "3", "-d", "10", "-f", "10.1", "--ground", "dry", "--height", "3",
       "--orientation", "horizontal"},
      {"--diameter", "2", "-d", "30", "-f", "7.1", "--ground", "perfect", "--height", "3", "--capacitor-at", "side"},
      // The added losses are the loop's too.
      {"--diameter", "1", "-d", "22", "-f", "3.6", "--ground", "sea-water", "--height", "0.5", "--capacitor-q",
       "1500", "--extra-loss", "0.02"},
      // A winding, whose pattern is not its own mirror image about the
      // loop's plane: the whole turn of azimuth counts.
      {"--diameter", "1", "-d", "10", "--turns", "3", "--pitch", "30", "-f", "7.1", "--ground", "average",
       "--height", "1", "--orientation", "horizontal"},
  };
  for (const auto& loop : cases) {
    SCOPED_TRACE(json(loop).dump());
    std::vector<std::string> args = loop;
    args.insert(args.end(), {"--elevation", "0:90:1", "--azimuth", "0:360:4"});
    const json rows = Rows(args);
    ASSERT_EQ(rows.size(), 91u * 91u);
    const bool free_space = std::find(loop.begin(), loop.end(), "--ground") == loop.end();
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
    const bool winding = std::find(loop.begin(), loop.end(), "--turns") != loop.end();
    for (int a = 0; a <= 45 && !winding; ++a) {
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

// The gains of one loop as the rows give them at 0 to 90 degrees of
// elevation, for each azimuth; NaN where null.
std::vector<std::vector<double>> RowGains(const std::vector<std::string>& loop,
                                          const std::vector<std::string>& azimuths) {
  std::vector<std::vector<double>> gains;
  for (const std::string& a : azimuths) {
    std::vector<std::string> args = loop;
    args.insert(args.end(), {"--elevation", "0:90:1", "--azimuth", a});
    auto& column = gains.emplace_back();
    for (const json& row : Rows(args)) column.push_back(Value(row, "gain_dbi"));
  }
  return gains;
}

// A written number read back exactly; NaN for "", "NaN" or null.
double Read(const std::string& text) { return text.empty() ? NAN : std::strtod(text.c_str(), nullptr); }
bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  if (!line.empty() && line.back() == separator) fields.emplace_back();
  return fields;
}

// Every form of --pattern writes the rows' gain_dbi, elevation by
// elevation: CSV and the gnuplot script's data their stored values, JSON
// its numbers, the table their shown figures; by default in the loop's
// plane and across it, else at the azimuths given.
TEST(MagloopPattern, EveryFormWritesTheRowsGains) {
  const struct {
    std::vector<std::string> loop;
    std::vector<std::string> azimuths;  // given; empty: the default
  } cases[] = {
      {{"--diameter", "1", "-d", "22", "-f", "14.2", "--ground", "average", "--height", "3"}, {}},
      {{"--shape", "square", "-P", "3", "-d", "10", "-f", "7.1", "--orientation", "horizontal", "--ground", "dry",
        "--height", "1", "--capacitor-q", "1500"},
       {"45"}},
      {{"--diameter", "1", "-d", "22", "-f", "7.1", "--capacitor-at", "side"}, {"30", "210"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(json(c.loop).dump());
    const std::vector<std::string> azimuths = c.azimuths.empty() ? std::vector<std::string>{"0", "90"} : c.azimuths;
    const auto want = RowGains(c.loop, azimuths);
    auto run = [&](std::vector<std::string> form) {
      std::vector<std::string> args = c.loop;
      args.push_back("--pattern");
      if (!c.azimuths.empty()) {
        std::string list;
        for (const std::string& a : c.azimuths) list += (list.empty() ? "" : ",") + a;
        args.insert(args.end(), {"--azimuth", list});
      }
      args.insert(args.end(), form.begin(), form.end());
      Captured r = RunBinary(MAGLOOP_BINARY, args);
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_EQ(r.err, "");
      return r.out;
    };

    const std::vector<std::string> csv = Lines(run({"--format", "csv"}));
    ASSERT_EQ(csv.size(), 92u);
    std::string header = "elevation_deg";
    for (const std::string& a : azimuths) header += ",gain_dbi_azimuth_" + a;
    EXPECT_EQ(csv[0], header + "\r");
    for (int e = 0; e <= 90; ++e) {
      std::string line = csv[e + 1];
      ASSERT_EQ(line.back(), '\r');
      line.pop_back();
      const auto fields = Fields(line, ',');
      ASSERT_EQ(fields.size(), azimuths.size() + 1) << line;
      EXPECT_EQ(fields[0], std::to_string(e));
      for (std::size_t k = 0; k < azimuths.size(); ++k) {
        EXPECT_TRUE(Same(Read(fields[k + 1]), want[k][e])) << e << " " << fields[k + 1];
      }
    }

    const json doc = json::parse(run({"--format", "json"}));
    const json first = Rows(c.loop)[0];
    EXPECT_EQ(doc["max_gain_dbi"], first["results"]["max_gain_dbi"]["value"]);
    EXPECT_EQ(doc["inputs"]["frequency_mhz"], first["inputs"]["frequency_mhz"]);
    ASSERT_EQ(doc["pattern"].size(), 91u);
    for (int e = 0; e <= 90; ++e) {
      const json& point = doc["pattern"][e];
      EXPECT_EQ(point["elevation_deg"], e);
      for (std::size_t k = 0; k < azimuths.size(); ++k) {
        const json& g = point["gain_dbi"][k];
        EXPECT_TRUE(Same(g.is_null() ? NAN : g.get<double>(), want[k][e])) << e;
      }
    }

    const std::vector<std::string> script = Lines(run({"--format", "gnuplot"}));
    const auto begin = std::find(script.begin(), script.end(), "$pattern << EOD");
    ASSERT_NE(begin, script.end());
    for (int e = 0; e <= 90; ++e) {
      const auto fields = Fields(*(begin + 2 + e), ' ');
      ASSERT_EQ(fields.size(), azimuths.size() + 1);
      for (std::size_t k = 0; k < azimuths.size(); ++k) {
        EXPECT_TRUE(Same(Read(fields[k + 1]), want[k][e])) << e << " " << fields[k + 1];
      }
    }
    EXPECT_EQ(*(begin + 93), "EOD");
    EXPECT_NE(std::find(script.begin(), script.end(), "set polar"), script.end());

    // The table: a title, the most gain, then a row per elevation with the
    // rows' shown figures.
    const std::vector<std::string> table = Lines(run({}));
    ASSERT_EQ(table.size(), 5u + 91u);
    EXPECT_EQ(table[1].rfind("Most gain " + first["results"]["max_gain_dbi"]["shown"].get<std::string>() + " dBi", 0),
              0u);
    std::vector<std::string> shown;
    for (const std::string& a : azimuths) {
      std::vector<std::string> args = c.loop;
      args.insert(args.end(), {"--elevation", "60", "--azimuth", a});
      shown.push_back(Rows(args)[0]["results"]["gain_dbi"]["shown"]);
    }
    std::istringstream row(table[5 + 60]);
    std::string elevation;
    row >> elevation;
    EXPECT_EQ(elevation, "60");
    for (const std::string& s : shown) {
      std::string figure;
      row >> figure;
      EXPECT_EQ(figure, s);
    }
  }
}

// The chart: as many lines as --size has rows, none wider; each curve in
// its colour; the rings' gains under the horizon, the outer at the most
// gain rounded up to 5 dB; ASCII in the C locale, braille in UTF-8.
TEST(MagloopPattern, TheChartFillsItsSizeWithBothCurves) {
  const std::vector<std::string> loop = {"--diameter", "1", "-d", "22", "-f", "14.2", "--ground", "average",
                                         "--height", "3", "--pattern", "--plot", "gain_dbi", "--color"};
  std::vector<std::string> row(loop.begin(), loop.begin() + 10);
  const double most = Value(Rows(row)[0], "max_gain_dbi");
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    setenv("LC_ALL", locale, 1);
    for (const char* size : {"80x24", "120x40"}) {
      std::vector<std::string> args = loop;
      args.insert(args.end(), {"always", "--size", size});
      const Captured r = RunBinary(MAGLOOP_BINARY, args);
      ASSERT_EQ(r.code, 0) << r.err;
      const int columns = std::atoi(size), rows = std::atoi(std::strchr(size, 'x') + 1);
      const std::vector<std::string> lines = Lines(r.out);
      EXPECT_EQ(static_cast<int>(lines.size()), rows);
      bool ascii = true;
      for (const std::string& line : lines) {
        std::string plain;
        int glyphs = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
          if (line[i] == '\x1b') {
            i = line.find('m', i);
            continue;
          }
          const unsigned char ch = static_cast<unsigned char>(line[i]);
          if (ch >= 0x80) ascii = false;
          if ((ch & 0xC0) != 0x80) ++glyphs;
        }
        EXPECT_LE(glyphs, columns) << line;
      }
      EXPECT_EQ(ascii, std::string(locale) == "C");
      EXPECT_NE(r.out.find("\x1b[36m"), std::string::npos);
      EXPECT_NE(r.out.find("\x1b[33m"), std::string::npos);
      const double outer = 5 * std::ceil(most / 5);
      const std::string label = " " + std::to_string(static_cast<int>(outer)) + " dBi";
      EXPECT_EQ(lines.back().substr(lines.back().size() - label.size()), label);
      EXPECT_NE(lines.back().find(std::to_string(static_cast<int>(outer - 30)) + " "), std::string::npos);
    }
  }
  unsetenv("LC_ALL");
}

// One loop, its pattern's own options; every refusal one line, exit 2,
// nothing written. A loop without a pattern says why, exit 1.
TEST(MagloopPattern, OneLoopOnlyAndALoopWithoutAPatternSaysWhy) {
  const std::vector<std::string> loop = {"--pattern", "--diameter", "1", "-d", "22"};
  const struct {
    std::vector<std::string> args;
    int code;
    std::string message;
  } cases[] = {
      {{"-f", "7.1,14.2"}, 2, "--pattern draws one loop: give --frequency one value"},
      {{"-f", "7.1", "--ground", "average", "--height", "1,3"}, 2, "--pattern draws one loop: give --height one value"},
      {{"-f", "7.1", "--elevation", "10"}, 2,
       "--pattern spans the elevations 0 to 90 degrees; --elevation does not go with it"},
      {{"-f", "7.1", "--azimuth", "0,90,180"}, 2,
       "--pattern draws one or two azimuths: give --azimuth one or two values"},
      {{"-f", "7.1", "--azimuth", "400"}, 2, "--azimuth '400': give an azimuth of 0 to 360 degrees"},
      {{"-f", "7.1", "--plot", "q0"}, 2, "--plot 'q0': --pattern draws gain_dbi alone"},
      {{"-f", "7.1", "--plot", "gain_dbi", "--format", "csv"}, 2,
       "--plot draws a chart: give --format gnuplot or no --format"},
      {{"-f", "7.1", "--format", "nec"}, 2, "--format 'nec': --pattern writes table, csv, json or gnuplot"},
      {{"--bands", "40m"}, 2, "--pattern writes one loop's elevation pattern; --bands does not go with it"},
      {{"-f", "7.1", "--plot", "gain_dbi", "--format", "gnuplot", "--size", "80x24"}, 2,
       "--size goes with a chart on the terminal; gnuplot sizes its own"},
      {{"-f", "7.1", "--plot", "gain_dbi", "--size", "30x10"}, 2, "--size '30x10': a chart needs at least 40x12"},
      {{}, 2, "--frequency is missing"},
      {{"-f", "7.1", "--solver", "nec2c"}, 2, "--solver nec2c: --pattern draws the model's far field; give --solver model"},
      {{"-f", "7.1", "--ground", "average"}, 2, "give --height: the loop's height over the ground"},
      // Over its self-resonance: a verdict, no pattern.
      {{"-f", "50"}, 1, "no pattern: "},
      // Above 0.4 wavelength round the far field's current form is not
      // trusted, though the free-space figures are given.
      {{"-f", "40"}, 1,
       "no pattern: perimeter of 0.419 wavelengths: the loop's current is no longer that of a small loop above "
       "0.40"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = loop;
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(json(args).dump());
    const Captured r = RunBinary(MAGLOOP_BINARY, args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, "");
    if (c.code == 2) {
      EXPECT_EQ(r.err, "magloop: " + c.message + " (see magloop --help)\n");
    } else {
      EXPECT_EQ(r.err.rfind("magloop: " + c.message, 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    }
  }
}

}  // namespace
}  // namespace magloop
