// SPDX-License-Identifier: GPL-3.0-or-later
// coilcalc's charts: the curve's dots where the model's values put them,
// the gnuplot script run through gnuplot, colour only where chosen, and the
// chart options' usage errors.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmdline/tests/chart_reader.h"
#include "cmdline/tests/run_capture.h"
#include "multiturn/loop_row.h"

namespace multiturn {
namespace {

using cmdline::testing::Capture;
using cmdline::testing::Captured;
using cmdline::testing::RunBinary;

const std::vector<std::string> kLoop = {"-d", "20", "-n", "1", "-D", "100"};

std::vector<std::string> With(std::vector<std::string> args) {
  args.insert(args.begin(), kLoop.begin(), kLoop.end());
  return args;
}

TEST(CoilcalcChartTest, TheCurvesDotsAreWhereTheStoredValuesPutThem) {
  // Efficiency and voltage from 3.5 to 7 MHz, drawn in braille; the same
  // sweep as JSON gives the stored values.
  setenv("LC_ALL", "C.UTF-8", 1);
  CoilcalcProgram program;
  const Captured chart =
      Capture(program, With({"-f", "3.5:7:0.25", "--plot", "efficiency_percent,voltage_v", "--size", "80x24"}));
  unsetenv("LC_ALL");
  ASSERT_EQ(chart.code, 0) << chart.err;
  const Captured json = Capture(program, With({"-f", "3.5:7:0.25", "--format", "json"}));
  const nlohmann::json rows = nlohmann::json::parse(json.out)["rows"];
  ASSERT_EQ(rows.size(), 15u);

  const cmdline::testing::ChartReader reader(chart.out);
  ASSERT_EQ(reader.charts.size(), 2u) << chart.out;
  const char* keys[] = {"efficiency_percent", "voltage_v"};
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& plot = reader.charts[k];
    for (const nlohmann::json& row : rows) {
      const double f = row["inputs"]["frequency_mhz"].get<double>();
      const double v = row["results"][keys[k]]["value"].get<double>();
      const int x = static_cast<int>(std::lround((f - 3.5) / 3.5 * (plot.dot_columns - 1)));
      const int y = static_cast<int>(std::lround((v - plot.low) / (plot.high - plot.low) * (plot.dot_rows - 1)));
      EXPECT_TRUE(plot.Dot(x, y)) << keys[k] << " at " << f << " MHz = " << v << "\n" << chart.out;
    }
    EXPECT_LE(plot.low, rows[0]["results"][keys[k]]["value"].get<double>());
  }
  EXPECT_EQ(reader.title, "coilcalc: material copper, cond 20 mm, turns 1, diam 100 cm, power 100 W");
}

TEST(CoilcalcChartTest, ABandPlanIsJoinedWithinEachBandOnlyAndItsBandsNamed) {
  setenv("LC_ALL", "C.UTF-8", 1);
  CoilcalcProgram program;
  const Captured chart = Capture(program, With({"--bands", "40m,20m", "--plot", "q", "--size", "80x12"}));
  unsetenv("LC_ALL");
  ASSERT_EQ(chart.code, 0) << chart.err;
  const cmdline::testing::ChartReader reader(chart.out);
  ASSERT_EQ(reader.charts.size(), 1u) << chart.out;
  const auto& plot = reader.charts[0];
  auto column = [&](double mhz) {
    return static_cast<int>(std::lround((mhz - 7) / (14.35 - 7) * (plot.dot_columns - 1)));
  };
  std::set<int> columns;
  for (const auto& [x, y] : plot.dots) columns.insert(x);
  for (double mhz : {7.0, 7.15, 7.3, 14.0, 14.175, 14.35}) EXPECT_TRUE(columns.count(column(mhz))) << mhz;
  for (int x = column(7.3) + 1; x < column(14); ++x) EXPECT_FALSE(columns.count(x)) << "dot column " << x << "\n" << chart.out;
  const std::string names = chart.out.substr(chart.out.rfind('\n', chart.out.size() - 2) + 1);
  EXPECT_NE(names.find("40m"), std::string::npos) << names;
  EXPECT_NE(names.find("20m"), std::string::npos) << names;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a script through gnuplot into an SVG file; its text, and what
// gnuplot said in `said`.
std::string DrawSvg(const std::string& script, const std::string& name, std::string* said, int* code) {
  const std::string dir = ::testing::TempDir();
  const std::string script_path = dir + "/" + name + ".gp", svg_path = dir + "/" + name + ".svg";
  std::ofstream(script_path) << script;
  std::remove(svg_path.c_str());
  const Captured plot = RunBinary("/bin/sh", {"-c", std::string(GNUPLOT) + " -e \"set term svg; set output '" +
                                                        svg_path + "'\" - < " + script_path});
  *said = plot.err;
  *code = plot.code;
  return ReadFile(svg_path);
}

TEST(CoilcalcChartTest, TheGnuplotScriptDrawsWithoutAWarning) {
  // A loop of 2 m is too big from 19 MHz on: its rows are left undefined,
  // in a sweep up to 24 MHz and in the 10 m band of a band plan, whose
  // bands are joined within themselves only.
  const Captured sweep =
      RunBinary(COILCALC_BINARY, {"-d", "20", "-n", "1", "-D", "200", "-f", "3.5:24:0.5", "--plot",
                                  "capacitance_pf,efficiency_percent,q", "--format", "gnuplot"});
  ASSERT_EQ(sweep.code, 0) << sweep.err;
  EXPECT_EQ(sweep.err, "");
  EXPECT_NE(sweep.out.find("\n3.5 "), std::string::npos);
  EXPECT_NE(sweep.out.find("\n24 NaN NaN NaN\n"), std::string::npos) << sweep.out;
  const Captured bands =
      RunBinary(COILCALC_BINARY, {"-d", "20", "-n", "1", "-D", "200", "--bands", "160m,80m,40m,20m,10m", "--plot",
                                  "capacitance_pf,efficiency_percent", "--format", "gnuplot"});
  ASSERT_EQ(bands.code, 0) << bands.err;
  EXPECT_NE(bands.out.find("\n2 1062.8 1.237\n\n3.5 338.5 8.12\n"), std::string::npos) << bands.out;
  EXPECT_NE(bands.out.find("\n\n28 NaN NaN\n28.85 NaN NaN\n29.7 NaN NaN\nEOD\n"), std::string::npos) << bands.out;
  for (const Captured* script : {&sweep, &bands}) {
    EXPECT_EQ(script->out.find("\nset term"), std::string::npos) << "the script sets no terminal";
    EXPECT_EQ(script->out.find("\nset output"), std::string::npos);
    std::string said;
    int code = -1;
    const std::string svg = DrawSvg(script->out, script == &sweep ? "coilcalc_sweep" : "coilcalc_bands", &said, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(said, "") << "gnuplot said something";
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_NE(svg.find("coilcalc: material copper, cond 20 mm, turns 1, diam 200 cm"), std::string::npos);
    EXPECT_NE(svg.find("Tuning capacitor (pF)"), std::string::npos);
    EXPECT_NE(svg.find("Frequency (MHz)"), std::string::npos);
    EXPECT_NE(svg.find(">40m<"), std::string::npos) << "the band's mark";
  }
}

TEST(CoilcalcChartTest, ColourOnlyWhereChosenAndTheSizeOffATerminal) {
  struct Case {
    std::vector<std::string> extra;
    const char* no_color;
    bool coloured;
  } cases[] = {
      {{}, nullptr, false},                        // a pipe is not a terminal
      {{"--color", "always"}, nullptr, true},
      {{"--color", "always"}, "1", true},          // an explicit choice wins
      {{"--color", "never"}, nullptr, false},
      {{"--color", "auto"}, "1", false},
  };
  for (const Case& c : cases) {
    if (c.no_color) setenv("NO_COLOR", c.no_color, 1);
    const Captured got = RunBinary(COILCALC_BINARY, With([&] {
                                     std::vector<std::string> args = {"-f", "3.5:7:0.5", "--plot", "q"};
                                     args.insert(args.end(), c.extra.begin(), c.extra.end());
                                     return args;
                                   }()));
    unsetenv("NO_COLOR");
    EXPECT_EQ(got.code, 0) << got.err;
    EXPECT_EQ(got.out.find('\x1b') != std::string::npos, c.coloured) << c.extra.size();
    // 80x24 when the output is not a terminal.
    EXPECT_EQ(std::count(got.out.begin(), got.out.end(), '\n'), 24);
  }
}

TEST(CoilcalcChartTest, UsageErrorsSayWhatAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-f", "3.5:7:0.5", "--plot", "volts"}, "--plot 'volts': not a result key; give one of inductance_uh, capacitance_pf, radiation_resistance_ohm, loss_resistance_ohm, reactance_ohm, q, efficiency_percent, efficiency_db, current_a, voltage_v, bandwidth_khz, coupling_loop_cm, bandwidth_swr2_khz, peak_voltage_v, rms_current_a"},
      {{"-f", "3.5:7:0.5", "--plot", "q,material"}, "--plot 'material': not numeric; give result keys: inductance_uh, capacitance_pf, radiation_resistance_ohm, loss_resistance_ohm, reactance_ohm, q, efficiency_percent, efficiency_db, current_a, voltage_v, bandwidth_khz, coupling_loop_cm, bandwidth_swr2_khz, peak_voltage_v, rms_current_a"},
      {{"-f", "3.5:7:0.5", "--plot", "outcome"}, "--plot 'outcome': not numeric; give result keys: inductance_uh, capacitance_pf, radiation_resistance_ohm, loss_resistance_ohm, reactance_ohm, q, efficiency_percent, efficiency_db, current_a, voltage_v, bandwidth_khz, coupling_loop_cm, bandwidth_swr2_khz, peak_voltage_v, rms_current_a"},
      {{"-f", "3.5:7:0.5", "--plot", "power_w"},
       "--plot 'power_w': an input; --plot draws results against the input that varies"},
      {{"-f", "7.1", "--plot", "q"},
       "--plot draws against the input that varies, but none does: give --frequency (or another input) a range or a "
       "list"},
      {{"-f", "7.1,7.1", "--plot", "q"},
       "--plot draws against --frequency, but its values are all one: give it a range or a list"},
      {{"-f", "3.5:7:0.5", "-p", "10,100", "--plot", "q"},
       "--plot draws against one input, but --frequency and --power vary: give all but one of them one value"},
      {{"-f", "7.1", "-m", "copper,iron", "--plot", "q"},
       "--plot draws against a number, but --material varies by words: give it one value"},
      {{"-f", "3.5:7:0.5", "-p", "10,100", "-m", "copper,iron", "--plot", "q"},
       "--plot draws against one input, but --material, --frequency and --power vary: give all but one of them one "
       "value"},
      {{"-f", "3.5:7:0.5", "--plot", "q", "--size", "39x12"}, "--size '39x12': a chart needs at least 40x12"},
      {{"-f", "3.5:7:0.5", "--plot", "q", "--size", "40x11"}, "--size '40x11': a chart needs at least 40x12"},
      {{"-f", "3.5:7:0.5", "--plot", "q", "--size", "80"}, "--size '80': give COLSxROWS, such as 80x24"},
      {{"-f", "3.5:7:0.5", "--plot", "q", "--size", "501x50"}, "--size '501x50': at most 500x250"},
      {{"-f", "3.5:7:0.5", "--plot", "q,inductance_uh,capacitance_pf", "--size", "80x24"},
       "--plot 'q,inductance_uh,capacitance_pf': 3 charts need 28 rows, and 24 fit 2 (--size '80x24')"},
      {{"-f", "3.5:7:0.5", "--plot", "q", "--format", "csv"},
       "--plot draws a chart: give --format gnuplot or no --format"},
      {{"-f", "3.5:7:0.5", "--plot", "q", "--columns", "q"}, "--columns goes with the table; --plot picks what is drawn"},
      {{"-f", "3.5:7:0.5", "--format", "gnuplot"}, "--format gnuplot draws the results of --plot: give --plot KEYS"},
      {{"-f", "3.5:7:0.5", "--size", "80x24"}, "--size goes with --plot"},
      {{"-f", "3.5:7:0.5", "--log"}, "--log goes with --plot"},
      {{"-f", "3.5:7:0.5", "--plot", "q", "--color", "yes"}, "--color 'yes': give auto, always or never"},
      {{"-f", "3.5:7:0.5", "--plot", "q", "--format", "gnuplot", "--size", "80x24"},
       "--size goes with a chart on the terminal; gnuplot sizes its own"},
      {{"-f", "3.5:7:0.5", "--plot"}, "--plot needs a value"},
      {{"--bands", "40m", "--plot", "q", "--summary"}, "--summary writes the band lines alone; --plot draws the rows"},
      {{"-f", "3.5:7:0.5", "--plot", "q", "--region", "4"}, "--region '4': give 1, 2 or 3"},
      {{"--bands", "40m", "-f", "7", "--plot", "q"}, "--bands and --frequency: give one of them"},
  };
  CoilcalcProgram program;
  for (const Case& c : cases) {
    const Captured got = Capture(program, With(c.args));
    EXPECT_EQ(got.code, 2) << c.message;
    EXPECT_EQ(got.out, "") << c.message;
    EXPECT_EQ(got.err, "coilcalc: " + c.message + " (see coilcalc --help)\n");
  }
}

}  // namespace
}  // namespace multiturn
