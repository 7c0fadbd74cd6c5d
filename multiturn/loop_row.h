// SPDX-License-Identifier: GPL-3.0-or-later
// coilcalc's command line: the typed texts of one loop through the same
// entry conversion and EvaluateLoop as the dialogue, into a row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cmdline/row.h"
#include "multiturn/loss_row.h"
#include "multiturn/value_text.h"

namespace multiturn {

class CoilcalcProgram : public cmdline::Program {
 public:
  std::string_view Name() const override;
  std::string_view Summary() const override;
  std::string_view Examples() const override;
  std::span<const cmdline::InputOption> Inputs() const override;
  std::span<const cmdline::Column> Results() const override;
  std::span<const std::size_t> Order() const override;
  std::optional<std::string> Check(std::size_t input, std::string& text) const override;
  void Evaluate(std::span<const std::string* const> texts, cmdline::Row& row) override;
  void EvaluateWithoutAddedLosses(std::span<const std::string* const> texts, cmdline::Row& row) override;
  cmdline::StandardColumns Standard() const override;
  std::span<const std::string_view> ManNotes(std::string_view long_name) const override;
  bool Takes(cmdline::Feature) const override { return true; }
  std::optional<std::string> Configure(std::span<const std::optional<std::string>> losses) override;
  // A copy: everything it keeps is its own.
  std::unique_ptr<cmdline::Program> Worker() const override;

  // The capacitance of steps 1 to 19 and the size test, without the later
  // steps: the tuning search.
  void Tune(std::span<const std::string* const> texts, cmdline::TuningPoint& point) override;

 private:
  bool lossless_ = false;  // while EvaluateWithoutAddedLosses runs
  CoilcalcLosses losses_;
  std::vector<cmdline::Column> columns_;  // the dialogue's results, then what the settings add
};

// The indices of the inputs, in key order.
enum CoilcalcInput : std::size_t {
  kMaterialInput, kFrequencyInput, kConductorInput, kTurnsInput, kDiameterInput, kPowerInput,
};

}  // namespace multiturn
