// SPDX-License-Identifier: GPL-3.0-or-later
#include "magloop/design_output.h"

#include <algorithm>
#include <atomic>
#include <boost/math/tools/minima.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "cmdline/bands.h"
#include "cmdline/losses.h"
#include "cmdline/options.h"
#include "cmdline/sweep.h"
#include "cmdline/tuning.h"
#include "cmdline/values.h"
#include "magloop/design.h"
#include "magloop/materials.h"

namespace magloop {
namespace {

std::atomic<bool> g_stop{false};

struct UsageError {
  std::string text;
};
[[noreturn]] void Refuse(std::string text) { throw UsageError{std::move(text)}; }
std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The design search's own options; every other goes to the shared parser.
struct DesignOptions {
  std::optional<std::string> objective, min_efficiency, min_bandwidth, top, tune_range;
  // The capacitor is the search's given here, not a search of its own.
  std::optional<std::string> capacitor, stray;
  bool quiet = false;
};

constexpr std::string_view kValued[] = {"--objective", "--min-efficiency", "--min-bandwidth", "--top",
                                        "--tune-range", "--capacitor",     "--stray"};

std::optional<std::string>* Slot(DesignOptions& o, std::string_view name) {
  if (name == "--objective") return &o.objective;
  if (name == "--min-efficiency") return &o.min_efficiency;
  if (name == "--min-bandwidth") return &o.min_bandwidth;
  if (name == "--top") return &o.top;
  if (name == "--tune-range") return &o.tune_range;
  if (name == "--capacitor") return &o.capacitor;
  if (name == "--stray") return &o.stray;
  return nullptr;
}

// Takes the design's own options out of `args`; the rest are kept in order.
std::vector<const char*> TakeOwnOptions(std::span<const char* const> args, DesignOptions& own,
                                        std::vector<std::string>& storage) {
  std::vector<const char*> rest;
  storage.reserve(args.size());
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a == "--design") continue;
    if (a == "--quiet") {
      own.quiet = true;
      continue;
    }
    std::string_view name = a.substr(0, a.find('='));
    bool valued = false;
    for (std::string_view v : kValued) valued = valued || name == v;
    if (!valued) {
      rest.push_back(args[i]);
      continue;
    }
    std::optional<std::string>* slot = Slot(own, name);
    if (*slot) Refuse(std::string(name) + " is given twice");
    if (name.size() < a.size()) {
      *slot = std::string(a.substr(name.size() + 1));
    } else {
      if (i + 1 >= args.size()) Refuse(std::string(name) + " needs a value");
      *slot = std::string(args[++i]);
    }
  }
  return rest;
}

double ReadPositive(std::string_view option, const std::string& text, cmdline::Unit unit, bool zero_ok = false) {
  std::string why;
  std::optional<cmdline::Decimal> d = cmdline::ReadOneValue(text, unit, &why);
  if (!d) Refuse(std::string(option) + " " + Quoted(text) + ": " + why);
  const double v = std::strtod(cmdline::DecimalText(*d).c_str(), nullptr);
  if (!(zero_ok ? v >= 0 : v > 0)) Refuse(std::string(option) + " " + Quoted(text) + ": must be above 0");
  return v;
}

// A figure with `digits` significant digits, in plain decimal ("." in
// every locale).
std::string Figure(double value, int digits = 4) {
  if (!std::isfinite(value)) return "-";
  const int magnitude = value == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::abs(value))));
  const int decimals = std::clamp(digits - 1 - magnitude, 0, 9);
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  (void)ec;
  return std::string(buffer, end);
}
double Rounded(double value, int digits = 4) { return std::strtod(Figure(value, digits).c_str(), nullptr); }

std::string_view ObjectiveName(Objective o) {
  switch (o) {
    case Objective::kWorstEfficiency: return "worst-efficiency";
    case Objective::kMeanEfficiency: return "mean-efficiency";
    case Objective::kSize: return "size";
  }
  return {};
}

enum class Format { kTable, kCsv, kJson };

struct Plan {
  DesignRequest request;
  std::vector<cmdline::ValueList> lists;
  std::vector<std::size_t> varying;  // inputs with more than one value, outermost first
  std::vector<std::size_t> shown;    // inputs written with each design
  std::size_t count = 1;
  Format format = Format::kTable;
  int jobs = 1;
  bool quiet = false;
};

Plan ReadPlan(const MagloopProgram& program, std::span<const char* const> args) {
  Plan plan;
  DesignOptions own;
  std::vector<std::string> storage;
  const std::vector<const char*> rest = TakeOwnOptions(args, own, storage);
  plan.quiet = own.quiet;
  cmdline::ReadOptions read = cmdline::ParseArguments(program, rest);
  if (!read.error.empty()) Refuse(read.error);
  const cmdline::GivenOptions& given = read.given;
  const auto& shared = given.shared;
  DesignRequest& r = plan.request;

  for (cmdline::SharedOption o : {cmdline::kSummaryOption, cmdline::kColumnsOption, cmdline::kPlotOption,
                                  cmdline::kSizeOption, cmdline::kColorOption, cmdline::kLogOption}) {
    if (shared[o]) Refuse("--design writes designs: " + cmdline::LongName(cmdline::SharedOptions()[o]) + " does not go with it");
  }
  if (shared[cmdline::kFormatOption]) {
    const std::string& f = *shared[cmdline::kFormatOption];
    if (f == "table") plan.format = Format::kTable;
    else if (f == "csv") plan.format = Format::kCsv;
    else if (f == "json") plan.format = Format::kJson;
    else Refuse("--format " + Quoted(f) + ": --design writes table, csv or json");
  }

  // What it must tune.
  if (shared[cmdline::kBandsOption] && own.tune_range) Refuse("--bands and --tune-range: give one of them");
  if (shared[cmdline::kBandsOption]) {
    int region = cmdline::kDefaultRegion;
    if (shared[cmdline::kRegionOption]) {
      const std::string& g = *shared[cmdline::kRegionOption];
      if (g.size() != 1 || g[0] < '1' || g[0] > '3') Refuse("--region " + Quoted(g) + ": give 1, 2 or 3");
      region = g[0] - '0';
    }
    std::string why;
    std::optional<cmdline::BandPlan> bands = cmdline::BandPlan::Parse(*shared[cmdline::kBandsOption], region, &why);
    if (!bands) Refuse("--bands " + Quoted(*shared[cmdline::kBandsOption]) + ": " + why);
    for (std::size_t b = 0; b < bands->size(); ++b) {
      r.targets.push_back({std::string(bands->band(b).name),
                           std::strtod(bands->FrequencyText(b, cmdline::Edge::kLow).c_str(), nullptr) * 1e6,
                           std::strtod(bands->FrequencyText(b, cmdline::Edge::kHigh).c_str(), nullptr) * 1e6});
    }
  } else if (own.tune_range) {
    const std::string& t = *own.tune_range;
    const std::size_t colon = t.find(':');
    if (colon == std::string::npos) Refuse("--tune-range " + Quoted(t) + ": give LOW:HIGH in MHz");
    const double low = ReadPositive("--tune-range", t.substr(0, colon), cmdline::Unit::kMegahertz);
    const double high = ReadPositive("--tune-range", t.substr(colon + 1), cmdline::Unit::kMegahertz);
    if (!(low < high)) Refuse("--tune-range " + Quoted(t) + ": LOW must be below HIGH");
    r.targets.push_back({t.substr(0, colon) + "-" + t.substr(colon + 1) + "MHz", low * 1e6, high * 1e6});
  } else {
    Refuse("--design needs what the loop must tune: --bands (with --region) or --tune-range LOW:HIGH");
  }

  // The capacitor and its ratings.
  if (!own.capacitor) Refuse("--design needs the capacitor: --capacitor MIN:MAX (pF)");
  cmdline::CapacitorParse cap = cmdline::ParseCapacitor(*own.capacitor, own.stray ? *own.stray : "0");
  if (!cap.request) Refuse(cap.why);
  r.capacitor_low_pf = std::strtod(cmdline::DecimalText(cap.request->capacitor.low).c_str(), nullptr);
  r.capacitor_high_pf = std::strtod(cmdline::DecimalText(cap.request->capacitor.high).c_str(), nullptr);
  if (shared[cmdline::kCapacitorRatingOption]) {
    r.rating_v = ReadPositive("--capacitor-rating", *shared[cmdline::kCapacitorRatingOption], cmdline::Unit::kVolt);
  }
  if (shared[cmdline::kMarginOption]) r.margin = ReadPositive("--margin", *shared[cmdline::kMarginOption], cmdline::Unit::kNone);
  if (shared[cmdline::kCapacitorCurrentOption]) {
    r.current_a = ReadPositive("--capacitor-current", *shared[cmdline::kCapacitorCurrentOption], cmdline::Unit::kAmpere);
  }
  r.split_stator = given.Has(cmdline::kSplitStatorOption);
  if (given.losses[cmdline::kCapacitorQSetting]) {
    r.added.capacitor_q = ReadPositive("--capacitor-q", *given.losses[cmdline::kCapacitorQSetting], cmdline::Unit::kNone);
  }
  if (given.losses[cmdline::kExtraLossSetting]) {
    r.added.extra_ohm = ReadPositive("--extra-loss", *given.losses[cmdline::kExtraLossSetting], cmdline::Unit::kNone, true);
  }
  if (given.losses[cmdline::kMeasuredBandwidthSetting] || given.losses[cmdline::kMeasuredSwrSetting]) {
    Refuse("--design: a measured bandwidth is one loop's; it does not go with a search");
  }

  // The objective and the constraints.
  if (own.objective) {
    if (*own.objective == "worst-efficiency") r.objective = Objective::kWorstEfficiency;
    else if (*own.objective == "mean-efficiency") r.objective = Objective::kMeanEfficiency;
    else if (*own.objective == "size") r.objective = Objective::kSize;
    else Refuse("--objective " + Quoted(*own.objective) + ": give worst-efficiency, mean-efficiency or size");
  }
  if (own.min_efficiency) {
    r.min_efficiency_percent = ReadPositive("--min-efficiency", *own.min_efficiency, cmdline::Unit::kNone);
    if (*r.min_efficiency_percent > 100) Refuse("--min-efficiency " + Quoted(*own.min_efficiency) + ": at most 100 (%)");
  }
  if (own.min_bandwidth) r.min_bandwidth_khz = ReadPositive("--min-bandwidth", *own.min_bandwidth, cmdline::Unit::kKilohertz);
  auto whole = [](std::string_view option, const std::string& text, long long high) {
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < 1 || v > high) {
      Refuse(std::string(option) + " " + Quoted(text) + ": give a whole number, 1 to " + std::to_string(high));
    }
    return v;
  };
  if (own.top) r.top = static_cast<std::size_t>(whole("--top", *own.top, 1000));
  // The shared rule for the threads, with every core as the search's default.
  std::string jobs_error;
  plan.jobs = cmdline::ReadJobs(given, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())),
                                &jobs_error);
  if (!jobs_error.empty()) Refuse(jobs_error);

  // What may vary: the loop's inputs as lists and ranges.
  const auto inputs = program.Inputs();
  if (given.inputs[kFrequencyInput]) Refuse("--design: give what it must tune by --bands or --tune-range, not --frequency");
  std::vector<std::string> arguments(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    arguments[i] = given.inputs[i] ? *given.inputs[i] : std::string(inputs[i].default_text);
  }
  arguments[kFrequencyInput] = "1";
  cmdline::ExpandedInputs expanded = cmdline::ExpandInputs(program, arguments, nullptr, 100000000);
  if (!expanded.error.empty()) Refuse(expanded.error);
  plan.lists = std::move(expanded.lists);
  if (plan.lists[kPowerInput].size() != 1) Refuse("--power: --design takes one power");
  r.power_w = std::strtod(plan.lists[kPowerInput].Text(0).c_str(), nullptr);
  if (!(r.power_w > 0)) Refuse("--power: --design needs a power above 0");
  for (std::size_t k = 0; k < plan.lists[kSolverInput].size(); ++k) {
    if (plan.lists[kSolverInput].Text(k) != "model") Refuse("--solver: --design searches with the model alone");
  }
  if (plan.lists[kUnitsInput].size() != 1 || plan.lists[kUnitsInput].Text(0) != "metric") {
    Refuse("--units: --design writes metric sizes");
  }
  // One ground for the whole search: every design stands where the loop
  // will, and a ground that varied would rank loops at different places
  // against each other.
  for (const std::size_t i : {kGroundInput, kPermittivityInput, kSoilConductivityInput, kHeightInput,
                              kOrientationInput}) {
    if (plan.lists[i].size() > 1) {
      Refuse("--design takes one ground, height and orientation: --" + std::string(inputs[i].option.long_name) +
             " varies");
    }
  }
  if (std::optional<std::string> why = CheckGroundTogether(plan.lists)) Refuse(*why);
  {
    std::vector<std::string> texts(plan.lists.size());
    std::vector<const std::string*> first(plan.lists.size());
    for (std::size_t i = 0; i < plan.lists.size(); ++i) {
      texts[i] = plan.lists[i].Text(0);
      first[i] = &texts[i];
    }
    r.ground = GroundOfTexts(first);
  }
  if (!given.inputs[kDiameterInput] && !given.inputs[kSideLengthInput] && !given.inputs[kPerimeterInput]) {
    Refuse("give the loop's size: --diameter, --side-length or --perimeter");
  }
  if (!given.inputs[kConductorInput] && !given.inputs[kStripInput]) {
    Refuse("give the conductor: --conductor (round, or a tube with --wall) or --strip");
  }
  const bool circles_only = !given.inputs[kSidesInput] && plan.lists[kShapeInput].size() == 1 &&
                            plan.lists[kShapeInput].Text(0) == "circle";
  if (given.inputs[kDiameterInput] && !circles_only) {
    Refuse("--diameter is a circle's; give --perimeter when the shape varies or is a polygon");
  }
  for (std::size_t i : program.Order()) {
    if (i == kFrequencyInput || i == kPowerInput || i == kSolverInput || i == kUnitsInput) continue;
    if (plan.lists[i].size() > 1) plan.varying.push_back(i);
    if (given.inputs[i] || plan.lists[i].size() > 1) plan.shown.push_back(i);
  }
  // Turns are said with every design, given or not.
  if (!given.inputs[kTurnsInput]) plan.shown.push_back(kTurnsInput);
  for (std::size_t i : plan.varying) {
    plan.count *= plan.lists[i].size();
    if (plan.count > 100000000) Refuse("more than 100,000,000 designs asked for");
  }
  return plan;
}

// The texts of the i-th design in grid order (the last varying input fastest).
void DesignTexts(const Plan& plan, std::size_t index, std::vector<std::string>& texts) {
  texts.resize(plan.lists.size());
  for (std::size_t i = 0; i < plan.lists.size(); ++i) {
    if (plan.lists[i].size() == 1) texts[i] = plan.lists[i].Text(0);
  }
  for (std::size_t v = plan.varying.size(); v-- > 0;) {
    const std::size_t input = plan.varying[v];
    const std::size_t n = plan.lists[input].size();
    texts[input] = plan.lists[input].Text(index % n);
    index /= n;
  }
}

// The texts of a design as written: the grid's, with its refined values.
void TextsOf(const Plan& plan, const DesignEvaluation& e, std::vector<std::string>& texts) {
  DesignTexts(plan, e.index, texts);
  for (const Refinement& r : e.refined) texts[r.input] = r.text;
}

std::optional<Loop> CheckedLoop(const std::vector<std::string>& texts, std::string& why) {
  std::vector<const std::string*> pointers(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) pointers[i] = &texts[i];
  Loop loop;
  why = CheckLoopOfTexts(pointers, loop);
  if (!why.empty()) return std::nullopt;
  return loop;
}

// The grid position of input `input` in design `index`.
std::size_t PositionOf(const Plan& plan, std::size_t index, std::size_t input) {
  for (std::size_t v = plan.varying.size(); v-- > 0;) {
    const std::size_t n = plan.lists[plan.varying[v]].size();
    if (plan.varying[v] == input) return index % n;
    index /= n;
  }
  return 0;
}

// The continuous inputs of a feasible design, each in turn, by Brent's
// method between the grid's neighbours of its value (the other inputs
// held): a value kept only when the design stays feasible and its
// objective improves. The refined value is written to 0.1 mm.
void Refine(const Plan& plan, DesignEvaluation& e) {
  if (!e.feasible) return;
  const DesignRequest& request = plan.request;
  std::vector<std::string> texts;
  for (std::size_t input : {kDiameterInput, kPerimeterInput, kPitchInput}) {
    const cmdline::ValueList& list = plan.lists[input];
    if (list.size() < 2) continue;
    const std::size_t k = PositionOf(plan, e.index, input);
    const double here = std::strtod(list.Text(k).c_str(), nullptr);
    const double before = std::strtod(list.Text(k == 0 ? k : k - 1).c_str(), nullptr);
    const double after = std::strtod(list.Text(k + 1 == list.size() ? k : k + 1).c_str(), nullptr);
    // Half the step to each side: the stretch nearer this grid value than
    // its neighbours, which the grid's other designs stand for.
    const double low = (std::min(before, after) + here) / 2, high = (std::max(before, after) + here) / 2;
    if (!(low <= here && here <= high && low < high)) continue;
    const int decimals = input == kPitchInput ? 1 : 4;  // mm, or m
    TextsOf(plan, e, texts);
    auto text_of = [&](double x) {
      char buffer[64];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, decimals);
      (void)ec;
      const double rounded = std::strtod(std::string(buffer, end).c_str(), nullptr);
      auto [shortest, ec2] = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed);
      (void)ec2;
      return std::string(buffer, shortest);
    };
    auto evaluate = [&](double x) -> std::optional<DesignEvaluation> {
      std::vector<std::string> t = texts;
      t[input] = text_of(x);
      std::string why;
      std::optional<Loop> loop = CheckedLoop(t, why);
      if (!loop) return std::nullopt;
      return EvaluateDesign(*loop, request);
    };
    // Higher is better; an infeasible value below every feasible one, the
    // less violating higher, so that the search leans toward feasibility.
    auto score = [&](double x) {
      std::optional<DesignEvaluation> d = evaluate(x);
      if (!d) return -1e300;
      if (!d->feasible) return -1e200 - d->violation;
      return request.objective == Objective::kSize ? -d->objective : d->objective;
    };
    std::uintmax_t iterations = 30;
    const auto found =
        boost::math::tools::brent_find_minima([&](double x) { return -score(x); }, low, high, 20, iterations);
    const std::string text = text_of(found.first);
    if (text == text_of(here)) continue;
    std::optional<DesignEvaluation> d = evaluate(found.first);
    if (!d || !d->feasible || !RanksBefore(*d, e, request.objective) || d->objective == e.objective) continue;
    d->index = e.index;
    d->refined = e.refined;
    d->refined.push_back({input, text, list.Text(k)});
    e = std::move(*d);
  }
}

std::optional<Loop> LoopOfDesign(const Plan& plan, std::size_t index, std::string& why) {
  thread_local std::vector<std::string> texts;
  thread_local std::vector<const std::string*> pointers;
  DesignTexts(plan, index, texts);
  pointers.resize(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) pointers[i] = &texts[i];
  Loop loop;
  why = CheckLoopOfTexts(pointers, loop);
  if (!why.empty()) return std::nullopt;
  return loop;
}

// The figures of one target, in the order of the CSV columns and JSON members.
struct TargetKey {
  const char* key;
  const char* heading;
  int digits;
};
constexpr TargetKey kTargetKeys[] = {
    {"capacitance_low_pf", "C@low", 4},  {"capacitance_high_pf", "C@high", 4}, {"peak_voltage_v", "Vpeak", 4},
    {"rms_current_a", "Irms", 4},        {"bandwidth_swr2_khz", "BW2 kHz", 4}, {"efficiency_percent", "eff %", 4},
    {"max_power_w", "max W", 4},         {"coupling_loop_m", "Dc m", 3},
};

std::vector<std::optional<double>> TargetValues(const TargetFigures& t) {
  return {t.capacitance_low_pf, t.capacitance_high_pf, t.peak_voltage_v,  t.rms_current_a,
          t.bandwidth_swr2_khz, t.efficiency_percent,  t.max_power_w,     t.coupling_loop_m};
}

bool HasFigures(const DesignEvaluation& e, std::size_t t) {
  for (const Violation& v : e.violations) {
    if ((v.target == t || v.target == kNoTarget) && (v.rule == Rule::kSelfResonance || v.rule == Rule::kRefused)) {
      return false;
    }
  }
  return true;
}

std::string Lacks(const DesignEvaluation& e, const DesignRequest& r) {
  std::string s;
  for (const Violation& v : e.violations) s += (s.empty() ? "" : "; ") + ViolationText(v, r);
  return s;
}

std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

void Write(std::FILE* out, const std::string& s) { std::fwrite(s.data(), 1, s.size(), out); }

void WriteOutcome(const MagloopProgram& program, const Plan& plan, const SearchOutcome& o, std::FILE* out) {
  const auto inputs = program.Inputs();
  const DesignRequest& r = plan.request;
  std::vector<std::string> texts;
  const std::string objective(ObjectiveName(r.objective));
  if (plan.format == Format::kJson) {
    nlohmann::ordered_json doc;
    doc["partial"] = o.partial;
    doc["evaluated"] = o.evaluated;
    doc["feasible"] = o.feasible;
    doc["objective"] = objective;
    doc["designs"] = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < o.best.size(); ++k) {
      const DesignEvaluation& e = o.best[k];
      TextsOf(plan, e, texts);
      nlohmann::ordered_json d;
      d["rank"] = k + 1;
      d["feasible"] = e.feasible;
      nlohmann::ordered_json in = nlohmann::ordered_json::object();
      for (std::size_t i : plan.shown) in[std::string(inputs[i].column.key)] = texts[i];
      d["inputs"] = in;
      d["refined"] = nlohmann::ordered_json::array();
      for (const Refinement& f : e.refined) d["refined"].push_back(std::string(inputs[f.input].column.key));
      d["objective"] = e.feasible ? nlohmann::ordered_json(Rounded(e.objective)) : nlohmann::ordered_json();
      // A loop the model refuses has no finite violation: null.
      d["violation"] = e.feasible ? nlohmann::ordered_json(0)
                       : std::isfinite(e.violation) ? nlohmann::ordered_json(Rounded(e.violation))
                                                    : nlohmann::ordered_json();
      d["bands"] = nlohmann::ordered_json::array();
      for (std::size_t t = 0; t < r.targets.size(); ++t) {
        nlohmann::ordered_json b;
        b["band"] = r.targets[t].name;
        b["low_mhz"] = Rounded(r.targets[t].low_hz / 1e6, 7);
        b["high_mhz"] = Rounded(r.targets[t].high_hz / 1e6, 7);
        const auto values = TargetValues(e.targets[t]);
        for (std::size_t c = 0; c < values.size(); ++c) {
          b[kTargetKeys[c].key] = values[c] && HasFigures(e, t) ? nlohmann::ordered_json(Rounded(*values[c], kTargetKeys[c].digits))
                                                                : nlohmann::ordered_json();
        }
        d["bands"].push_back(b);
      }
      d["lacks"] = nlohmann::ordered_json::array();
      for (const Violation& v : e.violations) d["lacks"].push_back(ViolationText(v, r));
      doc["designs"].push_back(d);
    }
    doc["failures"] = nlohmann::ordered_json::array();
    for (const FailureCount& f : o.failures) {
      doc["failures"].push_back({{"reason", ViolationText(f.first, r)}, {"designs", f.designs}});
    }
    Write(out, doc.dump(2) + "\n");
    return;
  }
  if (plan.format == Format::kCsv) {
    std::string line = "rank,feasible";
    for (std::size_t i : plan.shown) line += "," + std::string(inputs[i].column.key);
    line += ",objective,band,low_mhz,high_mhz";
    for (const TargetKey& k : kTargetKeys) line += "," + std::string(k.key);
    line += ",refined,lacks,partial\n";
    Write(out, line);
    for (std::size_t k = 0; k < o.best.size(); ++k) {
      const DesignEvaluation& e = o.best[k];
      TextsOf(plan, e, texts);
      std::string refined;
      for (const Refinement& f : e.refined) refined += (refined.empty() ? "" : ";") + std::string(inputs[f.input].column.key);
      for (std::size_t t = 0; t < r.targets.size(); ++t) {
        line = std::to_string(k + 1) + (e.feasible ? ",true" : ",false");
        for (std::size_t i : plan.shown) line += "," + CsvField(texts[i]);
        line += "," + (e.feasible ? Figure(e.objective) : std::string()) + "," + CsvField(r.targets[t].name) + "," +
                Figure(r.targets[t].low_hz / 1e6, 7) + "," + Figure(r.targets[t].high_hz / 1e6, 7);
        const auto values = TargetValues(e.targets[t]);
        for (std::size_t c = 0; c < values.size(); ++c) {
          line += "," + (values[c] && HasFigures(e, t) ? Figure(*values[c], kTargetKeys[c].digits) : std::string());
        }
        line += "," + refined + "," + CsvField(Lacks(e, r)) + (o.partial ? ",true\n" : ",false\n");
        Write(out, line);
      }
    }
    return;
  }
  // The table.
  std::string s = "Design search" + std::string(o.partial ? " (partial: interrupted)" : "") + ": " +
                  std::to_string(o.evaluated) + " designs evaluated, " + std::to_string(o.feasible) + " feasible; objective " +
                  objective + "\n";
  if (!o.any_feasible) s += "Nothing feasible: the designs with the least summed violation.\n";
  for (std::size_t k = 0; k < o.best.size(); ++k) {
    const DesignEvaluation& e = o.best[k];
    TextsOf(plan, e, texts);
    s += "\n#" + std::to_string(k + 1);
    for (std::size_t i : plan.shown) s += "  " + std::string(inputs[i].option.long_name) + " " + texts[i];
    s += "\n  ";
    for (const Refinement& f : e.refined) {
      s += "refined " + std::string(inputs[f.input].option.long_name) + " from the grid's " + f.grid_text + "; ";
    }
    if (e.feasible) {
      s += objective + ": " + Figure(e.objective) + (r.objective == Objective::kSize ? " m perimeter" : " %") + "\n";
    } else {
      s += "summed violation " + Figure(e.violation) + "; lacks: " + Lacks(e, r) + "\n";
    }
    char row[256];
    std::snprintf(row, sizeof row, "  %-12s", "band");
    s += row;
    for (const TargetKey& key : kTargetKeys) {
      std::snprintf(row, sizeof row, " %8s", key.heading);
      s += row;
    }
    s += "\n";
    for (std::size_t t = 0; t < r.targets.size(); ++t) {
      std::snprintf(row, sizeof row, "  %-12s", r.targets[t].name.c_str());
      s += row;
      const auto values = TargetValues(e.targets[t]);
      for (std::size_t c = 0; c < values.size(); ++c) {
        const std::string v = values[c] && HasFigures(e, t) ? Figure(*values[c], kTargetKeys[c].digits) : "-";
        std::snprintf(row, sizeof row, " %8s", v.c_str());
        s += row;
      }
      s += "\n";
    }
  }
  if (!o.failures.empty()) {
    s += "\nWhy designs failed (a design counted under each reason it has):\n";
    for (const FailureCount& f : o.failures) {
      s += "  " + ViolationText(f.first, r) + ": " + std::to_string(f.designs) + (f.designs == 1 ? " design\n" : " designs\n");
    }
  }
  Write(out, s);
}

// The bar on a terminal's standard error: the count and the time left.
class ProgressBar {
 public:
  ProgressBar(std::FILE* err, std::size_t total) : err_(err), total_(total), start_(std::chrono::steady_clock::now()) {}
  void Show(std::size_t done) {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double fraction = total_ ? static_cast<double>(done) / static_cast<double>(total_) : 1;
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.resize(kWidth, '.');
    std::string left = done > 0 ? Figure(elapsed * static_cast<double>(total_ - done) / static_cast<double>(done), 2) + " s left"
                                : "";
    std::fprintf(err_, "\r[%s] %zu/%zu designs %s\x1b[K", bar.c_str(), done, total_, left.c_str());
    std::fflush(err_);
    shown_ = true;
  }
  ~ProgressBar() {
    if (shown_) {
      std::fputs("\r\x1b[K", err_);
      std::fflush(err_);
    }
  }

 private:
  std::FILE* err_;
  std::size_t total_;
  std::chrono::steady_clock::time_point start_;
  bool shown_ = false;
};

extern "C" void OnInterrupt(int) { g_stop.store(true); }

constexpr std::string_view kDesignHelp =
    "Usage: magloop --design (--bands LIST [--region N] | --tune-range LOW:HIGH)\n"
    "                        --capacitor MIN:MAX [options] [inputs as lists and ranges]\n"
    "\n"
    "Searches every combination of the loop's inputs given as lists or ranges\n"
    "(--perimeter 2:4.5:0.1, or --diameter with circles alone; -d 15,22,28;\n"
    "--wall; --turns 1:3:1; --pitch; --shape circle,octagon; --material) for\n"
    "the loops the capacitor tunes fully over every band or the range, within\n"
    "its ratings (--capacitor-rating/--margin, --capacitor-current, the maximum\n"
    "over each band, not its edges) at --power, below self-resonance.\n"
    "Over a ground (--ground or --permittivity with --soil-conductivity, and\n"
    "--height, --orientation: one of each) every design is evaluated there, its\n"
    "efficiency the sky's share; a design then costs about 10 ms a band.\n"
    "\n"
    "  --objective WORD        worst-efficiency (default: the lowest efficiency over\n"
    "                          everything tuned), mean-efficiency, or size (smallest)\n"
    "  --min-efficiency PCT    a constraint on every band\n"
    "  --min-bandwidth KHZ     the SWR-2 bandwidth, a constraint on every band\n"
    "  --top K                 the best K designs (default 10), with their band lines;\n"
    "                          their diameter, perimeter and pitch refined within the\n"
    "                          grid's step (the output says which)\n"
    "  --jobs N                threads (default all cores); the result does not depend on N\n"
    "  --quiet                 no progress bar (it is drawn only when stderr is a terminal)\n"
    "  --format table|csv|json\n"
    "\n"
    "Exit 0 with a feasible design; 1 with none (the designs with the least summed\n"
    "violation are written, and what each lacks); 2 a usage error; 130 on Ctrl+C\n"
    "(the best found so far, marked partial).\n";

}  // namespace

void RequestDesignStop() { g_stop.store(true); }
void ClearDesignStop() { g_stop.store(false); }

bool AsksForDesign(std::span<const char* const> args) {
  for (const char* a : args) {
    if (std::string_view(a) == "--design") return true;
  }
  return false;
}

int RunDesign(MagloopProgram& program, std::span<const char* const> args, std::FILE* out, std::FILE* err,
              bool err_is_terminal) {
  for (const char* a : args) {
    if (std::string_view(a) == "--help" || std::string_view(a) == "-h") {
      Write(out, std::string(kDesignHelp));
      return 0;
    }
  }
  Plan plan;
  try {
    plan = ReadPlan(program, args);
  } catch (const UsageError& e) {
    std::fprintf(err, "magloop: %s\n", e.text.c_str());
    return 2;
  }
  std::optional<ProgressBar> bar;
  if (err_is_terminal && !plan.quiet) bar.emplace(err, plan.count);
  SearchHooks hooks;
  if (bar) hooks.progress = [&](std::size_t done) { bar->Show(done); };
  hooks.stop = [] { return g_stop.load(); };
  SearchOutcome outcome = SearchDesigns(
      plan.count, [&](std::size_t i, std::string& why) { return LoopOfDesign(plan, i, why); }, plan.request, plan.jobs,
      hooks);
  bar.reset();
  // An interrupted search is written as it stands.
  if (!outcome.partial) {
    for (DesignEvaluation& e : outcome.best) Refine(plan, e);
    std::stable_sort(outcome.best.begin(), outcome.best.end(), [&](const DesignEvaluation& a, const DesignEvaluation& b) {
      return RanksBefore(a, b, plan.request.objective);
    });
  }
  WriteOutcome(program, plan, outcome, out);
  std::fflush(out);
  if (outcome.partial) return 130;
  return outcome.any_feasible ? 0 : 1;
}

int RunDesignWithInterrupt(MagloopProgram& program, std::span<const char* const> args) {
  struct sigaction action = {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  return RunDesign(program, args, stdout, stderr, isatty(fileno(stderr)) != 0);
}

}  // namespace magloop
