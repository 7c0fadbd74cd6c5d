// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleturn/loop_row.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdline/man.h"
#include "cmdline/summary.h"
#include "cmdline/tuning.h"
#include "singleturn/real_text.h"

namespace singleturn {
namespace {

using cmdline::Column;
using cmdline::InputOption;
using cmdline::Unit;

constexpr std::array<InputOption, 6> kInputs = {{
    {{"shape", "Shape of loop", "shape", "", 8},
     {"shape", 's', "WORD", "triangle|square|hexagon|octagon|circle or T|S|H|O|C", {},
      R"roff(\fIshape\fR)roff",
      R"roff(.BR triangle ,
.BR square ,
.BR hexagon ,
.B octagon
or
.BR circle ,
or their initials
.BR T ,
.BR S ,
.BR H ,
.BR O ,
.BR C ,
in any case.)roff", Unit::kNone},
     "", true},
    {{"perimeter_m", "Perimeter of main loop", "perim", "m", 6},
     {"perimeter", 'P', "VALUE", "perimeter or circumference of the main loop, m", {},
      R"roff(\fIm\fR)roff",
      R"roff(Perimeter of the main loop (its circumference for the circle) in metres.)roff", Unit::kMetre, cmdline::kSizeBound},
     ""},
    {{"conductor_mm", "Diameter of loop conductor", "cond", "mm", 6},
     {"conductor", 'd', "VALUE", "diameter of the loop conductor, mm", {},
      R"roff(\fImm\fR)roff",
      R"roff(Outer diameter of the loop conductor in mm.)roff", Unit::kMillimetre, cmdline::kSizeBound},
     ""},
    {{"height_m", "Height of low side above ground", "height", "m", 6},
     {"height", 'H', "VALUE", "height of the low side above ground, m (below 0: 0)", {},
      R"roff(\fIm\fR)roff",
      R"roff(Height of the lowest part of the loop above the ground in metres; below
0 counts as 0, as in the form.)roff", Unit::kMetre},
     ""},
    {{"frequency_mhz", "Frequency", "freq", "MHz", 8},
     {"frequency", 'f', "VALUE", "operating frequency, MHz", {},
      R"roff(\fIMHz\fR)roff",
      R"roff(Frequency of operation in MHz.)roff", Unit::kMegahertz, cmdline::kFrequencyBound},
     ""},
    {{"power_w", "Transmitter output power", "power", "W", 6},
     {"power", 'p', "VALUE", "transmitter output power, W", {},
      R"roff(\fIW\fR)roff",
      R"roff(Transmitter output power in W; the default is 100.
It changes only the current and the voltage.)roff", Unit::kWatt, cmdline::kPowerBound},
     "100"},
}};

// The results panel's order, then the two limits of the notice.
constexpr std::array<Column, 18> kResults = {{
    {"electrical_length", "Electrical length of loop", "len", "wl", 6},
    {"inductance_uh", "Inductance of main loop", "L", "uH", 6},
    {"coupling_loop_m", "Coupling loop diameter", "Dc", "m", 5},
    {"turns_ratio", "Turns ratio on coupling xfmr.", "n", "to 1", 5},
    {"capacitance_pf", "Tuning capacitor setting", "C", "pF", 8, true},
    {"current_a", "Current in main loop, rms", "I", "A", 6, true},
    {"voltage_v", "Voltage across capacitor, peak", "V", "V", 6, true},
    {"q", "Q when transmitting", "Q", "", 5, true},
    {"bandwidth_khz", "Transmitting bandwidth", "BW", "kHz", 6, true},
    {"radiation_resistance_ohm", "Radiation resistance", "Rrad", "ohm", 8},
    {"conductor_loss_ohm", "Conductor RF loss resistance", "Rloss", "ohm", 8},
    {"ground_loss_ohm", "Ground proximity losses", "Rgnd", "ohm", 8},
    {"efficiency_percent", "Transmission efficiency", "eff", "%", 6, true},
    {"loss_db", "Loss relative to ideal loop", "loss", "dB", 5},
    {"loss_s_points", "Loss relative to ideal loop", "loss", "S", 4},
    {"limit_frequency_mhz", "Half wavelength at frequency", "Flim", "MHz", 8},
    {"limit_perimeter_m", "Half wavelength at perimeter", "Plim", "m", 7},
    {"bandwidth_swr2_khz", "Bandwidth within SWR 2", "BW2", "kHz", 6, true, true},
}};

enum Result : std::size_t {
  kElectricalLength, kInductance, kCouplingLoop, kTurnsRatio, kCapacitance, kCurrent, kVoltage,
  kQ, kBandwidth, kRadiation, kConductorLoss, kGroundLoss, kEfficiency, kLossDb, kLossS,
  kLimitFrequency, kLimitPerimeter, kBandwidthSwr2,
};

// The results panel: each figure, and the width and decimals it is written
// with there.
struct PanelFigure {
  Result result;
  Real (*value)(const LoopModel&);
  int16_t width, decimals;
};
constexpr int16_t kPanelWidth = 11;
constexpr PanelFigure kPanel[] = {
    {kElectricalLength, [](const LoopModel& m) { return m.E; }, kPanelWidth, 3},
    {kInductance, [](const LoopModel& m) { return m.L; }, kPanelWidth, 2},
    {kCouplingLoop, [](const LoopModel& m) { return m.Dc; }, kPanelWidth, 2},
    {kTurnsRatio, [](const LoopModel& m) { return m.n; }, kPanelWidth, 1},
    {kCapacitance, [](const LoopModel& m) { return m.Ct; }, kPanelWidth, 1},
    {kCurrent, [](const LoopModel& m) { return m.I; }, kPanelWidth, 1},
    {kVoltage, [](const LoopModel& m) { return m.V; }, kPanelWidth, 0},
    {kQ, [](const LoopModel& m) { return m.Q; }, kPanelWidth, 0},
    {kBandwidth, [](const LoopModel& m) { return m.B; }, kPanelWidth, 1},
    {kRadiation, [](const LoopModel& m) { return m.Rr; }, kPanelWidth, 4},
    {kConductorLoss, [](const LoopModel& m) { return m.Rc; }, kPanelWidth, 4},
    {kGroundLoss, [](const LoopModel& m) { return m.Rg; }, kPanelWidth, 4},
    {kEfficiency, [](const LoopModel& m) { return m.EfficiencyPercent(); }, kPanelWidth, 2},
    {kLossDb, [](const LoopModel& m) { return m.Ldb; }, kPanelWidth, 1},
    {kLossS, [](const LoopModel& m) { return m.SPoints(); }, 4, 1},
};

// Shape, perimeter, conductor, height, power, frequency fastest.
constexpr std::array<std::size_t, 6> kOrder = {kShapeInput, kPerimeterInput, kConductorInput,
                                               kHeightInput, kPowerInput, kFrequencyInput};

// How the data panel writes each numeric input: width and decimals.
struct Echo {
  int16_t width, decimals;
};
constexpr Echo kEchoes[] = {{0, 0}, {9, 2}, {9, 1}, {9, 1}, {9, 3}, {9, 1}};

constexpr std::string_view kShapeNames[] = {"triangle", "square", "hexagon", "octagon", "circle"};

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The key of a shape given by its initial or its name, in any case; 0 if none.
char ShapeKey(std::string_view text) {
  if (text.size() == 1) {
    const char key = Upper(text[0]);
    return FindShape(key) ? key : 0;
  }
  for (std::string_view name : kShapeNames) {
    if (name.size() != text.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) same = Upper(text[i]) == Upper(name[i]);
    if (same) return Upper(name[0]);
  }
  return 0;
}

std::string_view ShapeName(char key) {
  for (std::string_view name : kShapeNames) {
    if (Upper(name[0]) == key) return name;
  }
  return {};
}

std::string Trimmed(std::string text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

void Fill(cmdline::Cell& cell, Real value, int16_t width, int16_t decimals) {
  cell.present = true;
  cell.value = RealValueText(value);
  cell.shown = Trimmed(FormatReal(value, width, decimals));
  cell.number = value.ToDouble();
}

// The five numeric entries as the entry stores them.
void Convert(std::span<const std::string* const> texts, Real* values) {
  for (std::size_t i = kPerimeterInput; i <= kPowerInput; ++i) {
    values[i] = EntryValue(*texts[i]);
    // The height entry never stores a value below 0.
    if (i == kHeightInput && values[i] < Real()) values[i] = Real();
  }
}

// What its manual page says of the shared options beyond their common text.
constexpr std::string_view kCapacitorCurrentNotes[] = {
    R"roff((in the program's line model the capacitor carries I\(mdcos(\(*h/2) of
the loop current I, \(*h the loop's electrical angle))roff",
};
constexpr std::string_view kCapacitorNotes[] = {
    R"roff(half\-wavelength test, with what stops each end one grid step beyond it
.RB ( capacitor ", " over_half_wavelength ", " fault)roff",
    R"roff(The tuning capacitor setting is the whole capacitance across the gap.)roff",
};
constexpr std::string_view kStrayNotes[] = {
    R"roff(leads and mounting included)roff",
};
constexpr std::string_view kCapacitorQNotes[] = {
    R"roff(Z0\(mdsin\(*h/Q in the program's line model, where the capacitor carries
I\(mdcos(\(*h/2).
The total resistance becomes the sum of the radiation, conductor, ground,
capacitor and extra resistances, and the turns ratio, coupling\-loop
diameter, current, voltage, Q, bandwidth, efficiency, loss and S\-points
change.
A loop over half a wavelength keeps its notice; the losses are not
counted there.)roff",
};
constexpr std::string_view kMeasuredBandwidthNotes[] = {
    R"roff(2\(*p\(mdF\(mdL, the reactance the program's Q uses)roff",
};
constexpr std::string_view kMeasuredSwrNotes[] = {
    R"roff(The program's own bandwidth is f/Q0 with its unloaded Q, which lies at
SWR 2.618; its SWR\-2 bandwidth is 0.707 times the figure.)roff",
};

constexpr cmdline::ManNote kManNotes[] = {
    {"capacitor", kCapacitorNotes},       {"stray", kStrayNotes},
    {"capacitor-current", kCapacitorCurrentNotes},
    {"capacitor-q", kCapacitorQNotes},    {"measured-bandwidth", kMeasuredBandwidthNotes},
    {"measured-swr", kMeasuredSwrNotes},
};

}  // namespace

std::string_view HoopeffProgram::Name() const { return "hoopeff"; }

std::string_view HoopeffProgram::Summary() const {
  return "The single-turn copper loop calculator: five shapes above ordinary soil,\n"
         "ground losses included, the results panel's figures for each loop.\n"
         "\n"
         "The figures keep the panel's conventions. q (\"Q when transmitting\") is\n"
         "the loop's unloaded Q, 2 pi F L over its total resistance, and\n"
         "bandwidth_khz is F/q, which lies at SWR 2.618: matched to its feed line\n"
         "the loop's half-power bandwidth is twice it, bandwidth_swr2_khz 0.707\n"
         "times it. current_a is the RMS loop current of a matched loop, voltage_v\n"
         "the peak voltage across the capacitor.\n";
}

std::string_view HoopeffProgram::Examples() const {
  return "  One loop, as labelled lines:\n"
         "    hoopeff -s circle -P 3.5 -d 22 -H 1 -f 7.1\n"
         "  An octagon from 3.5 to 7.5 MHz:\n"
         "    hoopeff -s O -P 3.5 -d 22 -H 1 -f 3.5:7.5:0.5\n"
         "  Three heights for a spreadsheet, the conductor in inches:\n"
         "    hoopeff -s S -P 4 -d 0.875in -H 0,1,2 -f 14.2 --format csv > heights.csv\n"
         "  The efficiency into a script:\n"
         "    hoopeff -s C -P 2.6 -d 15 -H 1 -f 10.1 --format json |\n"
         "      jq '.rows[0].results.efficiency_percent.value'\n"
         "  The band lines alone, over the HF bands of Region 1:\n"
         "    hoopeff -s O -P 3.5 -d 22 -H 1 --bands hf --region 1 --summary\n"
         "  The frequencies a 10-150 pF capacitor with 5 pF of leads tunes (the\n"
         "  figure is the whole capacitance across the gap):\n"
         "    hoopeff -s O -P 3.5 -d 22 -H 1 --capacitor 10:150 --stray 5\n"
         "  The whole loss budget of one loop, with a capacitor Q of 2000:\n"
         "    hoopeff -s C -P 3.14 -d 20 -H 1 -f 7.1 --capacitor-q 2000 --extra-loss 0.01\n"
         "  The losses a bandwidth measured between the SWR-2 points implies:\n"
         "    hoopeff -s C -P 3.14 -d 20 -H 1 -f 7.1 --measured-bandwidth 2.9\n"
         "  The capacitor's voltage over the HF bands, in a gnuplot window:\n"
         "    hoopeff -s O -P 3.5 -d 22 -H 1 --bands hf --plot voltage_v \\\n"
         "      --format gnuplot | gnuplot -p\n";
}

std::span<const cmdline::InputOption> HoopeffProgram::Inputs() const { return kInputs; }
std::span<const cmdline::Column> HoopeffProgram::Results() const {
  if (columns_.empty()) return kResults;
  return columns_;
}

std::optional<std::string> HoopeffProgram::Configure(std::span<const std::optional<std::string>> losses) {
  std::optional<std::string> why = losses_.Configure(losses);
  columns_ = losses_.Columns(kResults);
  return why;
}
std::span<const std::size_t> HoopeffProgram::Order() const { return kOrder; }

std::unique_ptr<cmdline::Program> HoopeffProgram::Worker() const { return std::make_unique<HoopeffProgram>(*this); }

void HoopeffProgram::EvaluateWithoutAddedLosses(std::span<const std::string* const> texts, cmdline::Row& row) {
  lossless_ = true;
  Evaluate(texts, row);
  lossless_ = false;
}

std::span<const std::string_view> HoopeffProgram::ManNotes(std::string_view long_name) const {
  return cmdline::FindManNote(kManNotes, long_name);
}

// Its current is sqrt(W / Rt), the RMS current of a matched loop, and its
// voltage already the peak across the capacitor. In its line model the
// capacitor carries I cos(theta / 2); the rating keeps the loop current, the
// larger.
cmdline::StandardColumns HoopeffProgram::Standard() const {
  cmdline::StandardColumns s;
  s.frequency_input = kFrequencyInput;
  s.power_input = kPowerInput;
  s.capacitance = kCapacitance;
  s.peak_voltage = {kVoltage, 1.0};
  s.rms_current = {kCurrent, 1.0};
  s.efficiency = kEfficiency;
  s.bandwidth_swr2 = kBandwidthSwr2;
  if (losses_.Budget()) s.capacitor_loss = kResults.size();
  return s;
}

std::optional<std::string> HoopeffProgram::Check(std::size_t input, std::string& text) const {
  if (input == kShapeInput) {
    const char key = ShapeKey(text);
    if (!key) return "give triangle, square, hexagon, octagon, circle or their initials";
    text = ShapeName(key);
    return std::nullopt;
  }
  return RefuseEntry(text);
}

void HoopeffProgram::Evaluate(std::span<const std::string* const> texts, cmdline::Row& row) {
  row.Reset(kInputs.size(), Results().size());
  const char key = ShapeKey(*texts[kShapeInput]);
  const Shape* shape = FindShape(key);
  row.inputs[kShapeInput] = {true, std::string(ShapeName(key)), std::string(ShapeName(key))};

  Real values[6];
  Convert(texts, values);
  for (std::size_t i = kPerimeterInput; i <= kPowerInput; ++i) {
    Fill(row.inputs[i], values[i], kEchoes[i].width, kEchoes[i].decimals);
  }
  const LoopInputs in{values[kPerimeterInput], values[kConductorInput], values[kHeightInput],
                      values[kFrequencyInput], values[kPowerInput]};
  std::vector<cmdline::Cell>& r = row.results;
  try {
    model_.Evaluate(in, *shape, lossless_ ? nullptr : losses_.Added());
    if (!model_.PassesHalfWavelengthTest()) {
      // The notice's three figures, as it writes them.
      const Real limit_f = model_.LimitFrequency();
      const Real limit_p = model_.LimitPerimeter();
      Fill(r[kElectricalLength], model_.E, 6, 3);
      Fill(r[kLimitFrequency], limit_f, 7, 3);
      Fill(r[kLimitPerimeter], limit_p, 7, 2);
      row.outcome = cmdline::Outcome::kOverHalfWavelength;
      row.message = "perimeter exceeds half wavelength: reduce frequency to " + r[kLimitFrequency].shown +
                    " MHz or perimeter to " + r[kLimitPerimeter].shown + " m";
      return;
    }
    // The panel's figures first, then the losses: where both meet a fault,
    // the panel's is the one the row reports.
    for (const PanelFigure& p : kPanel) Fill(r[p.result], p.value(model_), p.width, p.decimals);
    const HoopeffLosses::Figures figures = lossless_ ? HoopeffLosses::Figures{} : losses_.Evaluate(model_);
    // "Transmitting bandwidth" is F / Q0 with the unloaded Q0 = 2 pi F L / Rt,
    // the matched loop's bandwidth where its SWR rises to 2.618.
    cmdline::FillPlain(r[kBandwidthSwr2], model_.B.ToDouble() * cmdline::SwrBandwidthFactor(2), 2);
    if (!lossless_) losses_.Fill(model_, figures, kResults.size(), row);
    if (std::optional<std::string> why = losses_.MeasurementFault(figures)) {
      for (cmdline::Cell& cell : r) cell.present = false;
      row.budget.clear();
      row.budget_note.clear();
      row.outcome = cmdline::Outcome::kFault;
      row.message = *why;
      return;
    }
    // In the line model the capacitor at the gap carries I cos(theta / 2).
    row.capacitor_current_share = std::cos(model_.theta.ToDouble() / 2);
  } catch (const RealFault& fault) {
    for (cmdline::Cell& cell : r) cell.present = false;
    row.budget.clear();
    row.outcome = cmdline::Outcome::kFault;
    row.message = "runtime error " + std::to_string(fault.number);
  }
}

void HoopeffProgram::Tune(std::span<const std::string* const> texts, cmdline::TuningPoint& point) {
  const Shape* shape = FindShape(ShapeKey(*texts[kShapeInput]));
  Real values[6];
  Convert(texts, values);
  const LoopInputs in{values[kPerimeterInput], values[kConductorInput], values[kHeightInput],
                      values[kFrequencyInput], values[kPowerInput]};
  point.value.clear();
  point.shown.clear();
  point.message.clear();
  point.isolated = false;
  try {
    model_.Evaluate(in, *shape);
    point.value = RealValueText(model_.Ct);
    // Seven digits, where the panel shows one decimal: neighbouring grid
    // steps differ by less than the panel's last digit.
    point.shown = cmdline::SignificantText(point.value, 7);
    if (!model_.PassesHalfWavelengthTest()) {
      point.kind = cmdline::TuningPoint::Kind::kOverHalfWavelength;
      point.message = "perimeter exceeds half wavelength";
      return;
    }
    point.kind = cmdline::TuningPoint::Kind::kCapacitance;
    // The model takes an electrical length of exactly 0.5 as 0.499: its
    // capacitance there is off the curve of the steps below.
    if (model_.E == 0.499_r && model_.P / model_.lambda == 0.5_r) {
      point.isolated = true;
      point.message = "the loop is exactly half a wavelength long there (taken as 0.499)";
    }
  } catch (const RealFault& fault) {
    point.kind = cmdline::TuningPoint::Kind::kFault;
    point.message = "runtime error " + std::to_string(fault.number);
  }
}

}  // namespace singleturn
