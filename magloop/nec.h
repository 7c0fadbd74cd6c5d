// SPDX-License-Identifier: GPL-3.0-or-later
// The loop as a NEC-2 deck, and Debian's nec2c run on it.
//
// The loop stands in the x-z plane about the origin, in free space, its
// axis along y; the capacitor's gap is the source at its place (top: +z).
// One turn: the gap one segment as long as itself; a circle becomes the
// polygon of the same area whose one short side is the gap (its perimeter
// is then a little longer); a polygon is exact.  Several turns: a helix
// rising by the pitch a turn, joined end to start by a lead as built
// (radially out by 4 conductor diameters, back along the axis, in again),
// the gap a segment of the first turn at the capacitor's place, never the
// lead's.  A strip is drawn as the round wire of its equivalent radius.
// Segments keep NEC-2's thin-wire rule, a segment at least 8 conductor
// radii long, where the loop's size allows; where it cannot, the deck says
// so in a warning.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "magloop/loop.h"
#include "magloop/model.h"

namespace magloop {

struct NecDeckOptions {
  // Segments round the loop (for several turns: a turn), about; 0 for the
  // default (segments about as long as the gap, at least 12, at most 160).
  int segments = 0;
  // Adds a second execution with the wire perfectly conducting after the
  // one with the conductor's loss (LD -1 clears the load).
  bool also_perfect = false;
  // PT -1 leaves the currents out of nec2c's output.
  bool print_currents = true;
};

struct NecDeck {
  std::string text;
  std::vector<std::string> warnings;
  int segments = 0;
};

// The deck for the frequencies given (one FR card and execution each).
NecDeck WriteNecDeck(const Loop& loop, const std::vector<double>& frequencies_hz,
                     const NecDeckOptions& options = {});

// The winding of several turns as the deck draws it (the helix with its
// joining lead, in free space: the loop's plane x-z about the origin, its
// axis y, the winding rising from y = 0 by the pitch a turn), each
// straight wire with its segments; `source` the wire of the gap (from 0),
// `radius_m` the wire's (a strip's equivalent radius). For a deck of the
// same winding elsewhere (over the ground).
struct NecWire {
  double x1, y1, z1, x2, y2, z2;
  int segments;
};
struct NecHelix {
  std::vector<NecWire> wires;
  int source = 0;
  int per_turn = 0;       // segments a turn
  int lead_wires = 3;     // the last wires: the lead
  double radius_m = 0;
  double lead_offset_m = 0;
};
// `segments` a turn, about (0: the deck's default); the gap at the
// loop's capacitor place, as in the deck.
NecHelix HelixWires(const Loop& loop, int segments = 0);

// What nec2c found at the source, per execution in deck order.
struct NecImpedance {
  double frequency_hz = 0;
  std::complex<double> impedance_ohm;
};

struct NecRun {
  std::vector<NecImpedance> impedances;
  std::string output;  // nec2c's whole output file, for what else it holds
  // Empty on success; otherwise one line: nec2c's own message, or that
  // nec2c is missing (naming the package).
  std::string error;
};

// Runs `nec2c -i deck -o out` in a private temporary directory and reads
// the input impedances from its output.  `program` names the executable
// (found on PATH).
NecRun RunNec2c(const std::string& deck, const std::string& program = "nec2c");

// The impedances of an nec2c output file's text, in order.
std::vector<NecImpedance> ParseNecOutput(const std::string& output);

// The model's keys from NEC-2: for each frequency the gap's impedance at
// f and f (1 +- 1 %) with the conductor's loss and perfectly conducting
// (one nec2c run of both), radiation resistance the perfect conductor's R,
// conductor loss the difference, Q0 from the reactance's slope; the
// self-resonance from a second run over perimeters of 0.25 to 0.75
// wavelength in steps of 0.005 (where the susceptance turns positive,
// interpolated linearly), the self-capacitance from the inductance at
// 0.01 wavelength.  Several turns: the whole conductor's length scanned
// from 0.08 to 0.8 wavelength in steps of 0.02 and then 12 steps across
// the crossing, the inductance at a twentieth of the resonance; the
// conductor loss NEC's times the model's proximity factor (NEC-2 has
// none), said in the row's note.  A frequency at or above the
// self-resonance is a verdict, as in the model.
struct NecEvaluation {
  std::vector<Result> results;
  std::vector<std::string> warnings;
  double self_resonance_hz = 0;
  std::string error;  // nec2c's message; then there are no results
};
NecEvaluation EvaluateWithNec(const Loop& loop, const std::vector<double>& frequencies_hz, double power_w,
                              const AddedLoss& added = {}, const NecDeckOptions& options = {},
                              const std::string& program = "nec2c");

}  // namespace magloop
