#include "multiturn/loss_budget.h"

#include "multiturn/arith.h"

namespace multiturn {

LossShares BudgetShares(const LoopOutcome& outcome) {
  const Extended Rr = outcome.results.Rr;
  const Extended total = Rr + static_cast<Extended>(outcome.losses.used);
  auto share = [&](float R) { return StoreSingle(Divide(R, total, kSiteBudget) * 100, kSiteBudget); };
  return {share(outcome.results.Rr), share(outcome.results.Rl), share(outcome.losses.capacitor),
          share(outcome.losses.extra)};
}

MeasuredLoss EvaluateMeasurement(float frequency, const LoopOutcome& outcome, const Measurement& m) {
  const Extended F = frequency, XL = outcome.results.XL, Rr = outcome.results.Rr;
  const Extended B = m.bandwidth_khz, s = m.swr;
  MeasuredLoss out{};
  const Extended R = StoreSingle(
      Divide((XL * B) * SquareRoot(s, kSiteMeasurement), (F * 1000) * (s - 1), kSiteMeasurement),
      kSiteMeasurement);
  const Extended loss = StoreSingle(R - Rr, kSiteMeasurement);
  out.total = static_cast<float>(R);
  out.loss = static_cast<float>(loss);
  out.efficiency = StoreSingle(Divide(Rr, R, kSiteMeasurement) * 100, kSiteMeasurement);
  out.unexplained = StoreSingle(loss - static_cast<Extended>(outcome.losses.used), kSiteMeasurement);
  return out;
}

}  // namespace multiturn
