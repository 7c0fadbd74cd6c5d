// SPDX-License-Identifier: GPL-3.0-or-later
// One evaluated loop as plain data, and the description of a program's
// command line that the shared code works from. The program adapters fill
// rows; the writers read them and never format a binary number themselves.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/values.h"

namespace cmdline {

enum class Outcome {
  kResults,             // the figures were computed and are shown
  kTooBig,              // the model's size test refused the loop
  kOverHalfWavelength,  // the loop is half a wavelength or longer
  kFault,               // the arithmetic met a fault
};

// The word the machine formats write for an outcome: "results", "too_big",
// "over_half_wavelength", "fault".
std::string_view OutcomeName(Outcome outcome);

// One input or result of a row.
struct Cell {
  bool present = false;
  // The stored number as the shortest decimal that reads back to it, in
  // plain decimal; or, for a word input, the word.
  std::string value;
  // The text the dialogue shows for it, without blanks around it.
  std::string shown;
  // The stored number itself (exact: a single or a 48-bit real fits in a
  // double); 0 for a word.
  double number = 0;
};

// One entry of a loop's loss budget: a resistance in series with the loop,
// referred to the loop current, and its share of the power put in.
struct BudgetEntry {
  std::string_view name;  // "radiation", "conductor", "ground", ...
  Cell ohm;
  Cell percent;
};

// A row's cells are indexed like the program's input and result columns;
// a row keeps its strings' storage from one loop to the next.
struct Row {
  std::vector<Cell> inputs;
  Outcome outcome = Outcome::kResults;
  // The verdict or fault in words; with results, a note that goes with
  // them (the one-loop table and the machine formats show it), or empty.
  std::string message;
  std::vector<Cell> results;
  std::vector<BudgetEntry> budget;  // empty unless the program counts one
  std::string budget_note;          // what the budget's figures cannot say; usually empty
  // The share of the RMS loop current that flows through the tuning
  // capacitor (1 unless part of it flows through a stray capacitance
  // beside it, or the model's line carries less at the gap).
  double capacitor_current_share = 1;

  // Every cell absent, the message and the budget empty; sizes as given.
  void Reset(std::size_t input_count, std::size_t result_count);
};

// A column of the output: its key (stable, lower case, with its unit), a
// label for one loop's lines, a short heading and unit line for a sweep's
// table, and the width its values usually take there.
struct Column {
  std::string_view key;
  std::string_view label;
  std::string_view heading;
  std::string_view unit;
  int width = 8;
  bool by_default = false;  // a result shown in a sweep's table by default
  // A figure of the command line's own, not one the dialogue shows: the
  // machine formats write it as a bare number, without a `shown` text.
  bool plain = false;
  // A plain result that is a word ("voltage"), written as a JSON string.
  bool word = false;
};

// The bound a value must keep, checked on the value as typed (before any
// program rounds it to its numbers): above `limit`, or at least it.
struct ValueBound {
  enum class Kind { kNone, kAbove, kAtLeast };
  Kind kind = Kind::kNone;
  int limit = 0;
  std::string_view refusal = {};  // "a size must be above 0"
};
inline constexpr ValueBound kSizeBound = {ValueBound::Kind::kAbove, 0, "a size must be above 0"};
inline constexpr ValueBound kFrequencyBound = {ValueBound::Kind::kAbove, 0, "a frequency must be above 0"};
inline constexpr ValueBound kPowerBound = {ValueBound::Kind::kAtLeast, 0, "a power must not be below 0"};

// An option's rule against others (given by long name, without "--"): it
// needs one of them, or it cannot go with any of them. `text` is the whole
// refusal, without the program's name.
struct OptionRule {
  enum class Kind { kNeeds, kExcludes };
  Kind kind;
  std::string_view others;  // long names separated by blanks
  std::string_view text;
};

// Which programs an option belongs to: every program, or those that can
// search a capacitor's range or take the added losses.
enum class Feature { kAll, kTuning, kLosses };

// One option of the command line, shared or a program's own: everything the
// parser, the checks, -h, --help and the manual page know of it.
struct OptionEntry {
  std::string_view long_name;
  char short_name = 0;            // 0: none
  std::string_view value_name;    // in the help ("LIST", "Q"); empty: a flag, no value
  // The --help text: the first line and any further ones, each further line
  // starting under the first one's text (26 columns in).
  std::string_view help;
  // The -h line; empty: left out of -h.
  std::string_view brief = {};
  // The manual page's entry: the value as its tag shows it (roff, after
  // "="; empty for a flag), and its text (roff). An "@" in the text of a
  // shared option stands for a piece the program adds (Program::ManNotes).
  std::string_view man_value = {};
  std::string_view man = {};
  Unit unit = Unit::kNone;        // the unit its numbers are given in, and so the suffixes it takes
  ValueBound bound = {};
  std::span<const OptionRule> rules = {};
  Feature feature = Feature::kAll;
  // It belongs to one frequency: a list or a range of frequencies, or a
  // band plan, is refused with it.
  bool one_frequency = false;
  // A number that takes one value: a comma list or a range is refused.
  bool one_value = false;
};

// An input of the rows: its column, its option, a default text (empty: the
// option is required; kNotGiven: it is optional, and its rows see that
// text when it is not given) and whether it takes words rather than
// numbers. Each program contributes its inputs as these.
struct InputOption {
  Column column;
  OptionEntry option;
  std::string_view default_text;
  bool words = false;
};

inline constexpr std::string_view kNotGiven = "-";

// Where a program's standard inputs and results are, so that the shared
// code never looks one up by its key.
inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A result and what it is multiplied by to give the standard figure.
struct ScaledResult {
  std::size_t index = kNone;
  double factor = 1;
};

struct StandardColumns {
  // Indices into Inputs().
  std::size_t frequency_input = kNone;  // MHz
  std::size_t power_input = kNone;      // W
  // Indices into Results().
  std::size_t capacitance = kNone;  // the tuning capacitance, pF
  // The peak voltage across the capacitor and the RMS loop current of a
  // loop matched to its feed line, as the program's results give them.
  ScaledResult peak_voltage, rms_current;
  std::size_t efficiency = kNone;      // %
  std::size_t bandwidth_swr2 = kNone;  // kHz, between the SWR-2 points of a matched loop
  // With the capacitor's Q given: its loss resistance referred to the loop
  // current, ohm (so that it dissipates the RMS loop current squared times it).
  std::size_t capacitor_loss = kNone;
};

// What the model says at one frequency of the tuning search's grid.
struct TuningPoint {
  enum class Kind {
    kCapacitance,         // the loop passes its limit test; the capacitance is known
    kTooBig,              // the size test refused the loop
    kOverHalfWavelength,  // the loop is half a wavelength or longer
    kFault,               // a step the capacitance needs met a fault
    kNotSearched,         // the program has no tuning search
  };
  Kind kind = Kind::kFault;
  std::string value;    // the stored capacitance as its shortest decimal, pF
  std::string shown;    // as the program writes it, for the table
  std::string message;  // the verdict or fault in words
  // The capacitance belongs to an input the model replaced by a nearby one
  // (hoopeff's exact half wavelength, taken as 0.499): a point off the
  // curve of its neighbours, which the search reports on its own; `message`
  // then says why.
  bool isolated = false;
};

// What one program contributes: the inputs in the order of its keys, the
// result columns, the help's examples, and its own entry check and model.
class Program {
 public:
  virtual ~Program() = default;

  virtual std::string_view Name() const = 0;
  virtual std::string_view Summary() const = 0;
  virtual std::string_view Examples() const = 0;
  virtual std::span<const InputOption> Inputs() const = 0;
  virtual std::span<const Column> Results() const = 0;
  // The inputs' nesting, outermost first: the last varies fastest.
  virtual std::span<const std::size_t> Order() const = 0;
  // Where the standard inputs and results are among Inputs() and Results().
  virtual StandardColumns Standard() const = 0;

  // Checks one value of input `input` as the dialogue would take it; for a
  // word input it may replace `text` by the word's own spelling. Returns the
  // reason when the value is refused.
  virtual std::optional<std::string> Check(std::size_t input, std::string& text) const = 0;

  // Evaluates one loop from its input texts (checked) and fills `row`.
  virtual void Evaluate(std::span<const std::string* const> texts, Row& row) = 0;

  // Checks what no single value shows, once every value has passed Check:
  // the inputs together (a conductor as wide as the loop). Called before
  // any row with every input's values; returns the reason when they are
  // refused (a usage error).
  virtual std::optional<std::string> CheckTogether(std::span<const ValueList> lists) const {
    (void)lists;
    return std::nullopt;
  }

  // The same loop without the added losses of Configure: what the
  // capacitor must stand at its worst (a better capacitor or cleaner joints
  // only raise the voltage). A program without added losses evaluates it
  // as Evaluate does.
  virtual void EvaluateWithoutAddedLosses(std::span<const std::string* const> texts, Row& row) {
    Evaluate(texts, row);
  }

  // A program of its own for another thread: configured as this one, and
  // sharing nothing that Evaluate changes, so that several of them
  // evaluate rows at once. Null: the rows are evaluated on one thread.
  virtual std::unique_ptr<Program> Worker() const { return nullptr; }

  // Which of the shared options' features it takes.
  virtual bool Takes(Feature feature) const { return feature == Feature::kAll; }

  // Whether it has a dialogue of its own without arguments (the help says
  // so); a program of the command line alone writes its short help then.
  virtual bool Interactive() const { return true; }

  // Called once before any row with the loss options' texts (indexed as
  // LossSettings(); nullopt when not given). Returns the reason when they
  // are refused (a usage error). Results() may grow with them.
  virtual std::optional<std::string> Configure(std::span<const std::optional<std::string>> losses) {
    (void)losses;
    return std::nullopt;
  }

  // The pieces its manual page adds to a shared option's text, one for each
  // "@" in it, in order.
  virtual std::span<const std::string_view> ManNotes(std::string_view long_name) const {
    (void)long_name;
    return {};
  }

  // With Feature::kTuning: the capacitance at the frequency of the typed
  // texts (checked) through the program's own conversion, running only the
  // steps the capacitance and the limit test need.
  virtual void Tune(std::span<const std::string* const> texts, TuningPoint& point) {
    (void)texts;
    point = {};
    point.kind = TuningPoint::Kind::kNotSearched;
  }
};

}  // namespace cmdline
