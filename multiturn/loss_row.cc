// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/loss_row.h"

#include "multiturn/arith.h"
#include "multiturn/line_editor.h"
#include "multiturn/loop_row.h"
#include "multiturn/scan_number.h"

namespace multiturn {
namespace {

using cmdline::LossSetting;

// A setting's text as the dialogue would read it at a question; the reason
// when it would not.
std::optional<float> ReadSetting(LossSetting setting, const std::string& text, std::string* why) {
  const std::string where = cmdline::SettingName(setting) + " '" + text + "': ";
  if (text.size() > static_cast<std::size_t>(kMaxLineLength)) {
    *why = where + "longer than the " + std::to_string(kMaxLineLength) + " characters an entry holds";
    return std::nullopt;
  }
  const NumberEntry entry = ConvertNumberEntry(text);
  if (!entry.ok) {
    *why = where + "not a number";
    if (entry.fault) *why += " (" + std::string(FaultMessage(*entry.fault)) + ")";
    return std::nullopt;
  }
  return entry.value;
}

void FillCell(cmdline::Cell& cell, float value) {
  cell.present = true;
  cell.number = value;
  cell.value = SingleText(value);
  cell.shown = ShownText(value);
}

}  // namespace

std::optional<std::string> CoilcalcLosses::Configure(std::span<const std::optional<std::string>> settings) {
  if (std::optional<std::string> why = cmdline::ReadLossRequest(settings, &request_)) {
    return why;
  }
  added_ = {};
  measurement_ = {};
  std::string why;
  // Each value must be a number the dialogue reads, and above its bound.
  struct Bound {
    LossSetting setting;
    const std::optional<std::string>* text;
    float* value;
    float above;    // the value must be above this...
    bool or_equal;  // ...or equal to it
    const char* refusal;
  } bounds[] = {
      {cmdline::kCapacitorQSetting, &request_.capacitor_q, &added_.capacitor_q, 0, false, "must be above 0"},
      {cmdline::kExtraLossSetting, &request_.extra_loss, &added_.extra, 0, true, "must not be negative"},
      {cmdline::kMeasuredBandwidthSetting, &request_.measured_bandwidth, &measurement_.bandwidth_khz, 0, false,
       "must be above 0"},
      {cmdline::kMeasuredSwrSetting, &request_.measured_swr, &measurement_.swr, 1, false, "must be above 1"},
  };
  for (const Bound& b : bounds) {
    if (!*b.text) continue;
    const std::optional<float> v = ReadSetting(b.setting, **b.text, &why);
    if (!v) return why;
    if (!(*v > b.above || (b.or_equal && *v == b.above))) {
      return cmdline::SettingName(b.setting) + " '" + **b.text + "': " + b.refusal;
    }
    *b.value = *v;
  }
  added_.has_capacitor_q = request_.capacitor_q.has_value();
  return std::nullopt;
}

std::vector<cmdline::Column> CoilcalcLosses::Columns(std::span<const cmdline::Column> base) const {
  return cmdline::WithLossColumns(base, request_);
}

CoilcalcLosses::Figures CoilcalcLosses::Evaluate(const LoopInputs& in, const LoopOutcome& outcome) const {
  Figures figures{};
  if (request_.budget) figures.shares = BudgetShares(outcome);
  if (request_.measured) figures.measured = EvaluateMeasurement(in.F, outcome, measurement_);
  return figures;
}

void CoilcalcLosses::Fill(const LoopOutcome& outcome, const Figures& figures, std::size_t first,
                          cmdline::Row& row) const {
  if (!request_.budget) return;
  std::vector<cmdline::Cell>& r = row.results;
  FillCell(r[first], outcome.losses.capacitor);
  FillCell(r[first + 1], outcome.losses.extra);
  if (request_.measured) {
    FillCell(r[first + 2], figures.measured.loss);
    FillCell(r[first + 3], figures.measured.efficiency);
    FillCell(r[first + 4], figures.measured.unexplained);
  }
  const struct {
    const char* name;
    float ohm, percent;
  } entries[] = {
      {"radiation", outcome.results.Rr, figures.shares.radiation},
      {"conductor", outcome.results.Rl, figures.shares.conductor},
      {"capacitor", outcome.losses.capacitor, figures.shares.capacitor},
      {"extra", outcome.losses.extra, figures.shares.extra},
  };
  row.budget.resize(std::size(entries));
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    row.budget[i].name = entries[i].name;
    FillCell(row.budget[i].ohm, entries[i].ohm);
    FillCell(row.budget[i].percent, entries[i].percent);
  }
}

}  // namespace multiturn
