// SPDX-License-Identifier: GPL-3.0-or-later
// magloop's command line: the typed texts of one loop into the loop model
// (or nec2c), into a row.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cmdline/losses.h"
#include "cmdline/row.h"
#include "magloop/model.h"
#include "magloop/over_ground.h"

namespace magloop {

class LoopPattern;

// The indices of the inputs, in key order.
enum MagloopInput : std::size_t {
  kShapeInput,
  kSidesInput,
  kDiameterInput,
  kSideLengthInput,
  kPerimeterInput,
  kConductorInput,
  kMaterialInput,
  kConductivityInput,
  kGapInput,
  kCapacitorAtInput,
  kTurnsInput,
  kPitchInput,
  kWallInput,
  kStripInput,
  kFrequencyInput,
  kPowerInput,
  kSolverInput,
  kHeightInput,
  kOrientationInput,
  kGroundInput,
  kPermittivityInput,
  kSoilConductivityInput,
  kElevationInput,
  kAzimuthInput,
  kUnitsInput,
  kInputCount,
};

// The text an optional input has when it is not given.
using cmdline::kNotGiven;

class MagloopProgram : public cmdline::Program {
 public:
  MagloopProgram();
  ~MagloopProgram() override;

  std::string_view Name() const override;
  std::string_view Summary() const override;
  std::string_view Examples() const override;
  std::span<const cmdline::InputOption> Inputs() const override;
  std::span<const cmdline::Column> Results() const override;
  std::span<const std::size_t> Order() const override;
  cmdline::StandardColumns Standard() const override;
  std::optional<std::string> Check(std::size_t input, std::string& text) const override;
  std::optional<std::string> CheckTogether(std::span<const cmdline::ValueList> lists) const override;
  void Evaluate(std::span<const std::string* const> texts, cmdline::Row& row) override;
  bool Takes(cmdline::Feature) const override { return true; }
  bool Interactive() const override { return false; }
  std::span<const std::string_view> ManNotes(std::string_view long_name) const override;
  std::optional<std::string> Configure(std::span<const std::optional<std::string>> losses) override;
  void Tune(std::span<const std::string* const> texts, cmdline::TuningPoint& point) override;
  // A copy with a model of its own.
  std::unique_ptr<cmdline::Program> Worker() const override;

 private:
  // The model of the loop the texts describe, kept while the geometry
  // stays the same (a sweep over frequency and power sets it up once).
  const LoopModel& ModelOf(const Loop& loop);
  // The far field of the loop, kept while the loop, its ground and the
  // frequency stay the same (a sweep over elevation or azimuth).
  const LoopPattern& PatternOf(const Loop& loop, const GroundSetting& setting, double frequency_hz,
                               double free_radiation_ohm);
  // The model's ground shares, kept the same way.
  const std::variant<GroundShares, GroundFault>& SharesOf(const Loop& loop, const GroundSetting& setting,
                                                          double frequency_hz, double free_radiation_ohm);
  // What the loop's far field and ground shares depend on beyond the model.
  std::string FarFieldKey(const GroundSetting& setting, double frequency_hz, double free_radiation_ohm) const;

  // A copy of the program starts without its caches: its thread sets up
  // its own.
  template <typename T>
  struct Cache {
    T value{};
    std::string key;
    Cache() = default;
    Cache(const Cache&) {}
    Cache& operator=(const Cache&) = delete;
  };
  Cache<std::unique_ptr<LoopModel>> model_;
  Cache<std::unique_ptr<LoopPattern>> pattern_;
  Cache<std::variant<GroundShares, GroundFault>> shares_;
  cmdline::LossRequest losses_;
  AddedLoss added_;
  double measured_bandwidth_khz_ = 0, measured_swr_ = 2;
  std::vector<cmdline::Column> columns_;
  // With --units imperial the sizes it works out are written in inches,
  // in columns of their own after the others (the metric ones left empty):
  // set before any row, once the inputs are known.
  mutable bool imperial_ = false;
  mutable std::vector<cmdline::Column> all_columns_;
};

// The loop of one row's texts (checked), without its frequency and power.
Loop LoopOfTexts(std::span<const std::string* const> texts);

// The loop of one row's texts, each value already checked on its own, and
// why the model refuses it as a whole (empty when it takes it): every check
// of the loop, the wall against a wire gauge included.
std::string CheckLoopOfTexts(std::span<const std::string* const> texts, Loop& loop);

// Where that loop stands and over what ground (free space by default).
GroundSetting GroundOfTexts(std::span<const std::string* const> texts);
// The checks of the inputs that place the loop over a ground, every value
// with every other (its height given, the height against each conductor,
// what the ground model takes): the reason for refusing, or nothing.
std::optional<std::string> CheckGroundTogether(std::span<const cmdline::ValueList> lists);

}  // namespace magloop
