// SPDX-License-Identifier: GPL-3.0-or-later
// Added losses in the model, the budget's shares and a measured bandwidth:
// without added losses every quantity is the screens'; a worked case checked
// against an independent evaluation; the relations hold over a table of
// loops.
#include "singleturn/loss_budget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "singleturn/loop_model.h"
#include "singleturn/real_text.h"

namespace singleturn {
namespace {

Real R(const char* typed) { return *TextToReal(typed); }

struct Loop {
  const char* what;
  char shape;
  const char *P, *d, *H, *F, *W;
};

const Loop kLoops[] = {
    {"circle of 1 m diameter on 40 m", 'C', "3.1416", "20", "1", "7.1", "100"},
    {"the square of 3 m", 'S', "3", "22", "1", "7.1", "100"},
    {"triangle on the ground, 80 m", 'T', "6", "15", "0", "3.6", "400"},
    {"hexagon high up, 20 m", 'H', "2", "10", "8", "14.2", "50"},
    {"octagon near a half wavelength", 'O', "10", "30", "2", "14.2", "100"},
    {"small circle on 160 m", 'C', "4", "25", "0.5", "1.85", "100"},
};

LoopModel Evaluated(const Loop& loop, const AddedLoss* added) {
  LoopModel m;
  m.Evaluate({R(loop.P), R(loop.d), R(loop.H), R(loop.F), R(loop.W)}, *FindShape(loop.shape), added);
  return m;
}

// Every quantity the model stores.
void ExpectSameModel(const LoopModel& got, const LoopModel& want) {
  const Real LoopModel::*fields[] = {
      &LoopModel::Kr, &LoopModel::lambda, &LoopModel::E,  &LoopModel::theta, &LoopModel::G,   &LoopModel::L,
      &LoopModel::Z0, &LoopModel::X,      &LoopModel::Ct, &LoopModel::Rc,    &LoopModel::A,   &LoopModel::delta,
      &LoopModel::u1, &LoopModel::M1,     &LoopModel::u2, &LoopModel::M2,    &LoopModel::Xm,  &LoopModel::Rs,
      &LoopModel::Rgc, &LoopModel::h,     &LoopModel::Rg, &LoopModel::Rr,    &LoopModel::Rt,  &LoopModel::n,
      &LoopModel::Q,  &LoopModel::B,      &LoopModel::I,  &LoopModel::V,     &LoopModel::eta, &LoopModel::Ldb,
      &LoopModel::Lc, &LoopModel::Dc,
  };
  for (std::size_t i = 0; i < std::size(fields); ++i) EXPECT_EQ(got.*fields[i], want.*fields[i]) << "field " << i;
}

TEST(AddedLossTest, NoneOrNegligibleLeavesEveryQuantityAsTheScreensBitForBit) {
  const AddedLoss zero_extra;  // --extra-loss 0 alone
  const AddedLoss huge_q{true, R("1e30"), Real()};
  for (const Loop& loop : kLoops) {
    SCOPED_TRACE(loop.what);
    const LoopModel plain = Evaluated(loop, nullptr);
    ExpectSameModel(Evaluated(loop, &zero_extra), plain);
    ExpectSameModel(Evaluated(loop, &huge_q), plain);
    EXPECT_TRUE(plain.Rcap.IsZero());
    EXPECT_TRUE(plain.Rx.IsZero());
  }
}

TEST(AddedLossTest, OneMetreCircleOn40MetresAgainstAnIndependentEvaluation) {
  // Circle of 3.1416 m, 20 mm, 1 m up, 7.1 MHz, 100 W; the figures from the
  // model's formulas evaluated separately in double precision, with
  // Rcap = Z0 sin(theta) / Q added to the total resistance.
  struct Case {
    const char* what;
    AddedLoss added;
    double Rcap, Rt, n, Dc, I, V, Q, B, eff, Ldb, Sp;
  } cases[] = {
      {"capacitor Q 2000", {true, R("2000"), Real()}, 0.05393512758, 0.1039553295, 21.93116097, 0.2106872996,
       31.01534528, 4863.468170, 1076.386567, 6.596143260, 5.802742772, 12.36382390, 2.053791345},
      {"and 0.05 ohm of contacts", {true, R("2000"), R("0.05")}, 0.05393512758, 0.1539553295, 18.02136316,
       0.2279019024, 25.48605619, 3996.428926, 726.8090077, 9.768728682, 3.918188729, 14.06932525, 2.337097218},
  };
  const LoopModel plain = Evaluated(kLoops[0], nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LoopModel m = Evaluated(kLoops[0], &c.added);
    const struct {
      const char* name;
      Real got;
      double want;
    } rows[] = {
        {"Rcap", m.Rcap, c.Rcap}, {"Rt", m.Rt, c.Rt},     {"n", m.n, c.n},
        {"Dc", m.Dc, c.Dc},       {"I", m.I, c.I},        {"V", m.V, c.V},
        {"Q", m.Q, c.Q},          {"B", m.B, c.B},        {"eff", m.EfficiencyPercent(), c.eff},
        {"Ldb", m.Ldb, c.Ldb},    {"Sp", m.SPoints(), c.Sp},
    };
    for (const auto& row : rows) EXPECT_NEAR(row.got.ToDouble(), row.want, 1e-9 * row.want) << row.name;
    // Before the total resistance nothing changes.
    EXPECT_EQ(m.L, plain.L);
    EXPECT_EQ(m.Ct, plain.Ct);
    EXPECT_EQ(m.Rr, plain.Rr);
    EXPECT_EQ(m.Rc, plain.Rc);
    EXPECT_EQ(m.Rg, plain.Rg);
    EXPECT_EQ(m.Rx, c.added.extra);
    // As in coilcalc, a Q of 2000 costs this loop more than its conductor.
    EXPECT_GT(m.Rcap, m.Rc);
  }
  // What the results panel shows of them, beside the plain loop's figures.
  const LoopModel m = Evaluated(kLoops[0], &cases[0].added);
  EXPECT_EQ(RealToText(m.n, 1), "21.9");
  EXPECT_EQ(RealToText(m.Dc, 2), "0.21");
  EXPECT_EQ(RealToText(m.I, 1), "31.0");
  EXPECT_EQ(RealToText(m.V, 0), "4863");
  EXPECT_EQ(RealToText(m.Q, 0), "1076");
  EXPECT_EQ(RealToText(m.B, 1), "6.6");
  EXPECT_EQ(RealToText(m.EfficiencyPercent(), 2), "5.80");
  EXPECT_EQ(RealToText(m.Ldb, 1), "12.4");
  EXPECT_EQ(RealToText(m.SPoints(), 1), "2.1");
  EXPECT_EQ(RealToText(plain.Q, 0), "2237");
  EXPECT_EQ(RealToText(plain.EfficiencyPercent(), 2), "12.06");
}

TEST(AddedLossTest, EfficiencyNeverRisesAsTheCapacitorQFalls) {
  const char* qs[] = {"1e30", "1e6", "10000", "5000", "2000", "1000", "500", "100", "10", "1", "0.1"};
  for (const Loop& loop : kLoops) {
    SCOPED_TRACE(loop.what);
    Real last_eta = R("1e30"), last_q = R("1e30"), last_b;
    for (const char* q : qs) {
      const AddedLoss added{true, R(q), Real()};
      const LoopModel m = Evaluated(loop, &added);
      EXPECT_LE(m.eta, last_eta) << q;
      EXPECT_LE(m.Q, last_q) << q;
      EXPECT_GE(m.B, last_b) << q;
      last_eta = m.eta;
      last_q = m.Q;
      last_b = m.B;
    }
  }
}

TEST(LossBudgetTest, SharesAddUpToThePowerPutIn) {
  const AddedLoss addeds[] = {{}, {true, R("2000"), Real()}, {true, R("300"), R("0.02")}, {false, Real(), R("1.5")}};
  for (const Loop& loop : kLoops) {
    for (const AddedLoss& added : addeds) {
      SCOPED_TRACE(loop.what);
      const LoopModel m = Evaluated(loop, &added);
      const LossShares s = BudgetShares(m);
      const double sum = s.radiation.ToDouble() + s.conductor.ToDouble() + s.ground.ToDouble() +
                         s.capacitor.ToDouble() + s.extra.ToDouble();
      EXPECT_NEAR(sum, 100.0, 1e-9);
      // The radiation's share is the efficiency the panel shows.
      EXPECT_EQ(s.radiation, m.EfficiencyPercent());
      EXPECT_EQ(s.capacitor.IsZero(), !added.has_capacitor_q);
      EXPECT_EQ(s.extra.IsZero(), added.extra.IsZero());
    }
  }
}

TEST(MeasurementTest, TheModelsOwnBandwidthLeavesNothingUnexplained) {
  // The figure is f / Q0 with the unloaded Q0 = 2 pi F L / Rt: it lies where
  // the matched loop's SWR is (3 + sqrt 5) / 2 = 2.618, and the SWR-2 points
  // lie (s - 1) / sqrt s = 0.7071 times as far apart. 2.618 stands 1.4e-5
  // below that SWR, so the implied resistance is that much off.
  const AddedLoss addeds[] = {{}, {true, R("2000"), Real()}, {true, R("500"), R("0.03")}};
  struct Feed {
    double factor;
    const char* swr;
  } feeds[] = {{1, "2.618"}, {std::sqrt(0.5), "2"}, {2, "5.828427"}};
  for (const Loop& loop : kLoops) {
    for (const AddedLoss& added : addeds) {
      for (const Feed& feed : feeds) {
        SCOPED_TRACE(std::string(loop.what) + " at SWR " + feed.swr);
        const LoopModel m = Evaluated(loop, &added);
        const Real measured = Real::FromDouble(m.B.ToDouble() * feed.factor);
        const MeasuredLoss got = EvaluateMeasurement(m, {measured, R(feed.swr)});
        const double Rt = m.Rt.ToDouble();
        EXPECT_NEAR(got.unexplained.ToDouble(), 0, 2e-5 * Rt);
        EXPECT_NEAR(got.total.ToDouble(), Rt, 2e-5 * Rt);
        EXPECT_NEAR(got.loss.ToDouble(), Rt - m.Rr.ToDouble(), 2e-5 * Rt);
        EXPECT_NEAR(got.efficiency.ToDouble(), m.EfficiencyPercent().ToDouble(),
                    2e-5 * m.EfficiencyPercent().ToDouble());
      }
    }
  }
}

TEST(MeasurementTest, AMeasuredBandwidthImpliesItsResistance) {
  // The square of 3 m: 2 pi F L = 92.30702 ohm at 7.1 MHz. 5 kHz measured
  // at SWR 2 implies R = 92.30702 x 5 x 1.414214 / 7100 = 0.0919309 ohm,
  // of which the model counts 0.0419929 (0.0030942 radiated): 0.0499380 ohm
  // unexplained, and an efficiency of 3.3658 % instead of 7.37 %.
  const LoopModel m = Evaluated(kLoops[1], nullptr);
  const MeasuredLoss got = EvaluateMeasurement(m, {R("5"), R("2")});
  EXPECT_NEAR(got.total.ToDouble(), 0.0919309, 1e-7);
  EXPECT_NEAR(got.loss.ToDouble(), 0.0919309 - 0.0030942, 1e-7);
  EXPECT_NEAR(got.unexplained.ToDouble(), 0.0499380, 1e-7);
  EXPECT_NEAR(got.efficiency.ToDouble(), 3.3658, 1e-4);
}

}  // namespace
}  // namespace singleturn
