// SPDX-License-Identifier: GPL-3.0-or-later
// One evaluated loop as plain data, and the description of a program's
// command line that the shared code works from. The program adapters fill
// rows; the writers read them and never format a binary number themselves.
#pragma once

#include <cstddef>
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
  std::string message;  // the verdict or fault in words; empty with results
  std::vector<Cell> results;
  std::vector<BudgetEntry> budget;  // empty unless the program counts one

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
};

// An input option: its column, its option names, its unit, the help line,
// a default text (empty: the option is required), and whether it takes
// words rather than numbers.
struct InputOption {
  Column column;
  char short_name;
  std::string_view long_name;
  Unit unit;
  std::string_view help;
  std::string_view default_text;
  bool words = false;
};

// An option of a program's own that is no input of the rows: one value that
// changes how every row is evaluated (an added loss, a measurement).
struct Setting {
  std::string_view long_name;
  std::string_view value_name;  // in the help: "Q", "OHMS"
  std::string_view help;
  // It belongs to one frequency: a list or a range of frequencies, or a
  // band plan, is refused with it.
  bool one_frequency = false;
};

// How a program's voltage and current results give the ratings a tuning
// capacitor must stand, for a loop matched to its feed line: the peak volts
// across the capacitor per unit of "voltage_v", the RMS amperes in the loop
// per unit of "current_a".
struct RatingFactors {
  double peak_voltage;
  double rms_current;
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

  // Checks one value of input `input` as the dialogue would take it; for a
  // word input it may replace `text` by the word's own spelling. Returns the
  // reason when the value is refused.
  virtual std::optional<std::string> Check(std::size_t input, std::string& text) const = 0;

  // Evaluates one loop from its input texts (checked) and fills `row`.
  virtual void Evaluate(std::span<const std::string* const> texts, Row& row) = 0;

  // The settings the program takes, in the order of their help lines, and
  // the help's lines after them.
  virtual std::span<const Setting> Settings() const { return {}; }
  virtual std::string_view SettingsNote() const { return {}; }
  // Called once before any row with each setting's text (nullopt when it
  // was not given) and each input's argument as given. Returns the reason
  // when they are refused (a usage error). Results() may grow with them.
  virtual std::optional<std::string> Configure(std::span<const std::optional<std::string>> settings,
                                               std::span<const std::string> arguments) {
    (void)settings;
    (void)arguments;
    return std::nullopt;
  }

  // What its voltage and current figures mean as ratings.
  virtual RatingFactors Ratings() const = 0;
};

}  // namespace cmdline
