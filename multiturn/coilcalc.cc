// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/coilcalc.h"

#include <string_view>

#include "console/colours.h"
#include "multiturn/arith.h"
#include "multiturn/entry.h"
#include "multiturn/fault_stop.h"
#include "multiturn/line_output.h"
#include "multiturn/loop_model.h"
#include "multiturn/scan_number.h"

namespace multiturn {
namespace {

using console::kBlack;
using console::kBlue;
using console::kLightGrey;
using console::kYellow;

constexpr int kTooBigToneHz = 400;
constexpr int kTooBigToneTicks = 15;

constexpr std::string_view kBanner[] = {
    "",
    " Calculation of magnetic Loop-Antenna (KELVOR/TRANEX)",
    " ====================================================",
    " 1 to 4 turns                Version 31.December 2003",
    "",
    " see the README of this project",
    " for details and further projects",
    "",
};

constexpr std::string_view kMenu[] = {
    "Material of loop:",
    "copper       = 1",
    "aluminium    = 2",
    "iron         = 3",
};

constexpr std::string_view kSeparator = " - - - - - - - - - - - - - -";
constexpr std::string_view kEndHint = " End = Input 0";

constexpr std::string_view kFrequencyPrompt = " Frequency                (MHZ) ";
constexpr std::string_view kConductorPrompt = " Diameter of loopconductor (mm) ";
constexpr std::string_view kTurnsPrompt = " Number of turns of loop        ";
constexpr std::string_view kLoopPrompt = " Diameter of main loop     (cm) ";
constexpr std::string_view kPowerPrompt = " RF-power in loop           (W) ";

// The results in the order they are printed, each behind its label.
struct ResultLine {
  std::string_view label;
  float LoopResults::*value;
};
constexpr ResultLine kResultLines[] = {
    {" Inductivity of loop     (uH) =", &LoopResults::L},
    {" Tunig capacitor         (pF) =", &LoopResults::C},
    {" Radiation resistance   (Ohm) =", &LoopResults::Rr},
    {" Loss resistance        (Ohm) =", &LoopResults::Rl},
    {" Xl                     (Ohm) =", &LoopResults::XL},
    {" Q                            =", &LoopResults::Q},
    {" Efficiency               (%) =", &LoopResults::eta},
    {" Efficiency in db        (db) =", &LoopResults::E},
    {" Current in loop          (A) =", &LoopResults::I},
    {" Voltage at capacitor     (V) =", &LoopResults::V},
    {" Bandwidth SWR 1:2      (KHZ) =", &LoopResults::B},
    {" Length of coupling loop (cm) =", &LoopResults::K},
};

// Shows the banner and the menu until a material number from 1 to 3 is
// given, and returns it. A number outside that range clears the screen and
// starts the banner again.
float SelectMaterialNumber(Session& session) {
  for (;;) {
    for (std::string_view line : kBanner) PrintTextLine(session, line);
    for (std::string_view line : kMenu) PrintTextLine(session, line);
    const std::string text = ReadTextEntry(session, "Selection  = ");
    const float number = StoreSingle(TextToNumber(text), site::kTextToNumber);
    PrintTextLine(session, kSeparator);
    if (!(number < 1) && !(number > 3)) return number;
    ClearScreen(session);
  }
}

void PrintResults(Session& session, const LoopResults& results) {
  for (const ResultLine& line : kResultLines) {
    PrintText(session, line.label);
    PrintNumberLine(session, results.*line.value);
  }
  PrintTextLine(session, "");
  PrintTextLine(session, "");
}

void WarnTooBig(Session& session) {
  PrintTextLine(session, "");
  PrintText(session, ">>> Loop too big <<<");
  PrintTextLine(session, "");
  // The tone plays on while the dialogue goes on.
  session.console.Tone(kTooBigToneHz, kTooBigToneTicks);
}

// The data cycles, until a frequency of 0.
void RunDataCycles(Session& session, float sigma) {
  for (;;) {
    PrintTextLine(session, kEndHint);
    LoopInputs in{};
    in.F = ReadNumberEntry(session, kFrequencyPrompt);
    if (in.F == 0) return;
    in.d = ReadNumberEntry(session, kConductorPrompt);
    in.N = ReadNumberEntry(session, kTurnsPrompt);
    if (in.N > 4) continue;
    in.Dcm = ReadNumberEntry(session, kLoopPrompt);
    in.P = ReadNumberEntry(session, kPowerPrompt);
    PrintTextLine(session, kSeparator);
    const LoopOutcome outcome = EvaluateLoop(in, sigma);
    if (outcome.too_big) WarnTooBig(session);
    else PrintResults(session, outcome.results);
  }
}

void RunDialogue(Session& session) {
  console::Console& con = session.console;
  UseTextArea(session);
  con.SetColours(kYellow, kBlue);
  ClearScreen(session);
  try {
    float sigma = 0;
    const float number = SelectMaterialNumber(session);
    sigma = SelectMaterial(number, sigma);
    RunDataCycles(session, sigma);
  } catch (const ArithmeticFault& fault) {
    FaultStop(session, FaultMessage(fault.fault), FaultLocation(fault.site));
  }
  // The normal end leaves a plain, empty screen, function-key line included.
  session.key_line_shown = false;
  con.SetColours(kLightGrey, kBlack);
  ClearScreen(session);
}

}  // namespace

int RunCoilcalc(console::Console& console) {
  Session session(console);
  try {
    RunDialogue(session);
  } catch (const ProgramEnd& end) {
    console.Present();
    return end.exit_code;
  }
  console.Present();
  return 0;
}

}  // namespace multiturn
