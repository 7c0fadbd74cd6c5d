// SPDX-License-Identifier: GPL-3.0-or-later
// Decimal values: reading, exact sums and products, and the text a value is
// handed on as.
#include <gtest/gtest.h>

#include "cmdline/decimal.h"

namespace cmdline {
namespace {

TEST(DecimalTest, TextIsTheFewestDigitsInPlainOrExponentForm) {
  struct Case {
    const char* typed;
    const char* text;
  } cases[] = {
      {"7.10", "7.1"},                    // trailing zeros go
      {"-0.250", "-0.25"},
      {"0", "0"}, {"-0", "0"}, {"0.000", "0"},
      {".5", "0.5"}, {"+3", "3"},
      {"1500", "1500"}, {"1.5e3", "1500"}, {"15E-1", "1.5"},
      {"123456789012345", "123456789012345"},  // 15 digits stay plain
      {"1234567890123456", "1234567890123456E0"},
      {"1e15", "1E15"},                   // 16 digits plain: exponent form
      {"1e14", "100000000000000"},
      {"0.00000000000001", "0.00000000000001"},  // 15 digits with the leading 0
      {"1e-15", "1E-15"},
      {"-125e-20", "-125E-20"},
  };
  for (const Case& c : cases) {
    const std::optional<Decimal> d = ParseDecimal(c.typed);
    ASSERT_TRUE(d) << c.typed;
    EXPECT_EQ(DecimalText(*d), c.text) << c.typed;
  }
}

TEST(DecimalTest, RefusesWhatIsNotAPlainDecimal) {
  for (const char* text : {"", "-", ".", "1..2", "1.2.3", "1e", "1e+", "e5", "0x10", "1 ", " 1", "1,5",
                           "&H10", "1e1001", "1234567890123456789012345678901234567"}) {
    EXPECT_FALSE(ParseDecimal(text)) << text;
  }
  // 36 significant digits are kept; leading and trailing zeros do not count.
  EXPECT_TRUE(ParseDecimal("000123456789012345678901234567890123456.000"));
}

TEST(DecimalTest, SumsAndProductsAreExact) {
  auto d = [](const char* text) { return *ParseDecimal(text); };
  EXPECT_EQ(DecimalText(*Add(d("0.1"), d("0.2"))), "0.3");
  EXPECT_EQ(DecimalText(*Subtract(d("7.3"), d("7"))), "0.3");
  EXPECT_EQ(DecimalText(*Multiply(d("0.875"), d("25.4"))), "22.225");
  EXPECT_EQ(DecimalText(*Multiply(d("3.3"), d("0.3048"))), "1.00584");
  EXPECT_EQ(Compare(d("7.10"), d("7.1")), 0);
  EXPECT_EQ(Compare(d("-1"), d("0.5")), -1);
  EXPECT_EQ(Compare(d("1e100"), d("1e-100")), 1);
  EXPECT_FALSE(Multiply(d("123456789012345678901234567890"), d("1234567890")));  // 39 digits
}

}  // namespace
}  // namespace cmdline
