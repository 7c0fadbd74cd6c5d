// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/loop_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "multiturn/arith.h"

namespace multiturn {
namespace {

float Sigma(float material) { return SelectMaterial(material, 0); }

void ExpectResults(const LoopResults& got, const LoopResults& want) {
  EXPECT_EQ(got.L, want.L);
  EXPECT_EQ(got.C, want.C);
  EXPECT_EQ(got.Rr, want.Rr);
  EXPECT_EQ(got.Rl, want.Rl);
  EXPECT_EQ(got.XL, want.XL);
  EXPECT_EQ(got.Q, want.Q);
  EXPECT_EQ(got.eta, want.eta);
  EXPECT_EQ(got.E, want.E);
  EXPECT_EQ(got.I, want.I);
  EXPECT_EQ(got.V, want.V);
  EXPECT_EQ(got.B, want.B);
  EXPECT_EQ(got.K, want.K);
}

struct Example {
  const char* what;
  float material;
  LoopInputs in;  // F, d, N, Dcm, P
  LoopResults want;  // L, C, Rr, Rl, XL, Q, eta, E, I, V, B, K
};

// Each result is the single the model stored; the rounded and cut values are
// the singles nearest to their decimals, except where a later product is not
// rounded again.
const Example kExamples[] = {
    {"copper, one turn", 1, {7.1f, 20, 1, 100, 100},
     {2.51f, 194, 0.00603f, 0.0459f, 111.9f, 1077, 11.612f, 9.3f, 31.02f, 3472, 6.6f, 57}},
    {"aluminium, two turns: Rr of one turn 0.000399 rounds to 0.0004, then x4", 2,
     {3.6f, 22, 2, 100, 100},
     {8.03f, 237.1f, 0.0016f, 0.0755f, 181.6f, 1177, 2.075f, 16.8f, 25.46f, 4623, 3.1f, 57}},
    // 2.25 x 0.03953 is stored with all its digits: 0.0889425054, one unit
    // below the single nearest 0.08894251.
    {"aluminium, 1.5 turns enter the factors unchanged", 2, {14.2f, 20, 1.5f, 80, 50},
     {3.49f, 31, 0x1.6c4efap-4f, 0.0989f, 311.3f, 828, 47.35f, 3.2f, 11.53f, 3590, 17.1f, 45}},
    {"iron, four turns", 3, {1.8f, 10, 4, 150, 50},
     {62.94f, 114.8f, 0.00208f, 0.6575f, 711.8f, 539, 0.315f, 25, 6.15f, 4380, 3.3f, 85}},
    {"copper, four turns at 9.5 MHz, just inside 0.4 wavelength", 1, {9.5f, 100, 4, 100, 100},
     {19.64f, 8, 0.30928f, 0.0425f, 1172.3f, 1666, 87.919f, 0.5f, 11.92f, 13975, 5.7f, 57}},
    // Turns up to 1 give the one-turn figures; only the size test sees N.
    {"no turns at all", 1, {7.1f, 20, 0, 100, 100},
     {2.51f, 194, 0.00603f, 0.0459f, 111.9f, 1077, 11.612f, 9.3f, 31.02f, 3472, 6.6f, 57}},
    {"a negative number of turns", 1, {7.1f, 20, -3, 100, 100},
     {2.51f, 194, 0.00603f, 0.0459f, 111.9f, 1077, 11.612f, 9.3f, 31.02f, 3472, 6.6f, 57}},
};

TEST(LoopModelTest, ExamplesGiveEveryResultAsTheStoredSingle) {
  for (const Example& ex : kExamples) {
    SCOPED_TRACE(ex.what);
    const LoopOutcome out = EvaluateLoop(ex.in, Sigma(ex.material));
    ASSERT_FALSE(out.too_big);
    ExpectResults(out.results, ex.want);
  }
}

TEST(LoopModelTest, WorkingValuesOfTheCopperExample) {
  const LoopWorking w = EvaluateLoop({7.1f, 20, 1, 100, 100}, Sigma(1)).working;
  EXPECT_EQ(w.D, 1.0f);
  EXPECT_EQ(w.U, 3.1415927f);  // pi as a single, times 1
  EXPECT_EQ(w.A, 0.7853982f);
  EXPECT_EQ(w.lambda, 42.25352f);
  EXPECT_EQ(w.x, 400.0f);
  EXPECT_EQ(w.Cs, 6.3f);
}

TEST(LoopModelTest, TurnsAboveOneEnterOnlyWhenStrictlyAboveOne) {
  const LoopResults one = EvaluateLoop({7.1f, 20, 1, 100, 100}, Sigma(1)).results;
  const LoopResults above = EvaluateLoop({7.1f, 20, 0x1.000002p0f, 100, 100}, Sigma(1)).results;
  // The smallest step above 1 already brings in the 0.82 of the coupling.
  EXPECT_EQ(one.L, 2.51f);
  EXPECT_EQ(above.L, 2.06f);
}

TEST(LoopModelTest, MaterialTableAndSelectionByExactEquality) {
  ASSERT_EQ(Materials().size(), 3u);
  EXPECT_EQ(Materials()[0].name, "copper");
  EXPECT_EQ(Materials()[1].name, "aluminium");
  EXPECT_EQ(Materials()[2].name, "iron");
  // 10^7 x 5.61 and 10^7 x 3.48 land on these singles.
  EXPECT_EQ(SelectMaterial(1, 0), 56100000.0f);
  EXPECT_EQ(SelectMaterial(2, 0), 34800000.0f);
  EXPECT_EQ(SelectMaterial(3, 0), 10000000.0f);
  // Numbers that are none of the three leave sigma as it was.
  EXPECT_EQ(SelectMaterial(1.5f, 0), 0.0f);
  EXPECT_EQ(SelectMaterial(0x1.000002p0f, 0), 0.0f);
  EXPECT_EQ(SelectMaterial(2.5f, 123.0f), 123.0f);
}

// The capacitance before its last rounding, as the size test sees it.
long double UnroundedC(const LoopWorking& w) {
  return static_cast<long double>(w.C_total) - static_cast<long double>(w.Cs);
}

TEST(LoopModelTest, SizeTest) {
  // 7.1 MHz, 20 mm copper, one turn: only the main-loop diameter varies.
  {
    SCOPED_TRACE("500 cm: C is -2.8 after 31.4 pF of allowance; the length is below 0.4 wavelength");
    const LoopOutcome out = EvaluateLoop({7.1f, 20, 1, 500, 100}, Sigma(1));
    EXPECT_TRUE(out.too_big);
    EXPECT_EQ(out.results.C, -2.8f);
    EXPECT_EQ(out.working.Cs, 31.4f);
    EXPECT_LT(out.working.U, 0.4f * out.working.lambda);
    EXPECT_EQ(out.results.Q, 0.0f);  // steps after the size test never ran
  }
  {
    SCOPED_TRACE("C between -0.05 and 0 before rounding becomes 0 and passes");
    const LoopOutcome out = EvaluateLoop({7.1f, 20, 1, 478.5f, 100}, Sigma(1));
    ASSERT_GT(UnroundedC(out.working), -0.05L);
    ASSERT_LT(UnroundedC(out.working), 0.0L);
    EXPECT_FALSE(out.too_big);
    EXPECT_EQ(out.results.C, 0.0f);
    EXPECT_FALSE(std::signbit(out.results.C));
  }
  {
    SCOPED_TRACE("C of -0.06 becomes -0.1 and is too big");
    const LoopOutcome out = EvaluateLoop({7.1f, 20, 1, 479, 100}, Sigma(1));
    ASSERT_LT(UnroundedC(out.working), -0.05L);
    EXPECT_TRUE(out.too_big);
    EXPECT_EQ(out.results.C, -0.1f);
  }
  {
    SCOPED_TRACE("10 MHz, 4 turns: C is 6.6 but 12.566 m of conductor exceed 0.4 wavelength");
    const LoopOutcome out = EvaluateLoop({10, 100, 4, 100, 100}, Sigma(1));
    EXPECT_TRUE(out.too_big);
    EXPECT_EQ(out.results.C, 6.6f);
  }
}

TEST(LoopModelTest, ConductorLengthExactlyAtTheLimitIsNotTooBig) {
  // 9.375 MHz gives a wavelength of exactly 32 m, so the limit 32 x 0.8 / 2
  // is 16 x 0.8f; this diameter makes U exactly 4 x 0.8f, and four turns
  // reach the limit exactly. The next single up overshoots it.
  const float at_limit = 0x1.976fcap+6f;  // 101.859169 cm
  const LoopOutcome out = EvaluateLoop({9.375f, 100, 4, at_limit, 100}, Sigma(1));
  ASSERT_EQ(out.working.lambda, 32.0f);
  ASSERT_EQ(out.working.U, 4 * 0.8f);
  EXPECT_FALSE(out.too_big);
  EXPECT_EQ(out.results.C, 7.9f);

  const LoopOutcome beyond =
      EvaluateLoop({9.375f, 100, 4, std::nextafter(at_limit, 1000.0f), 100}, Sigma(1));
  ASSERT_GT(beyond.working.U, 4 * 0.8f);
  EXPECT_TRUE(beyond.too_big);
  EXPECT_EQ(beyond.results.C, 7.9f);
}

struct DigitCase {
  const char* what;
  float material;
  LoopInputs in;  // F, d, N, Dcm, P
  float LoopResults::*result;
  float want;
};

// Loops whose printed figure sits so close to a rounding or cut boundary
// that the constant's single-precision value decides it.
const DigitCase kDigits[] = {
    {"4.3434, not 10 / ln 10 = 4.3429: E 27.1, not 27", 1, {1.8f, 10, 1, 155, 100},
     &LoopResults::E, 27.1f},
    {"pi as a single: XL 1250.8, not 1250.7", 1, {10.1f, 25, 3, 110, 100}, &LoopResults::XL,
     1250.8f},
    {"1.3 as a single: Rl 1.031, not 1.0311", 3, {7.2f, 4.4f, 3, 69, 100}, &LoopResults::Rl,
     1.031f},
    {"0.82 as a single: L 39.85, not 39.86", 1, {5.01f, 14, 2, 346, 100}, &LoopResults::L,
     39.85f},
};

TEST(LoopModelTest, SingleConstantsDecideTheLastDigit) {
  for (const DigitCase& c : kDigits) {
    SCOPED_TRACE(c.what);
    const LoopOutcome out = EvaluateLoop(c.in, Sigma(c.material));
    ASSERT_FALSE(out.too_big);
    EXPECT_EQ(out.results.*c.result, c.want);
  }
}

TEST(LoopModelTest, SizeTestComparesInExtended) {
  // At 9.4 MHz the limit lambda x 0.8 / 2 rounds up as a single, to exactly
  // U x 4 of this loop; unrounded, the four turns are longer than the limit
  // by less than half a unit of a single.
  const LoopOutcome out = EvaluateLoop({9.4f, 100, 4, 0x1.965a6p+6f, 100}, Sigma(1));
  const long double limit = static_cast<long double>(out.working.lambda) * 0.8f / 2;
  ASSERT_EQ(4 * out.working.U, static_cast<float>(limit));
  ASSERT_GT(4 * static_cast<long double>(out.working.U), limit);
  EXPECT_TRUE(out.too_big);
  EXPECT_EQ(out.results.C, 7.9f);
}

struct FaultCase {
  const char* what;
  float material;
  LoopInputs in;  // F, d, N, Dcm, P
  Fault fault;
  int step;
};

const FaultCase kFaults[] = {
    {"conductor diameter 0", 1, {7.1f, 0, 1, 100, 100}, Fault::kDivisionByZero, 5},
    {"main-loop diameter 0: ln 0", 1, {7.1f, 20, 1, 0, 100}, Fault::kIllegalFunctionCall, 5},
    {"diameters of opposite signs: ln of a negative", 1, {7.1f, -20, 1, 100, 100},
     Fault::kIllegalFunctionCall, 5},
    {"no material selected (1.5): sigma 0", 1.5f, {7.1f, 20, 1, 100, 100},
     Fault::kDivisionByZero, 13},
    {"negative frequency: root of a negative", 1, {-7.1f, 20, 1, 100, 100},
     Fault::kIllegalFunctionCall, 13},
    {"XL of 0.0158 cuts to 0", 1, {0.001f, 20, 1, 100, 100}, Fault::kDivisionByZero, 17},
    {"both resistances 0: zero divided by zero", 1, {0.001f, 10000, 1, 3000, 100},
     Fault::kOverflow, 21},
    {"radiation resistance rounds to 0: efficiency 0", 1, {1.8f, 10, 1, 30, 100},
     Fault::kDivisionByZero, 22},
    {"negative power with Q of at least 1", 1, {7.1f, 20, 1, 100, -100},
     Fault::kIllegalFunctionCall, 24},
    {"Q below 1 cuts to 0", 3, {1, 0.01f, 1, 1000, 100}, Fault::kDivisionByZero, 26},
    {"area beyond the single range", 1, {7.1f, 20, 1, 1e30f, 100}, Fault::kOverflow, 3},
    {"8 D / d beyond the single range", 1, {7.1f, 1e-37f, 1, 100, 100}, Fault::kOverflow, 5},
};

TEST(LoopModelTest, EachFaultStopsAtItsStep) {
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.what);
    std::optional<ArithmeticFault> met;
    try {
      EvaluateLoop(c.in, Sigma(c.material));
    } catch (const ArithmeticFault& f) {
      met = f;
    }
    ASSERT_TRUE(met.has_value());
    EXPECT_EQ(FaultMessage(met->fault), FaultMessage(c.fault));
    EXPECT_EQ(met->fault, c.fault);
    EXPECT_EQ(met->site, c.step);
  }
}

TEST(LoopModelTest, FaultMessagesOfTheModelsFaults) {
  EXPECT_EQ(FaultMessage(Fault::kDivisionByZero), "Division by zero");
  EXPECT_EQ(FaultMessage(Fault::kOverflow), "Overflow");
  EXPECT_EQ(FaultMessage(Fault::kIllegalFunctionCall), "Illegal function call");
}

TEST(LoopModelTest, NegativePowerIsHarmlessWhenQIsZero) {
  // With Q = 0 the root of step 24 sees -0, no fault; the division by Q at
  // step 26 is what stops.
  try {
    EvaluateLoop({1, 0.01f, 1, 1000, -100}, Sigma(3));
    FAIL() << "no fault";
  } catch (const ArithmeticFault& f) {
    EXPECT_EQ(f.fault, Fault::kDivisionByZero);
    EXPECT_EQ(f.site, 26);
  }
}

}  // namespace
}  // namespace multiturn
