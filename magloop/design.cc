// SPDX-License-Identifier: GPL-3.0-or-later
#include "magloop/design.h"

#include <algorithm>
#include <atomic>
#include <boost/math/tools/minima.hpp>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>

namespace magloop {
namespace {

// Samples across a target, its two edges included: enough that the peak
// voltage's single hump (where the radiation resistance is near three
// quarters of the loss) falls between two neighbours, which Brent's method
// then closes in on.
constexpr int kSamples = 5;

double PeakVoltage(const Result& r, const DesignRequest& request) {
  return request.split_stator ? r.peak_voltage_v / 2 : r.peak_voltage_v;
}

// The largest of `value` over [low, high], given its samples at `f`.
template <typename F>
double RefinedMaximum(const std::vector<double>& f, const std::vector<double>& samples, F value) {
  const std::size_t n = samples.size();
  const std::size_t i = static_cast<std::size_t>(std::max_element(samples.begin(), samples.end()) - samples.begin());
  double best = samples[i];
  if (n < 3) return best;
  const double a = f[i == 0 ? 0 : i - 1], b = f[i + 1 == n ? n - 1 : i + 1];
  // To about 0.1 % of the frequency: at a maximum the figure itself then
  // errs by the square of that.
  std::uintmax_t iterations = 16;
  const auto found = boost::math::tools::brent_find_minima([&](double x) { return -value(x); }, a, b, 11, iterations);
  return std::max(best, -found.second);
}

// Keeps the best `top` evaluations, in rank order.
class Best {
 public:
  Best(std::size_t top, Objective objective) : top_(top), objective_(objective) {}
  void Offer(DesignEvaluation&& e) {
    if (top_ == 0) return;
    if (kept_.size() == top_ && !RanksBefore(e, kept_.back(), objective_)) return;
    auto at = std::upper_bound(kept_.begin(), kept_.end(), e, [&](const DesignEvaluation& x, const DesignEvaluation& y) {
      return RanksBefore(x, y, objective_);
    });
    kept_.insert(at, std::move(e));
    if (kept_.size() > top_) kept_.pop_back();
  }
  std::vector<DesignEvaluation>& kept() { return kept_; }

 private:
  std::size_t top_;
  Objective objective_;
  std::vector<DesignEvaluation> kept_;
};

using FailureKey = std::tuple<int, std::size_t, std::string>;

struct WorkerState {
  WorkerState(std::size_t top, Objective objective) : best(top, objective) {}
  Best best;
  std::map<FailureKey, FailureCount> failures;
  std::size_t evaluated = 0, feasible = 0;
};

}  // namespace

std::string ViolationText(const Violation& v, const DesignRequest& request) {
  // A loop refused before any frequency belongs to no target.
  const std::string on = v.target < request.targets.size() ? " on " + request.targets[v.target].name : "";
  switch (v.rule) {
    case Rule::kCapacitorTooSmall: return "capacitor too small" + on;
    case Rule::kCapacitorTooLarge: return "capacitor's minimum too large" + on;
    case Rule::kVoltage: return "peak voltage over rating/margin" + on;
    case Rule::kCurrent: return "capacitor current over rating" + on;
    case Rule::kSelfResonance: return "at or above self-resonance" + on;
    case Rule::kEfficiency: return "efficiency below the minimum" + on;
    case Rule::kBandwidth: return "SWR-2 bandwidth below the minimum" + on;
    case Rule::kRefused: return "refused" + on + ": " + v.why;
  }
  return {};
}

DesignEvaluation EvaluateDesign(const Loop& loop, const DesignRequest& request) {
  DesignEvaluation e;
  e.targets.resize(request.targets.size());
  const LoopModel model(loop);
  const double srf = model.SelfResonanceHz();
  auto violate = [&](Rule rule, std::size_t t, double amount, std::string why = {}) {
    e.violations.push_back({rule, t, amount, std::move(why)});
  };
  // The model's figures at f, over the request's ground when there is one.
  const bool over_ground = request.ground.ground.kind != GroundKind::kFreeSpace;
  // The peak voltage's and the current's refinements often try the same
  // frequencies (the same bracket, the same first steps): each is worked
  // out once.
  std::map<double, Result> worked;
  auto evaluate = [&](double f) {
    if (auto at = worked.find(f); at != worked.end()) return at->second;
    Result r = model.Evaluate(f, request.power_w, request.added);
    if (over_ground && r.verdict.empty()) {
      auto shares = ModelGroundShares(loop, request.ground, f, r.radiation_resistance_ohm);
      if (const auto* fault = std::get_if<GroundFault>(&shares)) {
        r.verdict = fault->message;
      } else {
        r = JoinGround(r, std::get<GroundShares>(shares)).result;
      }
    }
    worked.emplace(f, r);
    return r;
  };
  double worst = 0, mean = 0;
  for (std::size_t t = 0; t < request.targets.size(); ++t) {
    const DesignTarget& target = request.targets[t];
    TargetFigures& out = e.targets[t];
    if (srf > 0 && target.high_hz >= srf) {
      violate(Rule::kSelfResonance, t, (target.high_hz - srf) / srf);
      continue;
    }
    const int n = target.high_hz > target.low_hz ? kSamples : 1;
    std::vector<double> f(n), volts(n), amps(n);
    std::vector<Result> r(n);
    bool refused = false;
    for (int i = 0; i < n; ++i) {
      f[i] = n == 1 ? target.low_hz : target.low_hz + (target.high_hz - target.low_hz) * i / (n - 1);
      r[i] = evaluate(f[i]);
      if (!r[i].verdict.empty()) {
        violate(Rule::kRefused, t, std::numeric_limits<double>::infinity(), r[i].verdict);
        refused = true;
        break;
      }
      volts[i] = PeakVoltage(r[i], request);
      amps[i] = r[i].rms_current_a;
    }
    if (refused) continue;
    out.capacitance_low_pf = r.front().capacitance_f * 1e12;
    out.capacitance_high_pf = r.back().capacitance_f * 1e12;
    out.peak_voltage_v = RefinedMaximum(f, volts, [&](double x) {
      const Result at = evaluate(x);
      return at.verdict.empty() ? PeakVoltage(at, request) : 0.0;
    });
    out.rms_current_a = RefinedMaximum(f, amps, [&](double x) {
      const Result at = evaluate(x);
      return at.verdict.empty() ? at.rms_current_a : 0.0;
    });
    out.efficiency_percent = 100 * r[0].efficiency;
    out.bandwidth_swr2_khz = r[0].bandwidth_swr2_hz / 1e3;
    double sum = 0;
    for (const Result& x : r) {
      out.efficiency_percent = std::min(out.efficiency_percent, 100 * x.efficiency);
      out.bandwidth_swr2_khz = std::min(out.bandwidth_swr2_khz, x.bandwidth_swr2_hz / 1e3);
      sum += 100 * x.efficiency;
    }
    out.mean_efficiency_percent = sum / n;
    out.coupling_loop_m = r[static_cast<std::size_t>(n / 2)].coupling_loop_diameter_m;  // the centre (n is odd)
    // A matched loop's voltage and current grow as sqrt(P): the largest
    // power within a rating is P (limit / figure)^2 at the figure's maximum.
    std::optional<double> max_power;
    if (request.rating_v) {
      const double limit = *request.rating_v / request.margin;
      max_power = request.power_w * (limit / out.peak_voltage_v) * (limit / out.peak_voltage_v);
      if (out.peak_voltage_v > limit) violate(Rule::kVoltage, t, (out.peak_voltage_v - limit) / limit);
    }
    if (request.current_a) {
      const double by_current = request.power_w * std::pow(*request.current_a / out.rms_current_a, 2);
      max_power = max_power ? std::min(*max_power, by_current) : by_current;
      if (out.rms_current_a > *request.current_a) {
        violate(Rule::kCurrent, t, (out.rms_current_a - *request.current_a) / *request.current_a);
      }
    }
    out.max_power_w = max_power;
    // The tuning capacitance falls as the frequency rises: the low edge
    // needs the most, the high edge the least.
    if (out.capacitance_low_pf > request.capacitor_high_pf) {
      violate(Rule::kCapacitorTooSmall, t,
              (out.capacitance_low_pf - request.capacitor_high_pf) / request.capacitor_high_pf);
    }
    if (out.capacitance_high_pf < request.capacitor_low_pf) {
      violate(Rule::kCapacitorTooLarge, t,
              (request.capacitor_low_pf - out.capacitance_high_pf) / request.capacitor_low_pf);
    }
    if (request.min_efficiency_percent && out.efficiency_percent < *request.min_efficiency_percent) {
      violate(Rule::kEfficiency, t,
              (*request.min_efficiency_percent - out.efficiency_percent) / *request.min_efficiency_percent);
    }
    if (request.min_bandwidth_khz && out.bandwidth_swr2_khz < *request.min_bandwidth_khz) {
      violate(Rule::kBandwidth, t, (*request.min_bandwidth_khz - out.bandwidth_swr2_khz) / *request.min_bandwidth_khz);
    }
    worst = t == 0 ? out.efficiency_percent : std::min(worst, out.efficiency_percent);
    mean += out.mean_efficiency_percent;
  }
  std::sort(e.violations.begin(), e.violations.end(), [](const Violation& a, const Violation& b) {
    return std::tie(a.rule, a.target) < std::tie(b.rule, b.target);
  });
  for (const Violation& v : e.violations) e.violation += v.amount;
  e.feasible = e.violations.empty();
  switch (request.objective) {
    case Objective::kWorstEfficiency: e.objective = worst; break;
    case Objective::kMeanEfficiency: e.objective = mean / static_cast<double>(request.targets.size()); break;
    case Objective::kSize: e.objective = loop.perimeter_m; break;
  }
  return e;
}

bool RanksBefore(const DesignEvaluation& a, const DesignEvaluation& b, Objective objective) {
  if (a.feasible != b.feasible) return a.feasible;
  if (a.feasible) {
    if (a.objective != b.objective) {
      return objective == Objective::kSize ? a.objective < b.objective : a.objective > b.objective;
    }
  } else if (a.violation != b.violation) {
    return a.violation < b.violation;
  }
  return a.index < b.index;
}

SearchOutcome SearchDesigns(std::size_t count,
                            const std::function<std::optional<Loop>(std::size_t, std::string& why)>& loop_of,
                            const DesignRequest& request, int jobs, const SearchHooks& hooks) {
  jobs = std::max(1, jobs);
  // Chunks handed out in grid order; each worker keeps its own best and
  // counts, merged at the end in rank order, so that the outcome is the
  // same whatever the number of workers.
  constexpr std::size_t kChunk = 16;
  std::atomic<std::size_t> next{0}, done{0};
  std::atomic<bool> stopping{false};
  std::vector<WorkerState> states;
  states.reserve(static_cast<std::size_t>(jobs));
  for (int j = 0; j < jobs; ++j) states.emplace_back(request.top, request.objective);
  std::mutex mutex;
  std::condition_variable finished;
  int running = jobs;

  auto work = [&](WorkerState& state) {
    std::string why;
    for (;;) {
      if (hooks.stop && hooks.stop()) stopping = true;
      if (stopping.load(std::memory_order_relaxed)) break;
      const std::size_t first = next.fetch_add(kChunk);
      if (first >= count) break;
      const std::size_t last = std::min(count, first + kChunk);
      for (std::size_t i = first; i < last; ++i) {
        why.clear();
        std::optional<Loop> loop = loop_of(i, why);
        DesignEvaluation e;
        if (loop) {
          e = EvaluateDesign(*loop, request);
        } else {
          e.targets.resize(request.targets.size());
          e.violations.push_back({Rule::kRefused, kNoTarget, std::numeric_limits<double>::infinity(), why});
          e.violation = std::numeric_limits<double>::infinity();
        }
        e.index = i;
        ++state.evaluated;
        if (e.feasible) ++state.feasible;
        for (const Violation& v : e.violations) {
          FailureCount& c = state.failures[{static_cast<int>(v.rule), v.target, v.why}];
          if (c.designs == 0) c.first = v;
          ++c.designs;
        }
        state.best.Offer(std::move(e));
      }
      done.fetch_add(last - first, std::memory_order_relaxed);
    }
    std::lock_guard<std::mutex> lock(mutex);
    if (--running == 0) finished.notify_all();
  };

  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j) threads.emplace_back(work, std::ref(states[static_cast<std::size_t>(j)]));
  if (hooks.progress) hooks.progress(0);
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      finished.wait_for(lock, std::chrono::milliseconds(100));
      if (hooks.progress && running > 0) {
        lock.unlock();
        hooks.progress(std::min(count, done.load()));
        lock.lock();
      }
    }
  }
  for (std::thread& t : threads) t.join();
  if (hooks.progress) hooks.progress(done.load());

  SearchOutcome outcome;
  outcome.partial = stopping.load();
  Best merged(request.top, request.objective);
  std::map<FailureKey, FailureCount> failures;
  for (WorkerState& s : states) {
    outcome.evaluated += s.evaluated;
    outcome.feasible += s.feasible;
    for (DesignEvaluation& e : s.best.kept()) merged.Offer(std::move(e));
    for (auto& [key, c] : s.failures) {
      FailureCount& m = failures[key];
      m.first = c.first;  // the key is its rule, target and reason
      m.designs += c.designs;
    }
  }
  outcome.best = std::move(merged.kept());
  outcome.any_feasible = outcome.feasible > 0;
  for (auto& [key, c] : failures) outcome.failures.push_back(c);
  return outcome;
}

}  // namespace magloop
