// SPDX-License-Identifier: GPL-3.0-or-later
// The design search: a search whose winner follows from the loops' own
// capacitances, each feasibility rule failing alone, the same bytes
// whatever the number of jobs, the partial result of an interrupt, and the
// progress bar only on a terminal.
#include "magloop/design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cmdline/tests/run_capture.h"
#include "magloop/design_output.h"
#include "magloop/loop_row.h"
#include "magloop/materials.h"

namespace magloop {
namespace {

struct Captured {
  int code = 0;
  std::string out, err;
};

std::string ReadAll(std::FILE* f) {
  std::rewind(f);
  std::string s;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
  std::fclose(f);
  return s;
}

Captured RunSearch(std::vector<std::string> args, bool terminal = false) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  MagloopProgram program;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  Captured c;
  c.code = RunDesign(program, argv, out, err, terminal);
  c.out = ReadAll(out);
  c.err = ReadAll(err);
  return c;
}

Loop CopperCircle(double perimeter_m, double conductor_m = 0.022) {
  Loop loop;
  loop.perimeter_m = perimeter_m;
  loop.conductor_diameter_m = conductor_m;
  loop.conductivity_s_per_m = FindMaterial("copper")->conductivity_s_per_m;
  return loop;
}

double CapacitancePf(const Loop& loop, double f_hz) { return LoopModel(loop).Evaluate(f_hz, 100).capacitance_f * 1e12; }

// 40 m in Region 2 runs from 7 to 7.3 MHz. A capacitor that just spans the
// 3 m loop's capacitance across it cannot reach down to the 2 m loop's
// (which needs more at 7 MHz) nor up to the 4 m loop's (less at 7.3 MHz),
// so the 3 m loop is the one design.
TEST(DesignSearch, CapacitorThatJustFitsOneSize) {
  const Loop three = CopperCircle(3);
  const double high = CapacitancePf(three, 7.0e6) * 1.01;
  const double low = CapacitancePf(three, 7.3e6) * 0.99;
  ASSERT_GT(CapacitancePf(CopperCircle(2), 7.0e6), high);
  ASSERT_LT(CapacitancePf(CopperCircle(4), 7.3e6), low);
  const std::string capacitor = std::to_string(low) + ":" + std::to_string(high);
  Captured c = RunSearch({"--design", "--bands", "40m", "--capacitor", capacitor, "-P", "2,3,4", "-d", "22", "--format", "json"});
  ASSERT_EQ(c.code, 0) << c.err;
  const auto doc = nlohmann::json::parse(c.out);
  EXPECT_EQ(doc["feasible"], 1);
  ASSERT_GE(doc["designs"].size(), 1u);
  EXPECT_EQ(doc["designs"][0]["inputs"]["perimeter_m"], "3");
  EXPECT_TRUE(doc["designs"][0]["feasible"]);
  std::vector<std::pair<std::string, int>> failures;
  for (const auto& f : doc["failures"]) failures.emplace_back(f["reason"], f["designs"]);
  EXPECT_EQ(failures, (std::vector<std::pair<std::string, int>>{{"capacitor too small on 40m", 1},
                                                                {"capacitor's minimum too large on 40m", 1}}));
}

// With a capacitor wide enough for all: the larger loop is more efficient
// (radiation resistance grows as the area squared, the loss as the
// perimeter), the smaller one wins on size; with a capacitor too small for
// all, the least violation (the largest loop needs the least) comes first,
// exit 1.
TEST(DesignSearch, ObjectivesAndNothingFeasible) {
  const std::vector<std::string> base = {"--design", "--bands", "40m,20m", "-P", "2,3", "-d", "22", "--format", "json"};
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = base;
    a.insert(a.end(), more.begin(), more.end());
    return RunSearch(a);
  };
  Captured efficient = with({"--capacitor", "5:1000"});
  ASSERT_EQ(efficient.code, 0) << efficient.err;
  auto doc = nlohmann::json::parse(efficient.out);
  EXPECT_EQ(doc["designs"][0]["inputs"]["perimeter_m"], "3");
  // The worst efficiency is the lowest band's.
  EXPECT_EQ(doc["designs"][0]["objective"], doc["designs"][0]["bands"][0]["efficiency_percent"]);

  Captured small = with({"--capacitor", "5:1000", "--objective", "size"});
  ASSERT_EQ(small.code, 0) << small.err;
  EXPECT_EQ(nlohmann::json::parse(small.out)["designs"][0]["inputs"]["perimeter_m"], "2");

  Captured none = with({"--capacitor", "5:10"});
  EXPECT_EQ(none.code, 1);
  doc = nlohmann::json::parse(none.out);
  EXPECT_EQ(doc["feasible"], 0);
  ASSERT_EQ(doc["designs"].size(), 2u);
  EXPECT_EQ(doc["designs"][0]["inputs"]["perimeter_m"], "3");
  EXPECT_FALSE(doc["designs"][0]["feasible"]);
  EXPECT_LT(doc["designs"][0]["violation"].get<double>(), doc["designs"][1]["violation"].get<double>());
  EXPECT_EQ(doc["designs"][0]["lacks"][0], "capacitor too small on 40m");
}

// The smallest loop a capacitor reaches: its maximum set to the 2.8 m
// loop's capacitance at 7 MHz, the grid in half-metre steps finds 3 m,
// and the refinement within half a step either side closes in on 2.8 m
// (to its 0.1 mm), saying which input it moved and from what.
TEST(DesignSearch, RefinementClosesInOnTheCapacitorsEdge) {
  const double high = CapacitancePf(CopperCircle(2.8), 7.0e6);
  const std::string capacitor = "5:" + std::to_string(high);
  const Captured c = RunSearch(
      {"--design", "--bands", "40m", "--capacitor", capacitor, "-P", "2:4:0.5", "-d", "22", "--objective", "size", "--format", "json"});
  ASSERT_EQ(c.code, 0) << c.err;
  const auto best = nlohmann::json::parse(c.out)["designs"][0];
  EXPECT_EQ(best["refined"], nlohmann::json::array({"perimeter_m"}));
  const double perimeter = std::stod(best["inputs"]["perimeter_m"].get<std::string>());
  EXPECT_GE(perimeter, 2.8 - 1e-4);  // std::to_string rounds the capacitor to 1e-6 pF
  EXPECT_LT(perimeter, 2.8 + 1e-3);
  EXPECT_LE(best["bands"][0]["capacitance_low_pf"].get<double>(), high * 1.0001);
  // The table says where it came from.
  const Captured table = RunSearch({"--design", "--bands", "40m", "--capacitor", capacitor, "-P", "2:4:0.5", "-d", "22",
                                    "--objective", "size", "--top", "1"});
  EXPECT_NE(table.out.find("refined perimeter from the grid's 3;"), std::string::npos) << table.out;
}

// Each rule with a case that fails it alone: the limits set just past one
// figure of an unconstrained evaluation of the same loop.
TEST(DesignSearch, EachRuleFailsAlone) {
  const Loop loop = CopperCircle(3);
  DesignRequest base;
  base.targets = {{"40m", 7.0e6, 7.3e6}};
  base.capacitor_low_pf = 1;
  base.capacitor_high_pf = 10000;
  const DesignEvaluation free = EvaluateDesign(loop, base);
  ASSERT_TRUE(free.feasible);
  const TargetFigures& f = free.targets[0];

  struct Case {
    const char* name;
    Rule rule;
    std::function<void(DesignRequest&)> set;
  };
  const Case cases[] = {
      {"capacitor too small", Rule::kCapacitorTooSmall, [&](DesignRequest& r) { r.capacitor_high_pf = f.capacitance_low_pf * 0.99; }},
      {"capacitor's minimum too large", Rule::kCapacitorTooLarge,
       [&](DesignRequest& r) { r.capacitor_low_pf = f.capacitance_high_pf * 1.01; }},
      {"voltage", Rule::kVoltage, [&](DesignRequest& r) { r.rating_v = f.peak_voltage_v * r.margin * 0.99; }},
      {"current", Rule::kCurrent, [&](DesignRequest& r) { r.current_a = f.rms_current_a * 0.99; }},
      {"efficiency", Rule::kEfficiency, [&](DesignRequest& r) { r.min_efficiency_percent = f.efficiency_percent * 1.01; }},
      {"bandwidth", Rule::kBandwidth, [&](DesignRequest& r) { r.min_bandwidth_khz = f.bandwidth_swr2_khz * 1.01; }},
  };
  for (const Case& c : cases) {
    DesignRequest r = base;
    c.set(r);
    const DesignEvaluation e = EvaluateDesign(loop, r);
    EXPECT_FALSE(e.feasible) << c.name;
    ASSERT_EQ(e.violations.size(), 1u) << c.name;
    EXPECT_EQ(e.violations[0].rule, c.rule) << c.name;
    EXPECT_NEAR(e.violations[0].amount, 0.01, 0.0002) << c.name;
    // Just inside the limit it passes.
    DesignRequest inside = base;
    c.set(inside);
    if (inside.capacitor_high_pf < 10000) inside.capacitor_high_pf = f.capacitance_low_pf * 1.001;
    if (inside.capacitor_low_pf > 1) inside.capacitor_low_pf = f.capacitance_high_pf * 0.999;
    if (inside.rating_v) inside.rating_v = f.peak_voltage_v * inside.margin * 1.001;
    if (inside.current_a) inside.current_a = f.rms_current_a * 1.001;
    if (inside.min_efficiency_percent) inside.min_efficiency_percent = f.efficiency_percent * 0.999;
    if (inside.min_bandwidth_khz) inside.min_bandwidth_khz = f.bandwidth_swr2_khz * 0.999;
    EXPECT_TRUE(EvaluateDesign(loop, inside).feasible) << c.name;
  }

  // Self-resonance: three turns close wound, a range reaching past it.
  Loop wound = CopperCircle(3, 0.01);
  wound.turns = 3;
  const double srf = LoopModel(wound).SelfResonanceHz();
  ASSERT_GT(srf, 0);
  DesignRequest r = base;
  r.targets = {{"range", srf * 0.5, srf * 1.02}};
  const DesignEvaluation e = EvaluateDesign(wound, r);
  ASSERT_EQ(e.violations.size(), 1u);
  EXPECT_EQ(e.violations[0].rule, Rule::kSelfResonance);
  EXPECT_NEAR(e.violations[0].amount, 0.02, 1e-9);
}

// Over a wide range the peak voltage of one loop has its maximum inside,
// where the radiation resistance is near three quarters of the loss
// (V^2 = 2 P X^2 / R rises as X grows and falls once R does): the figure
// checked is that maximum, above both ends.
TEST(DesignSearch, PeakVoltageIsTheMaximumOverTheRange) {
  const Loop loop = CopperCircle(3);
  DesignRequest r;
  r.capacitor_low_pf = 1;
  r.capacitor_high_pf = 10000;
  r.targets = {{"range", 3e6, 25e6}};
  const LoopModel model(loop);
  const double at_low = model.Evaluate(3e6, 100).peak_voltage_v, at_high = model.Evaluate(25e6, 100).peak_voltage_v;
  const DesignEvaluation e = EvaluateDesign(loop, r);
  EXPECT_GT(e.targets[0].peak_voltage_v, 1.05 * std::max(at_low, at_high));
  // No frequency of a fine walk across the range gives more than the figure
  // (within the refinement's tolerance).
  double walked = 0;
  for (int i = 0; i <= 2200; ++i) walked = std::max(walked, model.Evaluate(3e6 + i * 1e4, 100).peak_voltage_v);
  EXPECT_NEAR(e.targets[0].peak_voltage_v, walked, walked * 1e-4);
}

const std::vector<std::string> kGrid = {"--design",  "--bands", "40m,30m,20m", "--capacitor", "10:300",
                                        "-P",        "2:4:0.25", "-d",          "10,15,22",    "--turns",
                                        "1:2:1",     "--top",   "5",           "--capacitor-rating", "6000"};

TEST(DesignSearch, SameBytesWhateverTheJobs) {
  for (const char* format : {"table", "csv", "json"}) {
    std::vector<std::string> one = kGrid, four = kGrid;
    one.insert(one.end(), {"--format", format, "--jobs", "1"});
    four.insert(four.end(), {"--format", format, "--jobs", "4"});
    const Captured a = RunSearch(one), b = RunSearch(four);
    EXPECT_EQ(a.code, b.code) << format;
    EXPECT_FALSE(a.out.empty()) << format;
    EXPECT_EQ(a.out, b.out) << format;
  }
}

// The search stopped after its first chunks keeps the best of what it saw.
TEST(DesignSearch, InterruptKeepsTheBestSoFar) {
  DesignRequest r;
  r.targets = {{"40m", 7.0e6, 7.3e6}};
  r.capacitor_low_pf = 1;
  r.capacitor_high_pf = 10000;
  r.top = 3;
  std::atomic<bool> stop{false};
  std::atomic<std::size_t> seen{0};
  SearchHooks hooks;
  hooks.stop = [&] { return stop.load(); };
  const SearchOutcome o = SearchDesigns(
      200,
      [&](std::size_t i, std::string&) -> std::optional<Loop> {
        if (++seen == 20) stop = true;
        return CopperCircle(1 + 0.01 * static_cast<double>(i));
      },
      r, 1, hooks);
  EXPECT_TRUE(o.partial);
  EXPECT_LT(o.evaluated, 200u);
  EXPECT_GE(o.evaluated, 20u);
  ASSERT_EQ(o.best.size(), 3u);
  // The largest loops seen are the most efficient.
  EXPECT_EQ(o.best[0].index, o.evaluated - 1);

  // Through the command line: marked partial, exit 130.
  RequestDesignStop();
  std::vector<std::string> args = kGrid;
  args.insert(args.end(), {"--format", "json"});
  const Captured c = RunSearch(args);
  ClearDesignStop();
  EXPECT_EQ(c.code, 130);
  EXPECT_TRUE(nlohmann::json::parse(c.out)["partial"]);
  const Captured table = [&] {
    RequestDesignStop();
    Captured t = RunSearch(kGrid);
    ClearDesignStop();
    return t;
  }();
  EXPECT_NE(table.out.find("(partial: interrupted)"), std::string::npos);
}

TEST(DesignSearch, ProgressBarOnlyOnATerminal) {
  const std::vector<std::string> args = {"--design", "--bands", "40m", "--capacitor", "10:300", "-P", "2:4:0.5", "-d", "22"};
  EXPECT_EQ(RunSearch(args, false).err, "");
  std::vector<std::string> quiet = args;
  quiet.push_back("--quiet");
  EXPECT_EQ(RunSearch(quiet, true).err, "");
  // On a terminal the bar is drawn and cleared at the end.
  const std::string drawn = RunSearch(args, true).err;
  EXPECT_NE(drawn.find("designs"), std::string::npos);
  EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\x1b[K");
}

// A combination the model refuses is counted by its reason, not refused
// as a usage error: the other designs are still searched.
TEST(DesignSearch, RefusedCombinationsAreCounted) {
  const Captured c = RunSearch({"--design", "--bands", "40m", "--capacitor", "5:1000", "-P", "3", "-d", "10,22",
                                "--wall", "8", "--format", "json"});
  ASSERT_EQ(c.code, 0) << c.err;
  const auto doc = nlohmann::json::parse(c.out);
  EXPECT_EQ(doc["feasible"], 1);
  EXPECT_EQ(doc["designs"][0]["inputs"]["conductor_mm"], "22");
  ASSERT_EQ(doc["failures"].size(), 1u);
  EXPECT_EQ(doc["failures"][0]["designs"], 1);
  EXPECT_EQ(doc["failures"][0]["reason"].get<std::string>().rfind("refused: ", 0), 0u) << doc["failures"][0]["reason"];
  // Listed after the feasible one, without figures or a finite violation.
  ASSERT_EQ(doc["designs"].size(), 2u);
  EXPECT_TRUE(doc["designs"][1]["violation"].is_null());
  EXPECT_TRUE(doc["designs"][1]["bands"][0]["peak_voltage_v"].is_null());
}

// Over a ground every design is the loop standing there: its figures on
// a band are the program's own rows over that ground at the band's
// samples (the lowest efficiency, the highest voltage), not those of free
// space, and the ground moves the ranking's figures.
TEST(DesignSearch, OverAGroundTheDesignsAreTheRowsThere) {
  const std::vector<std::string> loop = {"-P", "2:4:0.5", "-d", "15,22"};
  std::vector<std::string> args = {"--design", "--tune-range", "7:7.3", "--capacitor", "10:300", "--top", "1",
                                   "--format", "json"};
  args.insert(args.end(), loop.begin(), loop.end());
  const Captured free = RunSearch(args);
  args.insert(args.end(), {"--ground", "average", "--height", "1"});
  const Captured grounded = RunSearch(args);
  ASSERT_EQ(grounded.code, 0) << grounded.err;
  const auto best = nlohmann::json::parse(grounded.out)["designs"][0];
  const auto band = best["bands"][0];
  const std::string perimeter = best["inputs"]["perimeter_m"], conductor = best["inputs"]["conductor_mm"];

  MagloopProgram program;
  const cmdline::testing::Captured rows = cmdline::testing::Capture(
      program, {"-P", perimeter, "-d", conductor, "--ground", "average", "--height", "1", "-f", "7:7.3:0.075",
                "--format", "json"});
  ASSERT_EQ(rows.code, 0) << rows.err;
  double least_efficiency = 1e9, most_voltage = 0;
  const auto document = nlohmann::json::parse(rows.out);
  for (const auto& row : document["rows"]) {
    least_efficiency = std::min(least_efficiency, row["results"]["efficiency_percent"]["value"].get<double>());
    most_voltage = std::max(most_voltage, row["results"]["peak_voltage_v"]["value"].get<double>());
  }
  // The design's figures are written to 4 digits.
  EXPECT_NEAR(band["efficiency_percent"].get<double>(), least_efficiency, 5e-4 * least_efficiency);
  // The band's maximum is refined between the samples: theirs or a little more.
  EXPECT_NEAR(band["peak_voltage_v"].get<double>(), most_voltage, 1e-3 * most_voltage);
  const auto free_best = nlohmann::json::parse(free.out)["designs"][0];
  EXPECT_LT(band["efficiency_percent"].get<double>(), 0.8 * free_best["bands"][0]["efficiency_percent"].get<double>());
}

TEST(DesignSearch, UsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--design", "--capacitor", "10:300", "-P", "3", "-d", "22"}, "needs what the loop must tune"},
      {{"--design", "--bands", "40m", "-P", "3", "-d", "22"}, "needs the capacitor"},
      {{"--design", "--bands", "40m", "--tune-range", "7:8", "--capacitor", "10:300", "-P", "3", "-d", "22"},
       "give one of them"},
      {{"--design", "--tune-range", "7:8", "--capacitor", "10:300", "-P", "3", "-d", "22", "-f", "7"}, "not --frequency"},
      {{"--design", "--bands", "40m", "--capacitor", "10:300", "-P", "3", "-d", "22", "--objective", "gain"},
       "give worst-efficiency, mean-efficiency or size"},
      {{"--design", "--tune-range", "8:7", "--capacitor", "10:300", "-P", "3", "-d", "22"}, "LOW must be below HIGH"},
      {{"--design", "--bands", "40m", "--capacitor", "10:300", "--shape", "circle,octagon", "--diameter", "1", "-d", "22"},
       "--diameter is a circle's"},
      {{"--design", "--bands", "40m", "--capacitor", "10:300", "-P", "3", "-d", "22", "--jobs", "0"}, "1 to 1024"},
      // One place for every design, and the loop's checks over it.
      {{"--design", "--bands", "40m", "--capacitor", "10:300", "-P", "3", "-d", "22", "--ground", "average,dry",
        "--height", "1"},
       "--design takes one ground, height and orientation: --ground varies"},
      {{"--design", "--bands", "40m", "--capacitor", "10:300", "-P", "3", "-d", "22", "--ground", "average",
        "--height", "1,2"},
       "--height varies"},
      {{"--design", "--bands", "40m", "--capacitor", "10:300", "-P", "3", "-d", "22", "--ground", "average",
        "--height", "0.01"},
       "5 conductor radii"},
      {{"--design", "--bands", "40m", "--capacitor", "10:300", "-P", "3", "-d", "22", "--ground", "average"},
       "give --height"},
  };
  for (const auto& c : cases) {
    const Captured r = RunSearch(c.args);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_EQ(r.out, "") << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace magloop
