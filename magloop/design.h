// SPDX-License-Identifier: GPL-3.0-or-later
// The design search: every combination of the inputs a builder lets vary
// (size, conductor, turns, pitch, shape, metal), each loop checked against
// what it must tune with the capacitor it has, ranked by an objective.
//
// Assumes what the model assumes (a loop matched to its feed line at each
// frequency; over a ground, the ground module's shares of its resistance,
// the tuning that of free space); the peak voltage is the capacitor's, the
// current RMS.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "magloop/loop.h"
#include "magloop/model.h"
#include "magloop/over_ground.h"

namespace magloop {

// A stretch the loop must tune fully: a band by its edges, or a range.
struct DesignTarget {
  std::string name;  // "40m", or "7-7.3MHz" for a range
  double low_hz = 0, high_hz = 0;
};

enum class Objective { kWorstEfficiency, kMeanEfficiency, kSize };

struct DesignRequest {
  std::vector<DesignTarget> targets;
  double power_w = 100;
  // The capacitance across the gap at the capacitor's two ends (its own
  // plus the stray), pF.
  double capacitor_low_pf = 0, capacitor_high_pf = 0;
  std::optional<double> rating_v;  // peak volts the capacitor is rated for
  double margin = 1.5;             // on the voltage
  std::optional<double> current_a; // RMS amperes it is rated for
  bool split_stator = false;       // two sections in series share the voltage
  AddedLoss added;
  // Where every design stands: free space unless told. Over a ground the
  // efficiency is the sky's share, and a design whose ground integrals
  // fault is refused with the fault's reason.
  GroundSetting ground;
  Objective objective = Objective::kWorstEfficiency;
  std::optional<double> min_efficiency_percent;  // on every target
  std::optional<double> min_bandwidth_khz;       // SWR-2, on every target
  std::size_t top = 10;
};

// Why a design fails, each rule apart.
enum class Rule {
  kCapacitorTooSmall,   // its maximum cannot reach the low edge
  kCapacitorTooLarge,   // its minimum cannot reach the high edge
  kVoltage,             // the peak voltage over rating / margin
  kCurrent,             // the RMS current over its rating
  kSelfResonance,       // the target reaches the loop's self-resonance
  kEfficiency,          // below --min-efficiency
  kBandwidth,           // below --min-bandwidth
  kRefused,             // the model refuses the loop (its reason given)
};

inline constexpr std::size_t kNoTarget = static_cast<std::size_t>(-1);

struct Violation {
  Rule rule;
  std::size_t target = 0;  // index into the request's targets; kNoTarget: the loop itself
  // How far over its limit, as a fraction of the limit.
  double amount = 0;
  std::string why;  // kRefused: the model's reason
};

// "capacitor too small on 40m", "refused: ...".
std::string ViolationText(const Violation& v, const DesignRequest& request);

// One target's figures for one loop.
struct TargetFigures {
  double capacitance_low_pf = 0;   // at the target's low edge
  double capacitance_high_pf = 0;  // at its high edge
  double peak_voltage_v = 0;       // the largest over the target (a section's with a split stator)
  double rms_current_a = 0;        // the largest over the target
  double bandwidth_swr2_khz = 0;   // the least over it
  double efficiency_percent = 0;   // the least over it
  double mean_efficiency_percent = 0;
  std::optional<double> max_power_w;  // the least over it, with a rating
  double coupling_loop_m = 0;     // at the target's centre
};

// A continuous input moved off the grid by the refinement: the input's
// index and its new text.
struct Refinement {
  std::size_t input = 0;
  std::string text;
  std::string grid_text;  // the grid's value it replaces
};

struct DesignEvaluation {
  std::size_t index = 0;  // in grid order
  std::vector<Refinement> refined;
  bool feasible = false;
  double objective = 0;   // the figure ranked: percent, or the perimeter in m for size
  double violation = 0;   // the sum of the violations' amounts
  std::vector<TargetFigures> targets;
  std::vector<Violation> violations;
};

// Evaluates one loop against the request. The peak voltage and the
// current are the maxima over each target: sampled across it, the largest
// sample then refined by Brent's method between its neighbours.
DesignEvaluation EvaluateDesign(const Loop& loop, const DesignRequest& request);

// Whether `a` ranks before `b`: feasible ones by objective, the others by
// the least summed violation; ties in grid order.
bool RanksBefore(const DesignEvaluation& a, const DesignEvaluation& b, Objective objective);

// The outcome of a search: the best `top` (feasible first, else the least
// violating), and how many failed each rule on each target.
struct FailureCount {
  Violation first;  // the rule and target (its amount that of the first design counted)
  std::size_t designs = 0;
};
struct SearchOutcome {
  std::vector<DesignEvaluation> best;
  bool any_feasible = false;
  std::size_t evaluated = 0, feasible = 0;
  std::vector<FailureCount> failures;  // in rule, then target, order
  bool partial = false;
};

// Searches `count` designs, `loop_of(i)` giving the i-th in grid order (or
// the model's refusal in `why`). `jobs` threads share the grid; the
// outcome does not depend on their number. `progress(done)` is called
// from the calling thread now and then; `stop()` ends the search early
// (the outcome is then partial).
struct SearchHooks {
  std::function<void(std::size_t done)> progress;
  std::function<bool()> stop;
};
SearchOutcome SearchDesigns(std::size_t count, const std::function<std::optional<Loop>(std::size_t, std::string& why)>& loop_of,
                            const DesignRequest& request, int jobs, const SearchHooks& hooks = {});

}  // namespace magloop
