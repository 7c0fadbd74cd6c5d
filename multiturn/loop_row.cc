// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/loop_row.h"

#include <array>
#include <charconv>
#include <cmath>

#include "cmdline/man.h"
#include "cmdline/summary.h"
#include "multiturn/arith.h"
#include "multiturn/format_free.h"
#include "multiturn/loop_model.h"
#include "multiturn/scan_number.h"

namespace multiturn {
namespace {

using cmdline::Column;
using cmdline::InputOption;
using cmdline::Unit;

constexpr cmdline::ValueBound kTurnsBound = {cmdline::ValueBound::Kind::kAbove, 0,
                                             "the number of turns must be above 0"};

constexpr std::array<InputOption, 6> kInputs = {{
    {{"material", "Material", "material", "", 9},
     {"material", 'm', "WORD", "copper|aluminium|iron or 1|2|3", {},
      R"roff(\fImaterial\fR)roff",
      R"roff(The conductor:
.BR copper ,
.B aluminium
(or
.BR aluminum ),
.BR iron ,
or the dialogue's menu numbers
.BR 1 ,
.BR 2 ,
.BR 3 .
The default is copper.)roff", Unit::kNone},
     "copper", true},
    {{"frequency_mhz", "Frequency", "freq", "MHz", 8},
     {"frequency", 'f', "VALUE", "operating frequency, MHz", {},
      R"roff(\fIMHz\fR)roff",
      R"roff(Operating frequency in MHz.)roff", Unit::kMegahertz, cmdline::kFrequencyBound},
     ""},
    {{"conductor_mm", "Diameter of loop conductor", "cond", "mm", 6},
     {"conductor", 'd', "VALUE", "diameter of the loop conductor, mm", {},
      R"roff(\fImm\fR)roff",
      R"roff(Outer diameter of the loop conductor in mm.)roff", Unit::kMillimetre, cmdline::kSizeBound},
     ""},
    {{"turns", "Number of turns", "turns", "", 5},
     {"turns", 'n', "VALUE", "number of turns, up to 4", {},
      R"roff(\fIturns\fR)roff",
      R"roff(Number of turns, above 0 and at most 4.
Values up to 1, fractions included, give the figures of one turn; only the size test takes the number as given, so
\-n 0.5 can give the figures of one turn where \-n 1 is too big
(\-f 38.5 \-d 20 \-D 100).)roff", Unit::kNone, kTurnsBound},
     ""},
    {{"diameter_cm", "Diameter of main loop", "diam", "cm", 6},
     {"diameter", 'D', "VALUE", "diameter of the main loop, cm", {},
      R"roff(\fIcm\fR)roff",
      R"roff(Diameter of the main loop in cm.)roff", Unit::kCentimetre, cmdline::kSizeBound},
     ""},
    {{"power_w", "RF power in loop", "power", "W", 6},
     {"power", 'p', "VALUE", "RF power in the loop, W", {},
      R"roff(\fIW\fR)roff",
      R"roff(RF power fed to the loop in W; the default is 100.
It changes only the current and the voltage.)roff", Unit::kWatt, cmdline::kPowerBound},
     "100"},
}};

// In the dialogue's print order.
constexpr std::array<Column, 13> kResults = {{
    {"inductance_uh", "Inductance of loop", "L", "uH", 6},
    {"capacitance_pf", "Tuning capacitor", "C", "pF", 8, true},
    {"radiation_resistance_ohm", "Radiation resistance", "Rrad", "ohm", 10},
    {"loss_resistance_ohm", "Loss resistance", "Rloss", "ohm", 7},
    {"reactance_ohm", "Xl", "XL", "ohm", 7},
    {"q", "Q", "Q", "", 6, true},
    {"efficiency_percent", "Efficiency", "eff", "%", 7, true},
    {"efficiency_db", "Efficiency in dB", "eff", "dB", 5},
    {"current_a", "Current in loop", "I", "A", 6, true},
    {"voltage_v", "Voltage at capacitor", "V", "V", 6, true},
    {"bandwidth_khz", "Bandwidth SWR 1:2", "BW", "kHz", 6, true},
    {"coupling_loop_cm", "Length of coupling loop", "Kloop", "cm", 5},
    {"bandwidth_swr2_khz", "Bandwidth within SWR 2", "BW2", "kHz", 6, true, true},
}};
// The results the shared code reads.
enum Result : std::size_t {
  kCapacitanceResult = 1, kEfficiencyResult = 6, kCurrentResult = 8, kVoltageResult = 9, kBandwidthSwr2 = 12,
};

constexpr float LoopResults::*kResultFields[] = {
    &LoopResults::L, &LoopResults::C,   &LoopResults::Rr, &LoopResults::Rl,
    &LoopResults::XL, &LoopResults::Q,  &LoopResults::eta, &LoopResults::E,
    &LoopResults::I, &LoopResults::V,   &LoopResults::B,  &LoopResults::K,
};
static_assert(std::size(kResultFields) + 1 == kResults.size());

// Material, conductor, turns, diameter, power, frequency fastest.
constexpr std::array<std::size_t, 6> kOrder = {kMaterialInput, kConductorInput, kTurnsInput,
                                               kDiameterInput, kPowerInput, kFrequencyInput};

// The material's name as the command line takes it, and the number the
// dialogue's menu is answered with.
struct MaterialName {
  std::string_view name;
  std::string_view spelling;  // the name a row carries
  std::string_view typed;     // the answer typed at the menu
};
constexpr MaterialName kMaterialNames[] = {
    {"copper", "copper", "1"},       {"aluminium", "aluminium", "2"}, {"aluminum", "aluminium", "2"},
    {"iron", "iron", "3"},           {"1", "copper", "1"},            {"2", "aluminium", "2"},
    {"3", "iron", "3"},
};

const MaterialName* FindMaterial(std::string_view text) {
  for (const MaterialName& m : kMaterialNames) {
    if (text.size() != m.name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < text.size() && same; ++i) {
      const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
      same = c == m.name[i];
    }
    if (same) return &m;
  }
  return nullptr;
}

void Fill(cmdline::Cell& cell, float value, std::string_view shown) {
  cell.present = true;
  cell.value = SingleText(value);
  cell.shown.assign(shown);
  cell.number = value;
}

// The material's conductivity and the five entries, through the same
// conversions as the dialogue's entries.
float Convert(std::span<const std::string* const> texts, LoopInputs& in, float* values) {
  const MaterialName* material = FindMaterial(*texts[kMaterialInput]);
  // The menu's answer goes through the text entry's number rule, as typed.
  const float number = StoreSingle(TextToNumber(material->typed), site::kTextToNumber);
  for (std::size_t i = kFrequencyInput; i <= kPowerInput; ++i) values[i] = ConvertNumberEntry(*texts[i]).value;
  in.F = values[kFrequencyInput];
  in.d = values[kConductorInput];
  in.N = values[kTurnsInput];
  in.Dcm = values[kDiameterInput];
  in.P = values[kPowerInput];
  return SelectMaterial(number, 0);
}

// What its manual page says of the shared options beyond their common text.
constexpr std::string_view kCapacitorCurrentNotes[] = {
    R"roff((the model's allowance Cs of 2 pF per metre of circumference beside it
carries the rest, so the capacitor carries C/(C+Cs) of it))roff",
};
constexpr std::string_view kCapacitorNotes[] = {
    R"roff(size test, with what stops each end one grid step beyond it
.RB ( capacitor ", " too_big ", " fault)roff",
    R"roff(The tuning capacitance is net of the model's allowance of 2 pF per metre
of circumference.
A fault in the later steps (the efficiency at low frequencies) does not
stop the search; it is reported beside the range.)roff",
};
constexpr std::string_view kStrayNotes[] = {
    R"roff(beyond that allowance)roff",
};
constexpr std::string_view kCapacitorQNotes[] = {
    R"roff((XL/Q)\(mdC/(C+Cs), since the capacitor carries C/(C+Cs) of the loop
current beside the allowance Cs, taken as lossless.
From the efficiency step on the model uses the conductor's loss
resistance plus this and the extra loss; the Q, the efficiency in % and
dB, the current, the voltage and the bandwidth change, the loss
resistance shown stays the conductor's.)roff",
};
constexpr std::string_view kMeasuredBandwidthNotes[] = {
    R"roff(the reactance XL)roff",
};
constexpr std::string_view kMeasuredSwrNotes[] = {
    R"roff(The program's own bandwidth is f/Q with its loaded Q, half the unloaded:
the half\-power bandwidth, which lies at SWR 5.828; its SWR\-2 bandwidth
is 0.354 times the figure.)roff",
};

constexpr cmdline::ManNote kManNotes[] = {
    {"capacitor", kCapacitorNotes},       {"stray", kStrayNotes},
    {"capacitor-current", kCapacitorCurrentNotes},
    {"capacitor-q", kCapacitorQNotes},    {"measured-bandwidth", kMeasuredBandwidthNotes},
    {"measured-swr", kMeasuredSwrNotes},
};

}  // namespace

std::string_view CoilcalcProgram::Name() const { return "coilcalc"; }

std::string_view CoilcalcProgram::Summary() const {
  return "The multi-turn magnetic loop calculator: 1 to 4 turns of copper, aluminium\n"
         "or iron, the twelve figures of the dialogue for each loop.\n"
         "\n"
         "The figures keep the dialogue's conventions. Its Q is the loaded Q of a\n"
         "loop matched to its feed line, XL/(2(Rr+Rl)), half the unloaded Q; so\n"
         "current_a and voltage_v are 1/sqrt(2) of the RMS loop current and\n"
         "capacitor voltage at that power (voltage_v is half the peak), and\n"
         "bandwidth_khz (\"Bandwidth SWR 1:2\") is F/Q, the half-power bandwidth,\n"
         "which lies at SWR 5.83, not 2: bandwidth_swr2_khz is 0.354 times it.\n"
         "efficiency_db is a loss, 4.3434 ln(100/efficiency_percent).\n";
}

std::string_view CoilcalcProgram::Examples() const {
  return "  One loop, as labelled lines:\n"
         "    coilcalc -f 7.1 -d 20 -n 1 -D 100\n"
         "  The 40 m band in four rows, sizes in other units:\n"
         "    coilcalc -f 7:7.3:0.1 -d 22mm -n 1 -D 1m\n"
         "  Three bands and two loop sizes for a spreadsheet:\n"
         "    coilcalc -m 2 -f 3.5,7,14 -d 20 -n 2 -D 60,80 --format csv > loops.csv\n"
         "  The dialogue's capacitor voltage (half the peak) at 1.5 kW, into a script:\n"
         "    coilcalc -f 14.1 -d 20 -n 1 -D 1m -p 1.5kW --format json |\n"
         "      jq '.rows[0].results.voltage_v.value'\n"
         "  The capacitor a loop needs over 40 m to 20 m:\n"
         "    coilcalc --bands 40m,30m,20m -d 22 -n 1 -D 100\n"
         "  The frequencies a 10-150 pF capacitor tunes and the bands it covers (the\n"
         "  model allows 2 pF per metre of circumference already; --stray adds more):\n"
         "    coilcalc -d 22mm -n 1 -D 1m --capacitor 10:150\n"
         "  The whole loss budget of one loop, with a capacitor Q of 2000:\n"
         "    coilcalc -f 7.1 -d 20 -n 1 -D 100 --capacitor-q 2000 --extra-loss 0.01\n"
         "  The losses a bandwidth measured between the SWR-2 points implies:\n"
         "    coilcalc -f 7.1 -d 20 -n 1 -D 100 --measured-bandwidth 2.9\n"
         "  Efficiency and Q from 3.5 to 30 MHz as charts, then Q as a picture:\n"
         "    coilcalc -f 3.5:30:0.1 -d 20 -n 1 -D 1m --plot efficiency_percent,q\n"
         "    coilcalc -f 3.5:30:0.1 -d 20 -n 1 -D 1m --plot q --format gnuplot |\n"
         "      gnuplot -e \"set term svg; set output 'loop.svg'\" -\n";
}

std::span<const cmdline::InputOption> CoilcalcProgram::Inputs() const { return kInputs; }
std::span<const cmdline::Column> CoilcalcProgram::Results() const {
  if (columns_.empty()) return kResults;
  return columns_;
}

std::optional<std::string> CoilcalcProgram::Configure(std::span<const std::optional<std::string>> losses) {
  std::optional<std::string> why = losses_.Configure(losses);
  columns_ = losses_.Columns(kResults);
  return why;
}
std::span<const std::size_t> CoilcalcProgram::Order() const { return kOrder; }

std::unique_ptr<cmdline::Program> CoilcalcProgram::Worker() const { return std::make_unique<CoilcalcProgram>(*this); }

void CoilcalcProgram::EvaluateWithoutAddedLosses(std::span<const std::string* const> texts, cmdline::Row& row) {
  lossless_ = true;
  Evaluate(texts, row);
  lossless_ = false;
}

std::span<const std::string_view> CoilcalcProgram::ManNotes(std::string_view long_name) const {
  return cmdline::FindManNote(kManNotes, long_name);
}

// Its Q is the loaded Q, half the unloaded Q0 = XL / R, so that its current
// sqrt(P Q / XL) is sqrt(P / 2R), 1/sqrt(2) of the RMS current sqrt(P / R) of
// a matched loop, and its voltage sqrt(P XL Q) is 1/sqrt(2) of the RMS
// voltage across the capacitor, half the peak.
cmdline::StandardColumns CoilcalcProgram::Standard() const {
  cmdline::StandardColumns s;
  s.frequency_input = kFrequencyInput;
  s.power_input = kPowerInput;
  s.capacitance = kCapacitanceResult;
  s.peak_voltage = {kVoltageResult, 2.0};
  s.rms_current = {kCurrentResult, std::sqrt(2.0)};
  s.efficiency = kEfficiencyResult;
  s.bandwidth_swr2 = kBandwidthSwr2;
  if (losses_.Budget()) s.capacitor_loss = kResults.size();
  return s;
}

std::optional<std::string> CoilcalcProgram::Check(std::size_t input, std::string& text) const {
  if (input == kMaterialInput) {
    const MaterialName* m = FindMaterial(text);
    if (!m) return "give copper, aluminium, aluminum, iron, 1, 2 or 3";
    text = m->spelling;
    return std::nullopt;
  }
  if (text.size() > static_cast<std::size_t>(kMaxLineLength)) {
    return "longer than the " + std::to_string(kMaxLineLength) + " characters an entry holds";
  }
  const NumberEntry entry = ConvertNumberEntry(text);
  if (!entry.ok) {
    std::string why = "not a number (the dialogue answers \"Redo from start\"";
    if (entry.fault) why += " after \"" + std::string(FaultMessage(*entry.fault)) + "\"";
    return why + ")";
  }
  if (input == kTurnsInput && entry.value > 4) return "more than 4 turns (the dialogue asks again)";
  if (input == kFrequencyInput && entry.value == 0) return "a frequency of 0 ends the dialogue";
  return std::nullopt;
}

void CoilcalcProgram::Evaluate(std::span<const std::string* const> texts, cmdline::Row& row) {
  row.Reset(kInputs.size(), Results().size());
  const MaterialName* material = FindMaterial(*texts[kMaterialInput]);
  row.inputs[kMaterialInput] = {true, std::string(material->spelling), std::string(material->spelling)};
  float values[6] = {};
  LoopInputs in{};
  const float sigma = Convert(texts, in, values);
  for (std::size_t i = kFrequencyInput; i <= kPowerInput; ++i) {
    cmdline::Cell& cell = row.inputs[i];
    cell.present = true;
    cell.value = SingleText(values[i]);
    cell.shown = *texts[i];
    cell.number = values[i];
  }
  try {
    const LoopOutcome outcome = EvaluateLoop(in, sigma, lossless_ ? nullptr : losses_.Added());
    if (outcome.too_big) {
      row.outcome = cmdline::Outcome::kTooBig;
      row.message = "loop too big";
      return;
    }
    const CoilcalcLosses::Figures figures = lossless_ ? CoilcalcLosses::Figures{} : losses_.Evaluate(in, outcome);
    for (std::size_t r = 0; r < std::size(kResultFields); ++r) {
      const float v = outcome.results.*kResultFields[r];
      Fill(row.results[r], v, ShownText(v));
    }
    // "Bandwidth SWR 1:2" is F / Q with the loaded Q, half the unloaded Q0:
    // 2F / Q0, the matched loop's half-power bandwidth, which lies at SWR
    // 5.83. Within SWR 2 the bandwidth is F / Q0 times (2 - 1) / sqrt(2).
    cmdline::FillPlain(row.results[kBandwidthSwr2], outcome.results.B / 2.0 * cmdline::SwrBandwidthFactor(2), 2);
    if (!lossless_) losses_.Fill(outcome, figures, kResults.size(), row);
    if (std::optional<std::string> why = losses_.MeasurementFault(figures)) {
      for (cmdline::Cell& cell : row.results) cell.present = false;
      row.budget.clear();
      row.budget_note.clear();
      row.outcome = cmdline::Outcome::kFault;
      row.message = *why;
      return;
    }
    // The allowance Cs beside the capacitor carries Cs / (C + Cs) of the
    // loop current, the capacitor the rest.
    const double C = outcome.results.C, Cs = outcome.working.Cs;
    if (C + Cs > 0) row.capacitor_current_share = C / (C + Cs);
  } catch (const ArithmeticFault& fault) {
    row.outcome = cmdline::Outcome::kFault;
    row.message = FaultMessage(fault.fault);
  }
}

void CoilcalcProgram::Tune(std::span<const std::string* const> texts, cmdline::TuningPoint& point) {
  float values[6] = {};
  LoopInputs in{};
  const float sigma = Convert(texts, in, values);
  point.value.clear();
  point.shown.clear();
  point.message.clear();
  try {
    const LoopOutcome outcome = EvaluateTuning(in, sigma);
    point.value = SingleText(outcome.results.C);
    point.shown = ShownText(outcome.results.C);
    if (outcome.too_big) {
      point.kind = cmdline::TuningPoint::Kind::kTooBig;
      point.message = "loop too big";
      return;
    }
    point.kind = cmdline::TuningPoint::Kind::kCapacitance;
  } catch (const ArithmeticFault& fault) {
    point.kind = cmdline::TuningPoint::Kind::kFault;
    point.message = FaultMessage(fault.fault);
  }
}

}  // namespace multiturn
