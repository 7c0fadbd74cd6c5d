// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-turn loop model: from one data cycle's five entries and the
// material's conductivity, the twelve figures of a small transmitting loop
// of one to four turns, or the verdict that the loop is too big.
#pragma once

#include <span>
#include <string_view>

namespace multiturn {

// One row of the material menu; only the conductivity enters the formulas.
struct Material {
  float number;           // the menu number that selects the row
  std::string_view name;  // "copper", "aluminium", "iron"
  float sigma;            // conductivity in S/m, stored as a single
};

// The three rows, in menu order.
std::span<const Material> Materials();

// The conductivity after the material selection: the row's σ when `number`
// equals 1, 2 or 3 exactly; otherwise `sigma` unchanged (a number such as 1.5
// selects nothing, and σ keeps its value from program start, 0).
float SelectMaterial(float number, float sigma);

// The five entries of a data cycle, as typed.
struct LoopInputs {
  float F;    // operating frequency, MHz
  float d;    // conductor diameter, mm
  float N;    // number of turns
  float Dcm;  // main-loop diameter, cm
  float P;    // RF power, W
};

// The results in print order, each the single that the model stored.
struct LoopResults {
  float L;    // inductance, uH, rounded to 2 decimals
  float C;    // tuning capacitance, pF, rounded to 1 decimal
  float Rr;   // radiation resistance, ohm
  float Rl;   // loss resistance, ohm, cut to 4 decimals
  float XL;   // inductive reactance, ohm, cut to 1 decimal
  float Q;    // quality factor, cut to a whole number
  float eta;  // efficiency, %, rounded to 3 decimals
  float E;    // efficiency in dB below an ideal loop, cut to 1 decimal
  float I;    // loop current, A, rounded to 2 decimals
  float V;    // capacitor voltage, V, rounded to a whole number
  float B;    // bandwidth, kHz, rounded to 1 decimal
  float K;    // coupling-loop length, cm, rounded to a whole number
};

// Working values that are stored but never printed; kept for tests.
struct LoopWorking {
  float D;        // main-loop diameter, m
  float U;        // circumference of one turn, m
  float A;        // area of one turn, m^2
  float lambda;   // wavelength, m
  float x;        // 8 D / d, the argument of the inductance's logarithm
  float C_total;  // capacitance that resonates with XL, before the allowance
  float Cs;       // capacitance allowance, pF
};

// Losses beyond the conductor's, for the command line: the tuning
// capacitor's own Q (its reactance over its series loss resistance) and a
// resistance in series with the loop (contacts, joints), in ohms.
struct AddedLoss {
  bool has_capacitor_q = false;
  float capacitor_q = 0;
  float extra = 0;
};

// The losses the steps after the size test used.
struct LoopLosses {
  float capacitor;  // the capacitor's loss referred to the loop current, ohm
  float extra;      // the added series resistance, ohm
  float used;       // the loss resistance of the efficiency and Q steps, ohm
};

struct LoopOutcome {
  bool too_big;         // true: only the steps up to the size test ran
  LoopResults results;  // when too_big, only L, C, Rr, Rl and XL (the rest 0)
  LoopWorking working;
  LoopLosses losses;    // without added losses: 0, 0 and Rl
};

namespace site {
// The step that adds the losses, after the model's own 27.
inline constexpr int kAddedLoss = 28;
}  // namespace site

// Runs the steps up to and including the size test, and no further: the
// capacitance and the verdict need no more, and the later steps' faults (the
// efficiency of a loop whose radiation resistance rounds to 0) cannot stop
// it. Faults as EvaluateLoop's, from steps 1 to 20; results.Q to K are 0.
LoopOutcome EvaluateTuning(const LoopInputs& in, float sigma);

// Runs the model's steps in order. An arithmetic fault throws
// ArithmeticFault whose site is the number (1..27) of the step that met it.
//
// With `added`, after the size test the loss resistance used from then on
// is (Rl + the capacitor's share) + the extra loss, formed in extended and
// stored as a single, with no rounding of its own (site::kAddedLoss).
// The capacitor carries C / (C + Cs) of the loop current, the allowance Cs
// the rest, so its loss referred to the loop current is (XL / Q) * C /
// (C + Cs). The shown loss resistance stays Rl. Without `added` every step
// is the dialogue's.
LoopOutcome EvaluateLoop(const LoopInputs& in, float sigma, const AddedLoss* added = nullptr);

}  // namespace multiturn
