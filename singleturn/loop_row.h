// hoopeff's command line: the typed texts of one loop through the same
// entry conversion and loop model as the screens, into a row.
#pragma once

#include <string>

#include "cmdline/row.h"
#include "cmdline/tuning.h"
#include "singleturn/loop_model.h"
#include "singleturn/real.h"

namespace singleturn {

// The shortest decimal, of at most 14 significant digits, whose nearest real
// is `value`, in plain decimal.
std::string RealValueText(Real value);

class HoopeffProgram : public cmdline::Program, public cmdline::Tunable {
 public:
  std::string_view Name() const override;
  std::string_view Summary() const override;
  std::string_view Examples() const override;
  std::span<const cmdline::InputOption> Inputs() const override;
  std::span<const cmdline::Column> Results() const override;
  std::span<const std::size_t> Order() const override;
  std::optional<std::string> Check(std::size_t input, std::string& text) const override;
  void Evaluate(std::span<const std::string* const> texts, cmdline::Row& row) override;
  cmdline::RatingFactors Ratings() const override;

  // The tuning capacitor setting from the whole evaluation, as the screens
  // evaluate before the half-wavelength test: the tuning search.
  std::size_t FrequencyInput() const override;
  void Tune(std::span<const std::string* const> texts, cmdline::TuningPoint& point) override;

 private:
  LoopModel model_;
};

// The indices of the inputs, in key order.
enum HoopeffInput : std::size_t {
  kShapeInput, kPerimeterInput, kConductorInput, kHeightInput, kFrequencyInput, kPowerInput,
};

}  // namespace singleturn
