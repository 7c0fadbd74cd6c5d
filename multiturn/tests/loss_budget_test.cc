// SPDX-License-Identifier: GPL-3.0-or-later
// Added losses in the model, the budget's shares and a measured bandwidth:
// without added losses every stored figure is the dialogue's; a worked case
// checked by hand; the relations hold over a table of loops.
#include "multiturn/loss_budget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "multiturn/arith.h"
#include "multiturn/loop_model.h"

namespace multiturn {
namespace {

float Sigma(float material) { return SelectMaterial(material, 0); }

struct Loop {
  const char* what;
  float material;
  LoopInputs in;  // F, d, N, Dcm, P
};

// Loops of every kind the model meets: one turn and several, each material,
// a fractional N, and two the size test refuses.
const Loop kLoops[] = {
    {"copper, 1 m, 40 m", 1, {7.1f, 20, 1, 100, 100}},
    {"aluminium, two turns, 80 m", 2, {3.6f, 22, 2, 100, 100}},
    {"aluminium, 1.5 turns, 20 m", 2, {14.2f, 20, 1.5f, 80, 50}},
    {"iron, four turns, 160 m", 3, {1.8f, 10, 4, 150, 50}},
    {"copper, four turns near 0.4 wavelength", 1, {9.5f, 100, 4, 100, 100}},
    {"copper, 60 cm on 30 m", 1, {10.1f, 15, 1, 60, 10}},
    {"too big: negative C", 1, {7.1f, 20, 1, 500, 100}},
    {"too big: too long", 1, {10, 100, 4, 100, 100}},
};

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSameResults(const LoopOutcome& got, const LoopOutcome& want) {
  EXPECT_EQ(got.too_big, want.too_big);
  const float LoopResults::*fields[] = {&LoopResults::L, &LoopResults::C,   &LoopResults::Rr, &LoopResults::Rl,
                                        &LoopResults::XL, &LoopResults::Q,  &LoopResults::eta, &LoopResults::E,
                                        &LoopResults::I, &LoopResults::V,   &LoopResults::B,  &LoopResults::K};
  for (const auto field : fields) EXPECT_TRUE(SameBits(got.results.*field, want.results.*field));
}

TEST(AddedLossTest, NoneOrNegligibleLeavesEveryStoredFigureAsTheDialoguesBitForBit) {
  AddedLoss zero_extra;  // --extra-loss 0 alone
  AddedLoss huge_q;
  huge_q.has_capacitor_q = true;
  huge_q.capacitor_q = 1e30f;
  for (const Loop& loop : kLoops) {
    SCOPED_TRACE(loop.what);
    const LoopOutcome plain = EvaluateLoop(loop.in, Sigma(loop.material));
    ExpectSameResults(EvaluateLoop(loop.in, Sigma(loop.material), &zero_extra), plain);
    ExpectSameResults(EvaluateLoop(loop.in, Sigma(loop.material), &huge_q), plain);
    EXPECT_EQ(plain.losses.used, plain.results.Rl);
    EXPECT_EQ(plain.losses.capacitor, 0.0f);
  }
}

TEST(AddedLossTest, OneMetreLoopOn40MetresWorkedByHand) {
  // XL 111.9, C 194, Cs 6.3, Rl 0.0459, Rr 0.00603 (the dialogue's figures).
  // Capacitor share (111.9 / Q) x 194 / 200.3; the efficiency, Q and what
  // follows from them by the model's own rounding steps, worked by hand.
  struct Case {
    const char* what;
    AddedLoss added;
    double capacitor;  // ohm, to 8 digits
    double used;       // Rl', ohm
    float Q, eta, E, I, V, B;
  } cases[] = {
      {"capacitor Q 2000", {true, 2000, 0}, 0.054190215, 0.10009022, 527, 5.682f, 12.4f, 21.7f, 2428, 13.5f},
      {"extra 0.05 ohm", {false, 0, 0.05f}, 0, 0.0959, 548, 5.916f, 12.2f, 22.13f, 2476, 13},
      {"both", {true, 2000, 0.05f}, 0.054190215, 0.15009022, 358, 3.862f, 14.1f, 17.89f, 2002, 19.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoopOutcome out = EvaluateLoop({7.1f, 20, 1, 100, 100}, Sigma(1), &c.added);
    ASSERT_FALSE(out.too_big);
    EXPECT_NEAR(out.losses.capacitor, c.capacitor, 1e-9);
    EXPECT_NEAR(out.losses.used, c.used, 1e-8);
    EXPECT_EQ(out.losses.extra, c.added.extra);
    // The shown loss resistance and everything before the size test stay.
    EXPECT_EQ(out.results.Rl, 0.0459f);
    EXPECT_EQ(out.results.Rr, 0.00603f);
    EXPECT_EQ(out.results.XL, 111.9f);
    EXPECT_EQ(out.results.C, 194.0f);
    EXPECT_EQ(out.results.K, 57.0f);
    EXPECT_EQ(out.results.Q, c.Q);
    EXPECT_EQ(out.results.eta, c.eta);
    EXPECT_EQ(out.results.E, c.E);
    EXPECT_EQ(out.results.I, c.I);
    EXPECT_EQ(out.results.V, c.V);
    EXPECT_EQ(out.results.B, c.B);
  }
  // With a Q of 2000 this loop loses more in its capacitor than in its
  // conductor.
  const AddedLoss q2000{true, 2000, 0};
  const LoopOutcome out = EvaluateLoop({7.1f, 20, 1, 100, 100}, Sigma(1), &q2000);
  EXPECT_GT(out.losses.capacitor, out.results.Rl);
}

TEST(AddedLossTest, TheCapacitorCarriesOnlyItsShareOfTheLoopCurrent) {
  // 10.1 MHz, 15 mm, 60 cm: C = 171.1 pF beside an allowance of 3.8 pF, so
  // the capacitor's share is (XL / Q) x 171.1 / 174.9, not XL / Q.
  const AddedLoss q1000{true, 1000, 0};
  const LoopOutcome out = EvaluateLoop({10.1f, 15, 1, 60, 10}, Sigma(1), &q1000);
  ASSERT_FALSE(out.too_big);
  ASSERT_EQ(out.results.C, 171.1f);
  ASSERT_EQ(out.working.Cs, 3.8f);
  ASSERT_EQ(out.results.XL, 90.1f);
  EXPECT_NEAR(out.losses.capacitor, 90.1 / 1000 * 171.1 / 174.9, 1e-8);
}

TEST(AddedLossTest, EfficiencyNeverRisesAsTheCapacitorQFalls) {
  const float qs[] = {1e30f, 1e6f, 1e4f, 5000, 2000, 1000, 500, 100, 10, 1, 0.1f};
  for (const Loop& loop : kLoops) {
    SCOPED_TRACE(loop.what);
    float last_eta = INFINITY, last_q = INFINITY, last_b = 0;
    for (float q : qs) {
      const AddedLoss added{true, q, 0};
      LoopOutcome out;
      try {
        out = EvaluateLoop(loop.in, Sigma(loop.material), &added);
      } catch (const ArithmeticFault& fault) {
        // Only once so little is radiated that the efficiency or Q rounds
        // to 0, and then for every lower Q too.
        EXPECT_TRUE(fault.site == 22 || fault.site == 26) << q << " " << fault.site;
        EXPECT_LT(q, 10);
        break;
      }
      if (out.too_big) break;
      EXPECT_LE(out.results.eta, last_eta) << q;
      EXPECT_LE(out.results.Q, last_q) << q;
      if (out.results.Q > 0) {
        EXPECT_GE(out.results.B, last_b) << q;
        last_b = out.results.B;
      }
      last_eta = out.results.eta;
      last_q = out.results.Q;
    }
  }
}

TEST(LossBudgetTest, SharesAddUpToThePowerPutIn) {
  const AddedLoss addeds[] = {{false, 0, 0}, {true, 2000, 0}, {true, 300, 0.02f}, {false, 0, 1.5f}};
  for (const Loop& loop : kLoops) {
    for (const AddedLoss& added : addeds) {
      SCOPED_TRACE(loop.what);
      const LoopOutcome out = EvaluateLoop(loop.in, Sigma(loop.material), &added);
      if (out.too_big) continue;
      const LossShares s = BudgetShares(out);
      EXPECT_NEAR(double(s.radiation) + s.conductor + s.capacitor + s.extra, 100.0, 1e-4);
      // The radiation's share is the efficiency before its rounding.
      EXPECT_EQ(StoreSingle(RoundedTo(s.radiation, 3), 0), out.results.eta);
      EXPECT_EQ(s.capacitor == 0, !added.has_capacitor_q);
      EXPECT_EQ(s.extra == 0, added.extra == 0);
    }
  }
}

// The bandwidth a loop's model gives, fed back as a measurement.
MeasuredLoss FedBack(const Loop& loop, const AddedLoss& added, double factor, float swr, LoopOutcome* out) {
  *out = EvaluateLoop(loop.in, Sigma(loop.material), &added);
  if (out->too_big) return {};
  return EvaluateMeasurement(loop.in.F, *out, {static_cast<float>(out->results.B * factor), swr});
}

TEST(MeasurementTest, TheModelsOwnBandwidthLeavesNothingUnexplained) {
  // The figure is f / QL = 2 f / Q0, the matched loop's half-power bandwidth:
  // it lies at SWR 3 + 2 sqrt 2 = 5.828, and the SWR-2 points lie
  // (s - 1) / sqrt s = 0.7071 times f / Q0 apart, 0.3536 times the figure.
  // What is left unexplained is within the rounding of B (0.05 kHz) and of
  // Q (cut to a whole number).
  const AddedLoss addeds[] = {{false, 0, 0}, {true, 2000, 0}, {true, 500, 0.03f}};
  struct Feed {
    double factor;
    float swr;
  } feeds[] = {{1, 5.828f}, {0.5 * std::sqrt(0.5), 2}};
  for (const Loop& loop : kLoops) {
    for (const AddedLoss& added : addeds) {
      for (const Feed& feed : feeds) {
        SCOPED_TRACE(std::string(loop.what) + " at SWR " + std::to_string(feed.swr));
        LoopOutcome out;
        const MeasuredLoss m = FedBack(loop, added, feed.factor, feed.swr, &out);
        if (out.too_big) continue;
        const double total = double(out.results.Rr) + out.losses.used;
        const double tolerance = total * (0.05 / out.results.B + 1 / out.results.Q + 1e-4);
        EXPECT_NEAR(m.unexplained, 0, tolerance);
        EXPECT_NEAR(m.total, total, tolerance);
        EXPECT_NEAR(m.loss, m.total - out.results.Rr, 1e-6 * m.total);
        EXPECT_NEAR(m.efficiency, 100 * out.results.Rr / m.total, 1e-5 * m.efficiency);
      }
    }
  }
}

TEST(MeasurementTest, ATwiceAsWideBandwidthMeansTwiceTheResistance) {
  // Copper 1 m on 40 m: XL 111.9. 13.2 kHz measured at SWR 5.828 implies
  // R = 111.9 x 13.2 x 2.414125 / (7100 x 4.828) = 0.1040251 ohm; the
  // model counts 0.00603 + 0.0459, so 0.0520951 ohm is unexplained (a
  // capacitor and contacts, for instance).
  LoopOutcome out;
  const AddedLoss none;
  const MeasuredLoss m = FedBack(kLoops[0], none, 13.2 / 6.6, 5.828f, &out);
  ASSERT_EQ(out.results.B, 6.6f);
  EXPECT_NEAR(m.total, 0.1040251, 2e-7);
  EXPECT_NEAR(m.loss, 0.0979951, 2e-7);
  EXPECT_NEAR(m.efficiency, 5.79668, 1e-5);
  EXPECT_NEAR(m.unexplained, 0.0520951, 2e-7);
}

}  // namespace
}  // namespace multiturn
