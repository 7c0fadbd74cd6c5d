// SPDX-License-Identifier: GPL-3.0-or-later
// magloop's command line: the rows against the model they come from, the
// size and gauge forms of the same loop, every bad input refused before
// any row, verdicts and notes, the loss options, nec2c as the solver and
// the NEC-2 deck; the built program through pipes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cmdline/summary.h"
#include "cmdline/tests/csv_reader.h"
#include "cmdline/tests/run_capture.h"
#include "magloop/constants.h"
#include "magloop/loop_row.h"
#include "magloop/materials.h"
#include "magloop/model.h"
#include "magloop/nec.h"

namespace magloop {
namespace {

using cmdline::testing::Capture;
using cmdline::testing::Captured;
using cmdline::testing::RunBinary;
using json = nlohmann::ordered_json;

Captured RunMagloop(const std::vector<std::string>& args) {
  MagloopProgram program;
  return Capture(program, args);
}

json Rows(const std::vector<std::string>& args) {
  Captured c = RunMagloop(args);
  EXPECT_EQ(c.code, 0) << c.err;
  return json::parse(c.out)["rows"];
}

Loop Circle(double diameter_m, double conductor_m) {
  Loop l;
  l.perimeter_m = kPi * diameter_m;
  l.conductor_diameter_m = conductor_m;
  l.conductivity_s_per_m = FindMaterial("copper")->conductivity_s_per_m;
  return l;
}

TEST(MagloopRows, EveryKeyIsTheModelsFigure) {
  struct Case {
    std::vector<std::string> args;  // the frequencies are added: 3.6 and 7.1 MHz
    Loop loop;
    double power_w = 100;
  };
  Loop octagon;
  octagon.sides = 8;
  octagon.perimeter_m = 3;
  octagon.conductor_diameter_m = 0.01;
  octagon.conductivity_s_per_m = FindMaterial("aluminium")->conductivity_s_per_m;
  Loop three = Circle(1, 0.01);  // 3 turns at 3 diameters: self-resonance near 8.8 MHz
  three.turns = 3;
  three.pitch_m = 0.03;
  Loop tube = Circle(1, 0.022);
  tube.wall_m = 0.001;
  Loop strip = Circle(1, 0.02);  // the strip's width stands for the diameter in the checks
  strip.turns = 2;
  strip.strip_width_m = 0.02;
  strip.strip_thickness_m = 0.002;
  const Case cases[] = {
      {{"--diameter", "1", "-d", "22"}, Circle(1, 0.022)},
      {{"--shape", "octagon", "-P", "3", "-d", "10", "-m", "aluminium", "-p", "50"}, octagon, 50},
      {{"--diameter", "1", "-d", "10", "-n", "3", "--pitch", "30"}, three},
      {{"--diameter", "1", "-d", "22", "--wall", "1"}, tube},
      {{"--diameter", "1", "--strip", "20x2", "-n", "2"}, strip},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-f", "3.6,7.1", "--format", "json"});
    SCOPED_TRACE(args[1] + " " + args[3]);
    json rows = Rows(args);
    ASSERT_EQ(rows.size(), 2u);
    LoopModel model(c.loop);
    for (std::size_t i = 0; i < 2; ++i) {
      Result r = model.Evaluate((i == 0 ? 3.6 : 7.1) * 1e6, c.power_w);
      ASSERT_TRUE(r.verdict.empty()) << r.verdict;
      std::vector<KeyValue> want = ResultValues(r);
      want.push_back({"proximity_factor", r.proximity_factor});
      const json& got = rows[i]["results"];
      // The model's keys, then the ground's three, which have no value in
      // free space, then the gain's: the most gain and its direction, and
      // no gain_dbi without --elevation.
      const char* ground_keys[] = {"ground_loss_ohm", "sky_radiation_resistance_ohm",
                                   "free_space_efficiency_percent"};
      const struct {
        const char* key;
        bool present;
      } gain_keys[] = {{"max_gain_dbi", true}, {"max_gain_elevation_deg", true},
                       {"max_gain_azimuth_deg", true}, {"gain_dbi", false}};
      ASSERT_EQ(got.size(), want.size() + std::size(ground_keys) + std::size(gain_keys));
      std::size_t k = 0;
      for (auto it = got.begin(); it != got.end(); ++it, ++k) {
        if (k < want.size()) {
          EXPECT_EQ(it.key(), want[k].key);
          EXPECT_EQ(it.value()["value"].get<double>(), want[k].value) << it.key();
        } else if (k < want.size() + std::size(ground_keys)) {
          EXPECT_EQ(it.key(), ground_keys[k - want.size()]);
          EXPECT_TRUE(it.value().is_null()) << it.key();
        } else {
          const auto& gain = gain_keys[k - want.size() - std::size(ground_keys)];
          EXPECT_EQ(it.key(), gain.key);
          EXPECT_EQ(it.value().is_null(), !gain.present) << it.key();
        }
      }
      EXPECT_EQ(rows[i]["outcome"], "results");
    }
  }
}

TEST(MagloopRows, TheWindingAsGivenAndItsDefaultPitch) {
  // Several turns without --pitch are worked at 2 conductor diameters, and
  // the rows say so; one turn has no pitch to say.
  json three = Rows({"--diameter", "1", "-d", "10", "-n", "3", "-f", "3.6", "--format", "json"})[0];
  EXPECT_EQ(three["inputs"]["turns"].get<double>(), 3);
  EXPECT_EQ(three["inputs"]["pitch_mm"].get<double>(), 20);
  EXPECT_GT(three["results"]["proximity_factor"]["value"].get<double>(), 1.1);
  EXPECT_EQ(three["results"], Rows({"--diameter", "1", "-d", "10", "-n", "3", "--pitch", "20mm", "-f", "3.6",
                                    "--format", "json"})[0]["results"]);
  json one = Rows({"--diameter", "1", "-d", "10", "-f", "3.6", "--format", "json"})[0];
  EXPECT_TRUE(one["inputs"]["pitch_mm"].is_null());
  EXPECT_EQ(one["results"]["proximity_factor"]["value"].get<double>(), 1);
  // The strip as typed, a word in JSON.
  json strip = Rows({"--diameter", "1", "--strip", "20X2", "-f", "3.6", "--format", "json"})[0];
  EXPECT_EQ(strip["inputs"]["strip_mm"], "20X2");
  EXPECT_TRUE(strip["inputs"]["conductor_mm"].is_null());
}

TEST(MagloopRows, ImperialUnitsWriteTheSizesInInches) {
  // The same figures, 25.4 mm to the inch, under keys of their own; the
  // metric keys stay in place, empty; everything else is unchanged.
  json metric = Rows({"--diameter", "1", "-d", "22", "-f", "7.1", "--format", "json"})[0]["results"];
  json imperial =
      Rows({"--diameter", "1", "-d", "22", "-f", "7.1", "--units", "Imperial", "--format", "json"})[0]["results"];
  EXPECT_DOUBLE_EQ(imperial["skin_depth_in"]["value"].get<double>() * 25.4,
                   metric["skin_depth_mm"]["value"].get<double>());
  EXPECT_DOUBLE_EQ(imperial["coupling_loop_in"]["value"].get<double>() * 0.0254,
                   metric["coupling_loop_m"]["value"].get<double>());
  EXPECT_TRUE(imperial["skin_depth_mm"].is_null());
  EXPECT_TRUE(imperial["coupling_loop_m"].is_null());
  imperial.erase("skin_depth_in");
  imperial.erase("coupling_loop_in");
  metric.erase("skin_depth_mm");
  metric.erase("coupling_loop_m");
  imperial.erase("skin_depth_mm");
  imperial.erase("coupling_loop_m");
  EXPECT_EQ(imperial, metric);
  const Captured table = RunMagloop({"--diameter", "1", "-d", "22", "-f", "7.1", "--units", "imperial"});
  const std::size_t line = table.out.find("Coupling loop diameter (in) ");
  ASSERT_NE(line, std::string::npos) << table.out;
  EXPECT_EQ(table.out.substr(table.out.find_first_not_of(' ', line + 27), 6), "7.874\n") << table.out;
  EXPECT_EQ(table.out.find("Skin depth (mm)"), std::string::npos) << table.out;
}

TEST(MagloopRows, RatingsStandOnItsOwnPeakVoltageAndCurrent) {
  // Its own peak voltage and RMS current are the ratings' figures: each key
  // once in a row; a split stator adds each section's voltage beside them.
  const std::vector<std::string> loop{"--diameter", "1", "-d", "22", "-f", "7.1"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> args = loop;
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"--format", "csv"});
    Captured c = RunMagloop(args);
    EXPECT_EQ(c.code, 0) << c.err;
    return cmdline::testing::ReadCsv(c.out);
  };
  const auto rated = with({"--capacitor-rating", "5kV", "--margin", "1"});
  ASSERT_EQ(rated.size(), 2u);
  auto column = [](const std::vector<std::vector<std::string>>& csv, const std::string& key) {
    const auto at = std::find(csv[0].begin(), csv[0].end(), key);
    EXPECT_EQ(std::count(csv[0].begin(), csv[0].end(), key), 1) << key;
    return at == csv[0].end() ? std::string() : csv[1][static_cast<std::size_t>(at - csv[0].begin())];
  };
  const double peak = std::stod(column(rated, "peak_voltage_v"));
  (void)column(rated, "rms_current_a");
  // For a matched loop the voltage grows as the square root of the power.
  EXPECT_NEAR(std::stod(column(rated, "max_power_w")), 100 * (5000 / peak) * (5000 / peak), 1e-6);
  const auto split = with({"--capacitor-rating", "5kV", "--margin", "1", "--split-stator"});
  const double section = std::stod(column(split, "section_peak_voltage_v"));
  EXPECT_DOUBLE_EQ(section, peak / 2);
  EXPECT_NEAR(std::stod(column(split, "max_power_w")), 100 * (5000 / section) * (5000 / section), 1e-6);
  EXPECT_DOUBLE_EQ(std::stod(column(split, "section_capacitance_pf")),
                   2 * std::stod(column(split, "capacitance_pf")));
}

TEST(MagloopRows, OneLoopGivenEachWay) {
  // The same square by its side and by its perimeter; the same wire by its
  // gauge and by its diameter in mm; a unit on a size.
  auto results = [](std::vector<std::string> args) {
    args.insert(args.end(), {"-f", "7.1", "--format", "json"});
    return Rows(args)[0]["results"];
  };
  EXPECT_EQ(results({"--shape", "square", "--side-length", "0.75", "-d", "10"}),
            results({"--shape", "square", "--perimeter", "3", "-d", "10"}));
  EXPECT_EQ(results({"--polygon", "4", "--perimeter", "3", "-d", "10"}),
            results({"--shape", "square", "--perimeter", "3", "-d", "10"}));
  EXPECT_EQ(results({"--diameter", "100cm", "-d", "2.2cm"}), results({"--diameter", "1", "-d", "22"}));
  json gauge = results({"--diameter", "1", "-d", "10awg"});
  Result r = LoopModel(Circle(1, AwgDiameterM(10))).Evaluate(7.1e6, 100);
  EXPECT_EQ(gauge["inductance_uh"]["value"].get<double>(), r.inductance_h * 1e6);
  // Not given: null in JSON.
  json inputs = Rows({"--diameter", "1", "-d", "10", "-f", "7.1", "--format", "json"})[0]["inputs"];
  EXPECT_TRUE(inputs["perimeter_m"].is_null());
  EXPECT_TRUE(inputs["gap_mm"].is_null());
  EXPECT_EQ(inputs["material"], "copper");
}

TEST(MagloopRows, BadInputIsOneLineBeforeAnyRow) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"--diameter", "0.05", "-d", "60", "-f", "7"}, "the conductor (60 mm) is as wide as the loop (50 mm across)"},
      {{"--shape", "square", "--side-length", "0.1", "-d", "10", "--gap", "150", "-f", "7"},
       "the gap (150 mm) is longer than a side (100 mm)"},
      {{"--diameter", "1", "-d", "10", "--conductor-conductivity", "0", "-f", "7"},
       "--conductor-conductivity '0': the conductor's conductivity must be above 0 S/m"},
      {{"--diameter", "1", "-d", "41awg", "-f", "7"}, "--conductor '41awg': gauge 41awg is outside 0000 to 40"},
      {{"--diameter", "1", "-d", "00000awg", "-f", "7"}, "gauge 00000awg is outside 0000 to 40"},
      {{"--diameter", "1", "-d", "10", "-m", "gold", "-f", "7"}, "unknown material gold"},
      {{"--diameter", "1", "-d", "10", "-m", "steel", "-f", "7"}, "steel is magnetic"},
      {{"-d", "10", "-f", "7"}, "give the loop's size"},
      {{"--shape", "square", "--diameter", "1", "-d", "10", "-f", "7"}, "--diameter is a circle's"},
      {{"--side-length", "1", "-d", "10", "-f", "7"}, "--side-length is a polygon's"},
      {{"--diameter", "1", "--perimeter", "3", "-d", "10", "-f", "7"}, "give the loop's size once"},
      {{"--shape", "square", "--polygon", "5", "-P", "3", "-d", "10", "-f", "7"}, "--shape and --polygon"},
      {{"--polygon", "2", "-P", "3", "-d", "10", "-f", "7"}, "give a whole number of sides"},
      {{"--diameter", "1", "-d", "10", "-f", "1:2000:1", "--solver", "nec2c"}, "at most 1,000 rows; 2000 asked for"},
      {{"--diameter", "1", "-d", "10", "-f", "0"}, "--frequency '0': a frequency must be above 0"},
      {{"--diameter", "1", "-d", "10", "-f", "7", "--solver", "nec"}, "give model or nec2c"},
      {{"--diameter", "1", "-d", "10", "-f", "7", "--capacitor-at", "left"}, "give top, bottom or side"},
      {{"--diameter", "1,0.05", "-d", "60", "-f", "7"}, "as wide as the loop"},
      {{"--diameter", "1", "-d", "10", "-n", "9", "-f", "7"}, "--turns '9': give a whole number of turns, 1 to 8"},
      {{"--diameter", "1", "-d", "10", "-n", "2.5", "-f", "7"}, "give a whole number of turns"},
      {{"--diameter", "1", "-d", "10", "-n", "2", "--pitch", "10", "-f", "7"}, "is below 1.05 conductor diameters"},
      {{"--diameter", "1", "-d", "22", "--wall", "11", "-f", "7"}, "is not below the tube's radius"},
      {{"--diameter", "1", "-d", "10awg", "--wall", "0.5", "-f", "7"}, "not a wire gauge"},
      {{"--diameter", "1", "--strip", "2x20", "-f", "7"}, "is thicker than it is wide"},
      {{"--diameter", "1", "--strip", "20", "-f", "7"}, "give the strip as WxT in mm"},
      {{"--diameter", "1", "-d", "10", "--strip", "20x2", "-f", "7"}, "--strip is the conductor"},
      {{"--diameter", "1", "-f", "7"}, "give the conductor: --conductor"},
      {{"--diameter", "1", "-d", "10", "-f", "7", "--units", "si"}, "--units 'si': give metric or imperial"},
      {{"--diameter", "1", "-d", "10", "-f", "7", "--units", "metric,imperial"}, "--units takes one of"},
  };
  for (const Case& c : cases) {
    Captured got = RunMagloop(c.args);
    EXPECT_EQ(got.code, 2) << c.says;
    EXPECT_EQ(got.out, "") << c.says;
    EXPECT_NE(got.err.find(c.says), std::string::npos) << got.err;
    EXPECT_EQ(got.err.find('\n'), got.err.size() - 1) << got.err;
  }
}

TEST(MagloopRows, VerdictsAndNotes) {
  json rows = Rows({"--diameter", "2", "-d", "10", "-f", "14,14.5,24.9", "--format", "json"});
  EXPECT_EQ(rows[0]["outcome"], "results");
  EXPECT_EQ(rows[0]["message"], "");
  EXPECT_EQ(rows[1]["outcome"], "results");
  EXPECT_NE(rows[1]["message"].get<std::string>().find("above 0.3"), std::string::npos);
  EXPECT_EQ(rows[2]["outcome"], "too_big");
  EXPECT_EQ(rows[2]["message"], "above the loop's self-resonance at 22.6 MHz: no capacitor tunes it");
  EXPECT_TRUE(rows[2]["results"]["capacitance_pf"].is_null());
  // The one-loop table shows the note under the figures.
  Captured one = RunMagloop({"--diameter", "2", "-d", "10", "-f", "14.5"});
  EXPECT_NE(one.out.find("\nNote: perimeter 0.304 wavelength, above 0.3"), std::string::npos) << one.out;
}

TEST(MagloopRows, TheLossOptions) {
  Loop loop = Circle(1, 0.022);
  Result plain = LoopModel(loop).Evaluate(7.1e6, 100);
  json with = Rows({"--diameter", "1", "-d", "22", "-f", "7.1", "--capacitor-q", "2000", "--extra-loss", "0.01",
                    "--format", "json"})[0];
  double x = 2 * kPi * 7.1e6 * plain.inductance_h;
  EXPECT_NEAR(with["results"]["capacitor_loss_ohm"].get<double>(), x / 2000, 1e-15);
  EXPECT_NEAR(with["results"]["total_resistance_ohm"]["value"].get<double>(),
              plain.total_resistance_ohm + x / 2000 + 0.01, 1e-15);
  double shares = 0;
  for (const auto& [name, entry] : with["budget"].items()) shares += entry["percent"].get<double>();
  EXPECT_NEAR(shares, 100, 1e-9);
  // What heats the capacitor: the RMS current squared through its loss.
  const double rms = with["results"]["rms_current_a"]["value"].get<double>();
  EXPECT_NEAR(with["results"]["capacitor_loss_w"].get<double>(), rms * rms * x / 2000, 1e-9);
  // A bandwidth measured as the model gives it leaves nothing unexplained.
  std::string bw = cmdline::PlainText(plain.bandwidth_swr2_hz / 1e3);
  json measured = Rows({"--diameter", "1", "-d", "22", "-f", "7.1", "--measured-bandwidth", bw, "--format", "json"})[0];
  EXPECT_NEAR(measured["results"]["unexplained_loss_ohm"].get<double>(), 0, 1e-12);
  EXPECT_NEAR(measured["results"]["implied_efficiency_percent"].get<double>(), plain.efficiency * 100, 1e-9);
  // At SWR 3 the same bandwidth means a lower Q: more loss than counted.
  json swr3 = Rows({"--diameter", "1", "-d", "22", "-f", "7.1", "--measured-bandwidth", bw, "--measured-swr", "3",
                    "--format", "json"})[0];
  EXPECT_LT(swr3["results"]["unexplained_loss_ohm"].get<double>(), 0);
}

TEST(MagloopRows, Nec2cAsTheSolver) {
  json rows = Rows({"--diameter", "1", "-d", "22", "-f", "7.1", "--solver", "model,nec2c", "--format", "json"});
  ASSERT_EQ(rows.size(), 2u);
  for (const char* key : {"inductance_uh", "radiation_resistance_ohm", "conductor_loss_ohm", "efficiency_percent"}) {
    double model = rows[0]["results"][key]["value"].get<double>();
    double nec = rows[1]["results"][key]["value"].get<double>();
    EXPECT_NEAR(model / nec, 1.0, 0.03) << key;
  }
  // nec2c missing: a fault row naming the package, exit 1, no figure.
  const char* path = std::getenv("PATH");
  std::string saved = path ? path : "";
  setenv("PATH", "/nonexistent", 1);
  Captured missing = RunBinary(MAGLOOP_BINARY, {"--diameter", "1", "-d", "22", "-f", "7.1", "--solver", "nec2c",
                                                "--format", "json"});
  setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(missing.code, 1) << missing.err;
  json row = json::parse(missing.out)["rows"][0];
  EXPECT_EQ(row["outcome"], "fault");
  EXPECT_NE(row["message"].get<std::string>().find("Debian package nec2c"), std::string::npos) << row["message"];
  EXPECT_TRUE(row["results"]["inductance_uh"].is_null());
}

TEST(MagloopDeck, FormatNecWritesTheModelsDeck) {
  Captured c = RunBinary(MAGLOOP_BINARY, {"--shape", "octagon", "-P", "3", "-d", "10", "-f", "7.1,14.2",
                                          "--capacitor-at", "side", "--format", "nec"});
  ASSERT_EQ(c.code, 0) << c.err;
  Loop loop;
  loop.sides = 8;
  loop.perimeter_m = 3;
  loop.conductor_diameter_m = 0.01;
  loop.conductivity_s_per_m = 5.8e7;
  loop.capacitor_at = CapacitorPlace::kSide;
  EXPECT_EQ(c.out, WriteNecDeck(loop, {7.1e6, 14.2e6}).text);
  EXPECT_EQ(c.err, "");
  // nec2c runs it.
  NecRun run = RunNec2c(c.out);
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.impedances.size(), 2u);
  // Its warnings on standard error; one loop only; no row options.
  Captured thin = RunBinary(MAGLOOP_BINARY, {"--diameter", "0.5", "-d", "22", "--gap", "40", "-f", "7.1", "--format=nec"});
  EXPECT_EQ(thin.code, 0);
  EXPECT_NE(thin.err.find("magloop: warning: the source segment"), std::string::npos) << thin.err;
  struct Refused {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{"--diameter", "1,2", "-d", "10", "-f", "7", "--format", "nec"}, "--format nec writes one loop; give one value"},
      {{"--diameter", "1", "-d", "10", "-f", "7", "--format", "nec", "--capacitor-q", "1000"},
       "--capacitor-q does not go with it"},
      {{"--diameter", "1", "-d", "60", "-f", "7", "--format", "nec", "--gap", "10", "-P", "x"}, "give the loop's size once"},
      {{"--diameter", "0.05", "-d", "60", "-f", "7", "--format", "nec"}, "as wide as the loop"},
  };
  for (const Refused& r : refused) {
    Captured got = RunBinary(MAGLOOP_BINARY, r.args);
    EXPECT_EQ(got.code, 2) << r.says;
    EXPECT_EQ(got.out, "");
    EXPECT_NE(got.err.find(r.says), std::string::npos) << got.err;
  }
}

TEST(MagloopProgram, WithoutOptionsTheShortHelp) {
  Captured c = RunBinary(MAGLOOP_BINARY, {});
  EXPECT_EQ(c.code, 0);
  EXPECT_EQ(c.out.rfind("Usage: magloop [OPTION]...\n", 0), 0u) << c.out;
  EXPECT_NE(c.out.find("  --shape WORD "), std::string::npos) << c.out;
  EXPECT_EQ(c.out.find("interactively"), std::string::npos);
}

TEST(MagloopProgram, WhatACapacitorTunes) {
  json t = json::parse(RunMagloop({"--diameter", "1", "-d", "22", "--capacitor", "10:250", "--stray", "5", "--format",
                            "json"}).out)["tuning"];
  ASSERT_TRUE(t["found"].get<bool>());
  LoopModel model(Circle(1, 0.022));
  // Each end tunes within 15 to 255 pF, its next grid step does not.
  double low = t["lowest_mhz"].get<double>(), high = t["highest_mhz"].get<double>();
  EXPECT_LE(model.Evaluate(low * 1e6, 100).capacitance_f * 1e12, 255);
  EXPECT_GT(model.Evaluate((low - 1e-4) * 1e6, 100).capacitance_f * 1e12, 255);
  EXPECT_GE(model.Evaluate(high * 1e6, 100).capacitance_f * 1e12, 15);
  EXPECT_LT(model.Evaluate((high + 1e-4) * 1e6, 100).capacitance_f * 1e12, 15);
}

}  // namespace
}  // namespace magloop
