// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleturn/real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

namespace singleturn {
namespace {

using Wide = Real::Wide;
using SignedWide = __int128;

constexpr uint64_t kMask39 = (uint64_t{1} << 39) - 1;
const Real kSmallest = Real::FromParts(false, 1, 0);         // 2^-128
const Real kLargest = Real::FromParts(false, 255, kMask39);  // (2 - 2^-39) * 2^126

Real D(double v) { return Real::FromDouble(v); }

int FaultOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RealFault& fault) {
    EXPECT_EQ(fault.site, 0);
    return fault.number;
  }
  return 0;
}

TEST(RealTest, PartsOfKnownValues) {
  struct Case {
    Real value;
    bool negative;
    int exponent_byte;
    uint64_t fraction;
    double as_double;
  } cases[] = {
      {Real(), false, 0, 0, 0.0},
      {Real(int16_t{1}), false, 129, 0, 1.0},
      {Real(int16_t{-3}), true, 130, uint64_t{1} << 38, -3.0},
      {Real(int16_t{32767}), false, 143, (uint64_t{32767} << 25) & kMask39, 32767.0},
      {Real(int16_t{-32768}), true, 144, 0, -32768.0},
      {Real(int16_t{1000}), false, 138, (uint64_t{1000} << 30) & kMask39, 1000.0},
      {kSmallest, false, 1, 0, 0x1p-128},
      {kLargest, false, 255, kMask39, 0x1.fffffffffep126},
      {D(0.5), false, 128, 0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.as_double);
    EXPECT_EQ(c.value.IsNegative(), c.negative);
    EXPECT_EQ(c.value.ExponentByte(), c.exponent_byte);
    EXPECT_EQ(c.value.Fraction(), c.fraction);
    EXPECT_EQ(c.value.ToDouble(), c.as_double);
  }
}

TEST(RealTest, EverySixteenBitIntegerConvertsExactly) {
  for (int i = -32768; i <= 32767; ++i) {
    ASSERT_EQ(Real(static_cast<int16_t>(i)).ToDouble(), static_cast<double>(i)) << i;
  }
}

TEST(RealTest, OperationsRoundHalfwayCasesToEven) {
  // Between 2^39 and 2^40 a unit in the last place is 1; between 2^40 and
  // 2^41 it is 2.
  struct Case {
    const char* probe;
    Real result;
    double expected;
  } cases[] = {
      {"sum at a half, even below", D(0x1p39) + D(0.5), 0x1p39},
      {"sum at a half, even above", D(0x1p39 + 1) + D(0.5), 0x1p39 + 2},
      {"sum just above a half", D(0x1p39) + D(0.5 + 0x1p-30), 0x1p39 + 1},
      {"sum just below a half", D(0x1p39 + 1) + D(0.5 - 0x1p-30), 0x1p39 + 1},
      {"difference at a half carries to 2^40", D(0x1p40) - D(0.5), 0x1p40},
      {"difference below a half stays", D(0x1p40) - D(0.75), 0x1p40 - 1},
      {"negative sum rounds by magnitude", D(-0x1p39 - 1) - D(0.5), -0x1p39 - 2},
      {"product at a half, even below", D(0x1p20 + 1) * D(0x1p20 + 1), 0x1p40 + 0x1p21},
      {"product at a half, even above", D(0x1p20 + 3) * D(0x1p20 + 3), 0x1p40 + 6 * 0x1p20 + 8},
      {"1 - 2^-42 rounds up to 1", D(1 - 0x1p-21) * D(1 + 0x1p-21), 1.0},
      {"far smaller addend only nudges", D(1) + D(0x1p-80), 1.0},
      {"far smaller subtrahend only nudges", D(1) - D(0x1p-80), 1.0},
      {"sum carries out of 40 bits", D(0x1.fffffffffep0) + D(0x1p-39), 2.0},
      {"exact cancellation is zero", D(12.5) - D(12.5), 0.0},
      {"one seventh rounds down", D(1) / D(7), 0x1.2492492492p-3},
      {"two thirds rounds up", D(2) / D(3), 0x1.5555555556p-1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.ToDouble(), c.expected) << c.probe;
  }
}

TEST(RealTest, ResultsAtTheRangeLimits) {
  struct Case {
    const char* probe;
    std::function<Real()> operation;
    double expected;  // ignored when a fault is expected
    int fault;
  } cases[] = {
      {"half the smallest underflows to 0", [] { return kSmallest / D(2); }, 0.0, 0},
      {"smallest * 0.5 underflows to 0", [] { return kSmallest * D(0.5); }, 0.0, 0},
      {"40 bits just below the smallest are 0", [] { return kSmallest * D(1 - 0x1p-40); }, 0.0, 0},
      {"rounding up to the smallest keeps it",
       [] { return (kSmallest * D(1 + 0x1p-21)) * D(1 - 0x1p-21); }, 0x1p-128, 0},
      {"smallest minus itself", [] { return kSmallest - kSmallest; }, 0.0, 0},
      {"negative underflow is plain 0", [] { return -kSmallest / D(4); }, 0.0, 0},
      {"largest plus under half an ulp stays", [] { return kLargest + D(0x1p85); },
       0x1.fffffffffep126, 0},
      {"largest plus half an ulp overflows", [] { return kLargest + D(0x1p86); }, 0, 205},
      {"largest doubled overflows", [] { return kLargest * D(2); }, 0, 205},
      {"rounding up to 2^127 overflows",
       [] { return (D(0x1p126) * D(1 + 0x1p-21)) * D(2 - 0x1p-20); }, 0, 205},
      {"2^127 from a double overflows", [] { return D(0x1p127); }, 0, 205},
      {"largest over one half overflows", [] { return kLargest / D(0.5); }, 0, 205},
      {"negative overflow", [] { return -kLargest - kLargest; }, 0, 205},
      {"smallest * 2^252 is 2^124", [] { return kSmallest * D(0x1p126) * D(0x1p126); }, 0x1p124,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe);
    if (c.fault != 0) {
      EXPECT_EQ(FaultOf([&] { c.operation(); }), c.fault);
    } else {
      const Real r = c.operation();
      EXPECT_EQ(r.ToDouble(), c.expected);
      if (r.ToDouble() == 0) {
        EXPECT_EQ(r, Real());  // one form of zero only
      }
    }
  }
}

TEST(RealTest, FaultNumbers) {
  // The largest real below 128 ln 2 and the smallest above it.
  const Real below = D(0x1.62e42fefa2p+6);
  const Real above = D(0x1.62e42fefa4p+6);
  struct Case {
    const char* probe;
    std::function<void()> operation;
    int fault;
  } cases[] = {
      {"1 / 0", [] { (void)(D(1) / Real()); }, 200},
      {"0 / 0", [] { (void)(Real() / Real()); }, 200},
      {"-5 / 0", [] { (void)(D(-5) / Real()); }, 200},
      {"sqrt(-1)", [] { (void)Sqrt(D(-1)); }, 207},
      {"sqrt(-smallest)", [] { (void)Sqrt(-kSmallest); }, 207},
      {"ln 0", [] { (void)Ln(Real()); }, 207},
      {"ln -1", [] { (void)Ln(D(-1)); }, 207},
      {"exp just above 128 ln 2", [&] { (void)Exp(above); }, 205},
      {"exp just below -128 ln 2", [&] { (void)Exp(-above); }, 205},
      {"exp 1000", [] { (void)Exp(D(1000)); }, 205},
      {"exp just below 128 ln 2 overflows the largest real", [&] { (void)Exp(below); }, 205},
      {"exp 88.03 overflows the largest real", [] { (void)Exp(D(88.03)); }, 205},
      {"exp 88.02 is no fault", [] { (void)Exp(D(88.02)); }, 0},
      {"exp just above -128 ln 2 is no fault", [&] { (void)Exp(-below); }, 0},
      {"sqrt 0 is no fault", [] { (void)Sqrt(Real()); }, 0},
      {"sin and cos have none", [] { (void)Sin(kLargest); (void)Cos(-kLargest); }, 0},
      {"comparisons have none", [] { (void)(kLargest < -kLargest); }, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FaultOf(c.operation), c.fault) << c.probe;
  }
  // At the edges the exponential lands next to the range limits.
  EXPECT_GE(Exp(-below), kSmallest);
  EXPECT_LT(Exp(-below), D(0x1.000001p-128));
}

TEST(RealTest, ComparisonsOrderAllSignsAndMagnitudes) {
  // Sorted ascending.
  const Real ordered[] = {-kLargest, D(-2), D(-1.5), D(-1), -kSmallest, Real(),
                          kSmallest, D(1), D(1 + 0x1p-39), D(2), kLargest};
  constexpr int n = sizeof(ordered) / sizeof(ordered[0]);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      SCOPED_TRACE(testing::Message() << i << " vs " << j);
      EXPECT_EQ(ordered[i] < ordered[j], i < j);
      EXPECT_EQ(ordered[i] <= ordered[j], i <= j);
      EXPECT_EQ(ordered[i] == ordered[j], i == j);
      EXPECT_EQ(ordered[i] != ordered[j], i != j);
      EXPECT_EQ(ordered[i] > ordered[j], i > j);
      EXPECT_EQ(ordered[i] >= ordered[j], i >= j);
    }
  }
  EXPECT_EQ(-Real(), Real());
}

TEST(RealTest, DecimalConstantsAreTheNearestReal) {
  // The reals nearest the decimals, worked out separately with exact
  // rational arithmetic.
  EXPECT_EQ((0.1_r).ToDouble(), 0x1.999999999ap-4);
  EXPECT_EQ((2.853_r).ToDouble(), 0x1.6d2f1a9fbep+1);
  EXPECT_EQ((300_r).ToDouble(), 300.0);
  EXPECT_EQ((0.5_r).ToDouble(), 0.5);
  // The digits of this constant do not fit in 40 bits; still one rounding.
  EXPECT_EQ((159154.943091895_r).ToDouble(), 0x1.36d978b73cp+17);
  // A decimal where the route through the nearest double lands on a
  // different real: the double is just on the other side of a midpoint.
  EXPECT_EQ(Real::FromDecimal("1.000000000000909495").ToDouble(),
            1 + 0x1p-39);
  EXPECT_EQ(Real::FromDouble(1.000000000000909495).ToDouble(), 1.0);
  EXPECT_THROW(Real::FromDecimal("1e5"), std::invalid_argument);
  EXPECT_THROW(Real::FromDecimal("."), std::invalid_argument);
}

// Whether `r` is the real nearest `exact` = num / den * 2^e (num, den
// positive, den 1 unless dividing), ties to even: the exact value lies within
// half a unit of r's last place, a quarter below a power of two, since the
// next real below is then closer.
::testing::AssertionResult IsNearest(Real r, Wide num, Wide den, int e) {
  if (r.IsZero()) return ::testing::AssertionFailure() << "zero";
  const int lr = r.LsbExponent();
  const int t = std::min(e, lr - 2);
  const SignedWide exact = static_cast<SignedWide>(num << (e - t));
  const SignedWide value = static_cast<SignedWide>(Wide{r.Significand()} * den << (lr - t));
  const SignedWide half = static_cast<SignedWide>(den << (lr - 1 - t));
  const SignedWide below = r.Significand() == (uint64_t{1} << 39) ? half / 2 : half;
  const SignedWide diff = exact - value;
  const bool even = (r.Significand() & 1) == 0;
  if (diff < half && diff > -below) return ::testing::AssertionSuccess();
  if ((diff == half || diff == -below) && even) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not the nearest real";
}

TEST(RealTest, RandomOperandsAgreeWithTheExactResult) {
  std::mt19937_64 random(20240611);
  const auto random_real = [&](int low_byte, int high_byte) {
    std::uniform_int_distribution<int> byte(low_byte, high_byte);
    return Real::FromParts(false, static_cast<uint8_t>(byte(random)), random() & kMask39);
  };
  for (int i = 0; i < 200000; ++i) {
    const Real a = random_real(100, 160);
    const Real b = random_real(100, 160);
    const Wide ma = a.Significand(), mb = b.Significand();
    const int la = a.LsbExponent(), lb = b.LsbExponent();
    SCOPED_TRACE(testing::Message() << std::hexfloat << a.ToDouble() << " " << b.ToDouble());

    ASSERT_TRUE(IsNearest(a * b, ma * mb, 1, la + lb));
    ASSERT_TRUE(IsNearest(a / b, ma, mb, la - lb));
    const Real& big = a > b ? a : b;
    const Real& small = a > b ? b : a;
    const int gap = big.LsbExponent() - small.LsbExponent();
    if (gap <= 60) {
      const Wide aligned = Wide{big.Significand()} << gap;
      ASSERT_TRUE(IsNearest(big + small, aligned + small.Significand(), 1, small.LsbExponent()));
      ASSERT_TRUE(IsNearest(-small - -big, aligned - small.Significand(), 1, small.LsbExponent()));
    } else {
      ASSERT_EQ(big + small, big);
      ASSERT_EQ(big - small, big);
    }
    // sqrt(a) = s * 2^l is the nearest root when (s - 1/2)^2 * 2^2l < a <
    // (s + 1/2)^2 * 2^2l, with a quarter instead of the half below a power
    // of two; ties cannot occur.
    const Real root = Sqrt(a);
    const int shift = la - 2 * root.LsbExponent();  // 37 to 40
    const Wide s = root.Significand();
    const Wide lower = s == (Wide{1} << 39) ? (4 * s - 1) * (4 * s - 1) : 4 * (2 * s - 1) * (2 * s - 1);
    const Wide upper = 4 * (2 * s + 1) * (2 * s + 1);
    const Wide scaled = (ma << shift) * 16;
    ASSERT_LT(lower, scaled);
    ASSERT_LT(scaled, upper);
  }
}

TEST(RealTest, SquareRootsOfSquaresAreExact) {
  for (int k : {1, 2, 3, 7, 1000, 32767, 1048575}) {
    const double kk = static_cast<double>(k) * k;
    EXPECT_EQ(Sqrt(D(kk)).ToDouble(), k);
    EXPECT_EQ(Sqrt(D(kk / 1024)).ToDouble(), k / 32.0);
  }
  EXPECT_EQ(Sqrt(kSmallest).ToDouble(), 0x1p-64);
  EXPECT_EQ(Sqrt(D(2)).ToDouble(), 0x1.6a09e667f4p0);
  std::mt19937_64 random(7);
  for (int i = 0; i < 10000; ++i) {
    const Real x = Real::FromParts(false, static_cast<uint8_t>(70 + random() % 119), random() & kMask39);
    ASSERT_EQ(Sqrt(x * x), x);
  }
}

TEST(RealTest, ElementaryFunctionsAreWithinOneUnit) {
  EXPECT_EQ(Ln(D(1)), Real());
  EXPECT_EQ(Exp(Real()), D(1));
  EXPECT_EQ(Sin(Real()), Real());
  EXPECT_EQ(Cos(Real()), D(1));
  struct Function {
    const char* name;
    Real (*real)(Real);
    double (*reference)(double);
    double low, high;
  } functions[] = {
      {"ln", Ln, [](double x) { return std::log(x); }, 1e-30, 1e30},
      {"exp", Exp, [](double x) { return std::exp(x); }, -88, 88},
      {"sin", Sin, [](double x) { return std::sin(x); }, -7, 7},
      {"cos", Cos, [](double x) { return std::cos(x); }, -7, 7},
  };
  std::mt19937_64 random(99);
  for (const Function& f : functions) {
    std::uniform_real_distribution<double> pick(f.low, f.high);
    for (int i = 0; i < 20000; ++i) {
      const Real x = D(pick(random));
      const double reference = f.reference(x.ToDouble());
      const Real r = f.real(x);
      if (r.IsZero()) continue;
      const double ulp = std::ldexp(1.0, r.LsbExponent());
      ASSERT_LT(std::fabs(r.ToDouble() - reference), ulp) << f.name << " " << x.ToDouble();
    }
  }
}

}  // namespace
}  // namespace singleturn
