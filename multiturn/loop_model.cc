// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/loop_model.h"

#include "multiturn/arith.h"

namespace multiturn {

namespace {

// Decimal constants are the singles nearest to them, widened exactly.
constexpr Extended kPi = 3.1415927f;
constexpr Extended k0_6283 = 0.6283f;
constexpr Extended k1_2566 = 1.2566f;
constexpr Extended k0_82 = 0.82f;
constexpr Extended k1_3 = 1.3f;
constexpr Extended k0_8 = 0.8f;
constexpr Extended k4_3434 = 4.3434f;
constexpr Extended k0_18 = 0.18f;
constexpr Extended kTenToThe6 = 1000000.0L;
constexpr Extended kTenToThe7 = 10000000.0L;

// Every stored value is held widened, so that each expression that reads it
// runs in extended without a cast at every use; the value itself is always
// a single.
Extended Store(Extended x, int step) { return StoreSingle(x, step); }

const Material kMaterials[] = {
    {1.0f, "copper", static_cast<float>(kTenToThe7 * 5.61f)},
    {2.0f, "aluminium", static_cast<float>(kTenToThe7 * 3.48f)},
    {3.0f, "iron", static_cast<float>(kTenToThe7 * 1.0f)},
};

}  // namespace

std::span<const Material> Materials() { return kMaterials; }

float SelectMaterial(float number, float sigma) {
  for (const Material& row : kMaterials) {
    if (number == row.number) return row.sigma;
  }
  return sigma;
}

LoopOutcome EvaluateTuning(const LoopInputs& in, float sigma_single) {
  const Extended F = in.F, d = in.d, N = in.N, Dcm = in.Dcm;
  const Extended sigma = sigma_single;
  LoopOutcome out{};

  // Geometry of one turn and the wavelength.
  const Extended D = Store(Dcm / 100, 1);
  const Extended U = Store(kPi * D, 2);
  const Extended A = Store(((D * D) * kPi) / 4, 3);
  const Extended lambda = Store(Divide(300, F, 4), 4);

  // Inductance: one turn, then N^2 with the 0.82 for the turns' coupling.
  const Extended x = Store(((Divide(8, 2 * d, 5)) * D) * 2000, 5);
  Extended L = Store((k0_6283 * NaturalLog(x, 5) - k1_2566) * D, 5);
  if (N > 1) L = Store(((L * N) * N) * k0_82, 6);
  L = Store(RoundedTo(L, 2), 7);

  Extended XL = Store(((2 * kPi) * F) * L, 8);
  XL = Store(CutTo(XL, 1), 9);

  // Radiation resistance; the N^2 comes after the rounding, so a loop of
  // more turns can show more than five decimals.
  Extended Rr = Store(Divide(A * A, (lambda * lambda) * (lambda * lambda), 10) * 31171, 10);
  Rr = Store(RoundedTo(Rr, 5), 11);
  if (N > 1) Rr = Store((N * N) * Rr, 12);

  // Loss resistance: skin-effect surface resistance over the conductor's
  // circumference, times the length of one turn.
  Extended Rl = Store(
      ((Divide(SquareRoot(Divide((kPi * F) * k1_2566, sigma, 13), 13), d * kPi, 13)) * U) * 1000,
      13);
  Rl = Store(Rl * k1_3, 14);
  if (N > 1) Rl = Store(Rl * N, 15);
  Rl = Store(CutTo(Rl, 4), 16);

  // Tuning capacitance, less the allowance of 2 pF per metre.
  const Extended C_total = Store(Divide(kTenToThe6, ((XL * F) * kPi) * 2, 17), 17);
  const Extended Cs = Store(RoundedTo(U * 2, 1), 18);
  const Extended C = Store(RoundedTo(C_total - Cs, 1), 19);

  out.working = {static_cast<float>(D),       static_cast<float>(U),
                 static_cast<float>(A),       static_cast<float>(lambda),
                 static_cast<float>(x),       static_cast<float>(C_total),
                 static_cast<float>(Cs)};

  // Size test: a negative capacitance, or all turns longer than 0.4 of the
  // wavelength. Both sides of the length test stay in extended.
  out.too_big = C < 0 || U * N > (lambda * k0_8) / 2;
  out.results.L = static_cast<float>(L);
  out.results.C = static_cast<float>(C);
  out.results.Rr = static_cast<float>(Rr);
  out.results.Rl = static_cast<float>(Rl);
  out.results.XL = static_cast<float>(XL);
  out.losses = {0, 0, static_cast<float>(Rl)};
  return out;
}

LoopOutcome EvaluateLoop(const LoopInputs& in, float sigma, const AddedLoss* added) {
  LoopOutcome out = EvaluateTuning(in, sigma);
  if (out.too_big) return out;

  // The stored singles of the first steps, widened again: exactly the
  // values those steps held.
  const Extended F = in.F, P = in.P;
  const Extended U = out.working.U, Cs = out.working.Cs;
  const Extended Rr = out.results.Rr, Rl = out.results.Rl, XL = out.results.XL;
  const Extended C = out.results.C;

  // The loss resistance of the efficiency and Q steps: the conductor's, or
  // with added losses the whole series loss.
  Extended R_loss = Rl;
  if (added) {
    const Extended R_cap =
        added->has_capacitor_q
            ? Divide(Divide(XL, added->capacitor_q, site::kAddedLoss) * C, C + Cs, site::kAddedLoss)
            : 0;
    const Extended R_extra = added->extra;
    R_loss = Store((Rl + R_cap) + R_extra, site::kAddedLoss);
    out.losses = {StoreSingle(R_cap, site::kAddedLoss), added->extra, static_cast<float>(R_loss)};
  }

  const Extended eta = Store(RoundedTo(Divide(Rr, Rr + R_loss, 21) * 100, 3), 21);
  const Extended E = Store(CutTo(NaturalLog(Divide(100, eta, 22), 22) * k4_3434, 1), 22);
  const Extended Q = Store(CutTo(Divide(XL, (Rr + R_loss) * 2, 23), 0), 23);
  const Extended V = Store(RoundedTo(SquareRoot((P * XL) * Q, 24), 0), 24);
  const Extended I = Store(RoundedTo(SquareRoot(Divide(P * Q, XL, 25), 25), 2), 25);
  const Extended B = Store(RoundedTo(Divide(F * 1000, Q, 26), 1), 26);
  const Extended K = Store(RoundedTo((100 * U) * k0_18, 0), 27);

  out.results.Q = static_cast<float>(Q);
  out.results.eta = static_cast<float>(eta);
  out.results.E = static_cast<float>(E);
  out.results.I = static_cast<float>(I);
  out.results.V = static_cast<float>(V);
  out.results.B = static_cast<float>(B);
  out.results.K = static_cast<float>(K);
  return out;
}

}  // namespace multiturn
