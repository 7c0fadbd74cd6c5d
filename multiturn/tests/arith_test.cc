// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/arith.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace multiturn {
namespace {

// The fault an operation raises, if any; the site must come back unchanged.
std::optional<Fault> FaultOf(const std::function<void()>& op, int site) {
  try {
    op();
  } catch (const ArithmeticFault& f) {
    EXPECT_EQ(f.site, site);
    return f.fault;
  }
  return std::nullopt;
}

TEST(ArithTest, MessagesOfEveryFault) {
  EXPECT_EQ(FaultMessage(Fault::kDivisionByZero), "Division by zero");
  EXPECT_EQ(FaultMessage(Fault::kOverflow), "Overflow");
  EXPECT_EQ(FaultMessage(Fault::kIllegalFunctionCall), "Illegal function call");
  EXPECT_EQ(FaultMessage(Fault::kTypeMismatch), "Type mismatch");
  EXPECT_EQ(FaultMessage(Fault::kInputPastEndOfFile), "Input past end of file");
}

TEST(ArithTest, DivisionFaultsOnlyForAZeroDivisor) {
  EXPECT_EQ(FaultOf([] { Divide(1, 0, 7); }, 7), Fault::kDivisionByZero);
  EXPECT_EQ(FaultOf([] { Divide(-1, -0.0L, 7); }, 7), Fault::kDivisionByZero);
  EXPECT_EQ(FaultOf([] { Divide(0, 0, 8); }, 8), Fault::kOverflow);  // invalid
  EXPECT_EQ(Divide(0, 5, 1), 0);
  EXPECT_EQ(Divide(1, 3, 1), 1.0L / 3);
  // A quotient far below the single range is no fault in extended.
  EXPECT_EQ(FaultOf([] { Divide(FLT_TRUE_MIN, FLT_MAX, 1); }, 1), std::nullopt);
}

TEST(ArithTest, FunctionsRefuseTheirInvalidArguments) {
  EXPECT_EQ(FaultOf([] { SquareRoot(-1, 3); }, 3), Fault::kIllegalFunctionCall);
  EXPECT_EQ(FaultOf([] { SquareRoot(-FLT_TRUE_MIN, 3); }, 3), Fault::kIllegalFunctionCall);
  EXPECT_EQ(FaultOf([] { NaturalLog(0, 4); }, 4), Fault::kIllegalFunctionCall);
  EXPECT_EQ(FaultOf([] { NaturalLog(-0.0L, 4); }, 4), Fault::kIllegalFunctionCall);
  EXPECT_EQ(FaultOf([] { NaturalLog(-2, 4); }, 4), Fault::kIllegalFunctionCall);
  // The root of -0 is -0, as the hardware has it.
  const Extended root = SquareRoot(-0.0L, 3);
  EXPECT_EQ(root, 0);
  EXPECT_TRUE(std::signbit(root));
  EXPECT_EQ(SquareRoot(6.25L, 3), 2.5L);
  EXPECT_EQ(NaturalLog(1, 4), 0);
}

TEST(ArithTest, StoringToSingleRoundsToNearestEvenAndOverflowsPastTheRange) {
  struct Case {
    Extended x;
    std::optional<float> stored;  // nullopt: Overflow
  };
  const Case cases[] = {
      {0x1.fffffep127L, FLT_MAX},
      {0x1.fffffefffffffffep127L, FLT_MAX},     // just below the halfway point
      {0x1.ffffffp127L, std::nullopt},          // halfway: even is the next power of two
      {-0x1.ffffffp127L, std::nullopt},
      {1e39L, std::nullopt},
      {std::numeric_limits<Extended>::infinity(), std::nullopt},
      {std::numeric_limits<Extended>::quiet_NaN(), std::nullopt},
      {1 + 0x1p-24L, 1.0f},                     // tie to even, down
      {1 + 0x3p-24L, 1 + 0x1p-22f},             // tie to even, up
      {1 + 0x1p-24L + 0x1p-60L, 1 + 0x1p-23f},  // just past the tie
      {0x1p-149L, 0x1p-149f},                   // denormals are stored
      {0x1p-151L, 0.0f},                        // below them: zero, no fault
      {1e-50L, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.x));
    float got = 0;
    const std::optional<Fault> fault = FaultOf([&] { got = StoreSingle(c.x, 12); }, 12);
    if (c.stored) {
      EXPECT_EQ(fault, std::nullopt);
      EXPECT_EQ(got, *c.stored);
    } else {
      EXPECT_EQ(fault, Fault::kOverflow);
    }
  }
}

TEST(ArithTest, RoundedGoesHalfUpAndCutGoesDown) {
  struct Case {
    Extended x;
    int decimals;
    Extended rounded, cut;
  };
  const Case cases[] = {
      {3471.5L, 0, 3472, 3471},
      {3471.55L, 0, 3472, 3471},
      {2.5L, 0, 3, 2},
      {-2.5L, 0, -2, -3},  // halves go towards plus infinity; cut goes down
      {-0.04L, 1, 0, -1 / 10.0L},
      {-0.06L, 1, -1 / 10.0L, -1 / 10.0L},
      {111.97L, 1, 1120 / 10.0L, 1119 / 10.0L},
      {1077.41L, 0, 1077, 1077},
      {0.000399L, 4, 4 / 10000.0L, 3 / 10000.0L},
      {0.0000049L, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.x));
    EXPECT_EQ(RoundedTo(c.x, c.decimals), c.rounded);
    EXPECT_EQ(CutTo(c.x, c.decimals), c.cut);
  }
  // A rounded 0 is never -0.
  EXPECT_FALSE(std::signbit(RoundedTo(-0.04L, 1)));
}

}  // namespace
}  // namespace multiturn
