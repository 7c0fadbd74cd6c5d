// SPDX-License-Identifier: GPL-3.0-or-later
// hoopeff's charts: the dots where the stored reals put them on a
// logarithmic axis, the gnuplot script through gnuplot with the rows over
// half a wavelength left undefined, and a word input refused as a key.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmdline/tests/chart_reader.h"
#include "cmdline/tests/run_capture.h"
#include "singleturn/loop_row.h"

namespace singleturn {
namespace {

using cmdline::testing::Capture;
using cmdline::testing::Captured;
using cmdline::testing::RunBinary;

const std::vector<std::string> kLoop = {"-s", "circle", "-P", "10", "-d", "22", "-H", "2"};

std::vector<std::string> With(std::vector<std::string> args) {
  args.insert(args.begin(), kLoop.begin(), kLoop.end());
  return args;
}

TEST(HoopeffChartTest, DotsSitWhereTheStoredRealsPutThemOnALogAxis) {
  // The radiation resistance grows as f^4: over 1.8 to 13.8 MHz far more than
  // two decades, so its axis is logarithmic by itself.
  setenv("LC_ALL", "C.UTF-8", 1);
  HoopeffProgram program;
  const Captured chart = Capture(program, With({"-f", "1.8:14:0.4", "--plot", "radiation_resistance_ohm", "--size", "90x20"}));
  unsetenv("LC_ALL");
  ASSERT_EQ(chart.code, 0) << chart.err;
  const nlohmann::json rows =
      nlohmann::json::parse(Capture(program, With({"-f", "1.8:14:0.4", "--format", "json"})).out)["rows"];
  const cmdline::testing::ChartReader reader(chart.out);
  ASSERT_EQ(reader.charts.size(), 1u) << chart.out;
  const auto& plot = reader.charts[0];
  EXPECT_TRUE(plot.log) << plot.heading;
  EXPECT_EQ(plot.heading, "Radiation resistance (ohm), log scale");
  ASSERT_EQ(rows.size(), 31u);
  for (const nlohmann::json& row : rows) {
    const double f = row["inputs"]["frequency_mhz"].get<double>();
    const double v = row["results"]["radiation_resistance_ohm"]["value"].get<double>();
    const double share = (std::log10(v) - std::log10(plot.low)) / (std::log10(plot.high) - std::log10(plot.low));
    const int x = static_cast<int>(std::lround((f - 1.8) / (13.8 - 1.8) * (plot.dot_columns - 1)));
    const int y = static_cast<int>(std::lround(share * (plot.dot_rows - 1)));
    EXPECT_TRUE(plot.Dot(x, y)) << f << " MHz: " << v << "\n" << chart.out;
  }
  EXPECT_EQ(reader.title, "hoopeff: shape circle, perim 10.00 m, cond 22.0 mm, height 2.0 m, power 100.0 W");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HoopeffChartTest, TheGnuplotScriptDrawsWithoutAWarning) {
  // Half a wavelength is 10 m at 15 MHz: the rows above it have no values,
  // in a sweep and in the 17 m band of a band plan.
  const Captured sweep = RunBinary(
      HOOPEFF_BINARY, With({"-f", "3.5:20:0.5", "--plot", "efficiency_percent,voltage_v", "--format", "gnuplot"}));
  ASSERT_EQ(sweep.code, 0) << sweep.err;
  EXPECT_NE(sweep.out.find("\n14.5 "), std::string::npos);
  EXPECT_NE(sweep.out.find("\n15.5 NaN NaN\n"), std::string::npos) << sweep.out;
  const Captured bands = RunBinary(
      HOOPEFF_BINARY, With({"--bands", "80m,40m,20m,17m", "--plot", "efficiency_percent,voltage_v", "--format", "gnuplot"}));
  ASSERT_EQ(bands.code, 0) << bands.err;
  EXPECT_NE(bands.out.find("\n4 "), std::string::npos);
  EXPECT_NE(bands.out.find("\n\n7 "), std::string::npos) << bands.out;
  EXPECT_NE(bands.out.find("\n\n18.068 NaN NaN\n18.118 NaN NaN\n18.168 NaN NaN\nEOD\n"), std::string::npos)
      << bands.out;
  for (const Captured* script : {&sweep, &bands}) {
    const std::string name = script == &sweep ? "hoopeff_sweep" : "hoopeff_bands";
    const std::string dir = ::testing::TempDir();
    const std::string script_path = dir + "/" + name + ".gp", svg_path = dir + "/" + name + ".svg";
    std::ofstream(script_path) << script->out;
    std::remove(svg_path.c_str());
    const Captured plot = RunBinary("/bin/sh", {"-c", std::string(GNUPLOT) + " -e \"set term svg; set output '" +
                                                          svg_path + "'\" - < " + script_path});
    EXPECT_EQ(plot.code, 0);
    EXPECT_EQ(plot.err, "") << "gnuplot said something";
    const std::string svg = ReadFile(svg_path);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
    EXPECT_NE(svg.find("hoopeff: shape circle, perim 10.00 m"), std::string::npos);
    EXPECT_NE(svg.find("Voltage across capacitor, peak (V)"), std::string::npos);
    EXPECT_NE(svg.find(">40m<"), std::string::npos) << "the band's mark";
  }
}

// A sweep of another input than the frequency: the rows' dots where their
// input and result put them, the input named under its axis with its unit
// before the ticks, the frequency in the title in its place; the gnuplot
// script the same rows against it, drawn without a warning.
TEST(HoopeffChartTest, AnyOneSweptInputIsTheAbscissa) {
  struct Case {
    std::vector<std::string> args;
    std::string key, label, unit, title;
  } cases[] = {
      {{"-P", "3", "-H", "0.5:10:0.5", "-p", "100"}, "height_m", "Height of low side above ground (m)", "m",
       "hoopeff: shape circle, perim 3.00 m, cond 22.0 mm, freq 7.100 MHz, power 100.0 W"},
      {{"-P", "2:8:0.25", "-H", "2", "-p", "100"}, "perimeter_m", "Perimeter of main loop (m)", "m",
       "hoopeff: shape circle, cond 22.0 mm, height 2.0 m, freq 7.100 MHz, power 100.0 W"},
      {{"-P", "3", "-H", "2", "-p", "10:400:10"}, "power_w", "Transmitter output power (W)", "W",
       "hoopeff: shape circle, perim 3.00 m, cond 22.0 mm, height 2.0 m, freq 7.100 MHz"},
  };
  HoopeffProgram program;
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-s", "circle", "-d", "22", "-f", "7.1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::vector<std::string> chart_args = args, json_args = args, script_args = args;
    chart_args.insert(chart_args.end(), {"--plot", "voltage_v", "--size", "90x20"});
    json_args.insert(json_args.end(), {"--format", "json"});
    script_args.insert(script_args.end(), {"--plot", "voltage_v", "--format", "gnuplot"});
    setenv("LC_ALL", "C.UTF-8", 1);
    const Captured chart = Capture(program, chart_args);
    unsetenv("LC_ALL");
    ASSERT_EQ(chart.code, 0) << c.key << ": " << chart.err;
    const nlohmann::json rows = nlohmann::json::parse(Capture(program, json_args).out)["rows"];
    const cmdline::testing::ChartReader reader(chart.out);
    ASSERT_EQ(reader.charts.size(), 1u) << chart.out;
    const auto& plot = reader.charts[0];
    const double low = rows.front()["inputs"][c.key].get<double>(), high = rows.back()["inputs"][c.key].get<double>();
    for (const nlohmann::json& row : rows) {
      const double x_value = row["inputs"][c.key].get<double>();
      const double v = row["results"]["voltage_v"]["value"].get<double>();
      const int x = static_cast<int>(std::lround((x_value - low) / (high - low) * (plot.dot_columns - 1)));
      const int y = static_cast<int>(std::lround((v - plot.low) / (plot.high - plot.low) * (plot.dot_rows - 1)));
      EXPECT_TRUE(plot.Dot(x, y)) << c.key << " " << x_value << ": " << v << "\n" << chart.out;
    }
    EXPECT_EQ(reader.title, c.title);
    EXPECT_EQ(reader.axis_labels.substr(0, reader.axis_margin),
              std::string(reader.axis_margin - c.unit.size(), ' ') + c.unit) << chart.out;
    EXPECT_NE(reader.axis_names.find(c.label), std::string::npos) << chart.out;
    EXPECT_EQ(reader.axis_names.find("m "), std::string::npos) << "no band is marked: " << reader.axis_names;

    // The script's data are the rows' own numbers, first the input's.
    const Captured script = RunBinary(HOOPEFF_BINARY, script_args);
    ASSERT_EQ(script.code, 0) << script.err;
    const std::size_t from = script.out.find("$loop << EOD\n# " + c.key + " voltage_v\n");
    ASSERT_NE(from, std::string::npos) << script.out;
    std::istringstream data(script.out.substr(script.out.find('\n', script.out.find("# " + c.key, from)) + 1));
    for (const nlohmann::json& row : rows) {
      double x = 0, v = 0;
      data >> x >> v;
      EXPECT_EQ(x, row["inputs"][c.key].get<double>()) << script.out;
      EXPECT_EQ(v, row["results"]["voltage_v"]["value"].get<double>()) << script.out;
    }
    std::string end;
    data >> end;
    EXPECT_EQ(end, "EOD");
    EXPECT_NE(script.out.find("set xlabel '" + c.label + "'\n"), std::string::npos) << script.out;
    EXPECT_NE(script.out.find("set title '" + c.title + "'"), std::string::npos) << script.out;
    EXPECT_EQ(script.out.find("set object"), std::string::npos) << "no band is marked";
    const std::string path = ::testing::TempDir() + "/hoopeff_" + c.key + ".gp";
    std::ofstream(path) << script.out;
    const Captured drawn = RunBinary("/bin/sh", {"-c", std::string(GNUPLOT) + " -e \"set term svg\" - < " + path + " > /dev/null"});
    EXPECT_EQ(drawn.code, 0);
    EXPECT_EQ(drawn.err, "") << "gnuplot said something";
  }
}

TEST(HoopeffChartTest, UsageErrorsSayWhatAndWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-f", "3.5:7:0.5", "--plot", "shape"}, "--plot 'shape': not numeric; give result keys: electrical_length, inductance_uh, coupling_loop_m, turns_ratio, capacitance_pf, current_a, voltage_v, q, bandwidth_khz, radiation_resistance_ohm, conductor_loss_ohm, ground_loss_ohm, efficiency_percent, loss_db, loss_s_points, limit_frequency_mhz, limit_perimeter_m, bandwidth_swr2_khz, peak_voltage_v, rms_current_a"},
      {{"-f", "3.5:7:0.5", "--plot", "height_m"},
       "--plot 'height_m': an input; --plot draws results against the input that varies"},
      {{"-f", "7", "--plot", "q"},
       "--plot draws against the input that varies, but none does: give --frequency (or another input) a range or a "
       "list"},
      {{"-f", "3.5:7:0.5", "-p", "5,50", "--plot", "q"},
       "--plot draws against one input, but --frequency and --power vary: give all but one of them one value"},

      {{"-f", "3.5:7:0.5", "--plot", "q", "--size", "40x8"}, "--size '40x8': a chart needs at least 40x12"},
  };
  HoopeffProgram program;
  for (const Case& c : cases) {
    const Captured got = Capture(program, With(c.args));
    EXPECT_EQ(got.code, 2) << c.message;
    EXPECT_EQ(got.out, "") << c.message;
    EXPECT_EQ(got.err, "hoopeff: " + c.message + " (see hoopeff --help)\n");
  }
}

}  // namespace
}  // namespace singleturn
