// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleturn/real_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <regex>
#include <string>

namespace singleturn {
namespace {

Real D(double v) { return Real::FromDouble(v); }

TEST(TextToRealTest, Numbers) {
  struct Case {
    const char* token;
    double value;  // exactly, as a double
  } cases[] = {
      {"7.", 7},
      {".5", 0.5},
      {".", 0},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"1E-40", 0},  // below the smallest real
      {"1E$A", 1e10},
      {"1e$a", 1e10},
      {"1E-$A", 0x1.b7cdfd9d7cp-34},  // the real nearest 1E-10
      {"5", 5},
      {"+5", 5},
      {"-3.25", -3.25},
      {"1.5E2", 150},
      {".E5", 0},
      {"1E0000000000000000003", 1000},
      {"7.1", 0x1.c666666666p+2},  // 71 / 10, one rounding: the nearest real
      {"1.7E38", 0x1.ff933c78cep+126},
      // The whole number is formed digit by digit in the real arithmetic;
      // here its roundings happen to land on the largest real.
      {"170141183460000000000000000000000000000", 0x1.fffffffffep+126},
  };
  for (const Case& c : cases) {
    const std::optional<Real> r = TextToReal(c.token);
    ASSERT_TRUE(r.has_value()) << c.token;
    EXPECT_EQ(r->ToDouble(), c.value) << c.token;
  }
}

TEST(TextToRealTest, NotNumbers) {
  const char* tokens[] = {
      "7,1", "7.1MHz", "+", "-", "1E", "1E+", "1E$", "1$A", "E5", "1.2.3", "", " 5", "5 ",
      "1E64",    // exponent out of -63..63
      "1E-64",   // likewise
      "1E$40",   // hexadecimal 64
      "1E99999999999999999999",
      "2E38",    // beyond the largest real
      "1E39",    // power of ten above 38
      "1000000000000000000000000000000000000000",  // the whole number is too large
      "--5", "+-5", "0x10", "1e3.5", "inf", "nan",
  };
  for (const char* token : tokens) {
    EXPECT_FALSE(TextToReal(token).has_value()) << "\"" << token << "\"";
  }
}

TEST(TextToRealTest, PowerOfTenLimits) {
  struct Case {
    const char* probe;
    const char* token;
    bool number;
    double value;
  } cases[] = {
      {"power 38 with a small value", "0E38", true, 0},
      {"power 39, even of 0", "0E39", false, 0},
      {"power 38 reached through a fraction digit", "0.1E39", true, 0x1.2ced32a16ap+126},
      {"power -74", "0.00000000001E-63", true, 0},
      {"power -75", "0.000000000001E-63", false, 0},
      {"power -74 still above the smallest real", "2940000000000000000000000.00000000000E-63", true,
       0x1.001c30ddcp-128},
      {"power -74 just below the smallest real", "2930000000000000000000000.00000000000E-63", true,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.probe);
    const std::optional<Real> r = TextToReal(c.token);
    ASSERT_EQ(r.has_value(), c.number);
    if (c.number) {
      EXPECT_EQ(r->ToDouble(), c.value);
    }
  }
}

TEST(TextToRealTest, ScalingRoundsOnceFromTheExactPower) {
  // A power of ten formed in the real and then applied would round twice.
  EXPECT_EQ(*TextToReal("1E-20"), 0.00000000000000000001_r);
  EXPECT_EQ(*TextToReal("0.1"), 0.1_r);
  EXPECT_EQ(*TextToReal("123.456"), 123.456_r);
  EXPECT_EQ(TextToReal("1.23456789E30")->ToDouble(), 0x1.f2a353f39ep+99);
}

TEST(TextToRealTest, TheSignAppliesLast) {
  EXPECT_EQ(*TextToReal("-0"), Real());
  EXPECT_FALSE(TextToReal("-0")->IsNegative());
  EXPECT_EQ(*TextToReal("-1E-50"), Real());
  EXPECT_EQ(*TextToReal("-.5"), D(-0.5));
  EXPECT_EQ(*TextToReal("-1.7E38"), -*TextToReal("1.7E38"));
}

TEST(TextToRealTest, AcceptsExactlyTheTokensOfTheGrammar) {
  // An independent statement of the syntax; the ranges of the exponent and
  // the power are checked apart.
  const std::regex grammar(R"([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]*)([Ee][+-]?([0-9]+|\$[0-9A-Fa-f]+))?)");
  const std::string alphabet = "0123456789..+-Ee$AaFf,x ";
  std::mt19937 random(5);
  for (int i = 0; i < 100000; ++i) {
    std::string token;
    const int length = static_cast<int>(random() % 9);
    for (int k = 0; k < length; ++k) token += alphabet[random() % alphabet.size()];
    const bool syntax = std::regex_match(token, grammar);
    const std::optional<Real> r = TextToReal(token);
    if (!syntax) {
      ASSERT_FALSE(r.has_value()) << token;
    } else if (token.find_first_of("Ee") == std::string::npos) {
      // At most 8 characters, no exponent: never out of range.
      ASSERT_TRUE(r.has_value()) << token;
      // Eight digits at most are exact in the real, so the one rounding is
      // that of the scaling: the result is the real nearest the decimal.
      const std::string unsigned_token = token[0] == '+' ? token.substr(1) : token;
      const bool has_digit = token.find_first_of("0123456789") != std::string::npos;
      ASSERT_EQ(*r, has_digit ? Real::FromDecimal(unsigned_token) : Real()) << token;
    }
  }
}

TEST(RealToTextTest, ExamplesWithTheirFields) {
  struct Case {
    const char* value;
    int width;
    int decimals;
    const char* text;
  } cases[] = {
      {"3.5", 9, 2, "     3.50"},
      {"-3.5", 9, 2, "    -3.50"},
      {"0.125", 9, 2, "     0.13"},  // halves go away from zero
      {"2.5", 11, 0, "          3"},
      {"-2.5", 11, 0, "         -3"},
      {"1234.5", 11, 0, "       1235"},
      {"0", 11, 1, "        0.0"},
      {"9.996", 9, 2, "    10.00"},  // carry out of the first digit
      {"-0.001", 9, 2, "    -0.00"},  // the sign stays on a zero
      {"0.0006", 11, 3, "      0.001"},
      {"12.3456", 6, 3, "12.346"},
      {"123.4567", 6, 3, "123.457"},                  // wider than its field
      {"123456789012345", 11, 0, "123456789010000"},  // zeros after the 11th digit
  };
  for (const Case& c : cases) {
    const Real value = *TextToReal(c.value);
    EXPECT_EQ(PadToWidth(RealToText(value, c.decimals), c.width), c.text) << c.value;
  }
}

TEST(RealToTextTest, DigitsAndDecimals) {
  struct Case {
    Real value;
    int decimals;
    const char* text;
  } cases[] = {
      {D(1) / D(3), 15, "0.33333333333"},  // decimals above 11 count as 11
      {D(2) / D(3), 11, "0.66666666667"},
      {D(0.375), 2, "0.38"},  // exact halves go away from zero
      {D(-0.375), 2, "-0.38"},
      {D(0.5), 0, "1"},
      {D(0.25), 0, "0"},
      {D(999.5), 0, "1000"},
      {0.0005_r, 3, "0.000"},     // 0.000499999999999722...: the first digit is rounded on
      {D(0x1p-10), 3, "0.001"},   // 0.0009765625: its carry makes the digit 1
      {0.00004_r, 3, "0.000"},    // no digit kept at all
      {-0.00004_r, 3, "-0.000"},
      {99.95_r, 1, "99.9"},       // 99.94999999995...
      {D(99.75), 1, "99.8"},
      {D(1e20), 2, "100000000000000000000.00"},  // 99999999999948619776 kept to 11 digits
      {0.0000000001_r * 0.0000000001_r, 4, "0.0000"},
      {Real::FromParts(false, 255, (uint64_t{1} << 39) - 1), 0,
       "170141183460000000000000000000000000000"},
      {Real::FromParts(false, 1, 0), 11, "0.00000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealToText(c.value, c.decimals), c.text) << c.value.ToDouble();
  }
}

TEST(RealToTextTest, NegativeDecimalsGiveExponentForm) {
  struct Case {
    Real value;
    int width;
    const char* text;
  } cases[] = {
      {D(3.5), 0, " 3.5E+00"},  // at least 2 significant digits
      {D(3.5), 8, " 3.5E+00"},
      {D(-1234.5), 10, "-1.235E+03"},
      {D(9.996), 8, " 1.0E+01"},  // the carry raises the exponent
      {Real(), 9, " 0.00E+00"},
      {0.000123_r, 9, " 1.23E-04"},
      {Real::FromParts(false, 1, 0), 17, " 2.9387358771E-39"},
      {Real::FromParts(true, 255, (uint64_t{1} << 39) - 1), 17, "-1.7014118346E+38"},
      {D(1) / D(3), 30, " 3.3333333333E-01"},  // at most 11 significant digits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RealToText(c.value, -1, c.width), c.text) << c.value.ToDouble();
    EXPECT_EQ(RealToText(c.value, -3, c.width), c.text) << "any negative decimals";
  }
  // Between 8 and 17 the digits fill the width exactly.
  EXPECT_EQ(RealToText(D(3.5), -1, 12), " 3.50000E+00");
}

TEST(RealToTextTest, AgreesWithTheExactDecimalExpansion) {
  // Where no more than 11 digits are kept, the text is the exact binary
  // value rounded half up at the given decimals. glibc prints the exact
  // expansion; only its ties go another way (to even).
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> exponent(-6, 9);
  for (int i = 0; i < 50000; ++i) {
    const int decimals = static_cast<int>(random() % 5);
    const Real value = D(std::pow(10.0, exponent(random)) * (random() % 2 ? 1 : -1));
    if (std::fabs(value.ToDouble()) * std::pow(10.0, decimals) >= 1e10) continue;
    char exact[200];
    std::snprintf(exact, sizeof exact, "%.80f", value.ToDouble());
    const std::string tail = std::string(exact).substr(std::string(exact).find('.') + 1 + decimals);
    if (tail.find_first_not_of('0', 1) == std::string::npos && tail[0] == '5') continue;  // a tie
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.*f", decimals, value.ToDouble());
    ASSERT_EQ(RealToText(value, decimals), expected) << exact;
  }
}

TEST(PadToWidthTest, BlanksBeforeButNeverCuts) {
  EXPECT_EQ(PadToWidth("", 3), "   ");
  EXPECT_EQ(PadToWidth("2.07", 11), "       2.07");
  EXPECT_EQ(PadToWidth("123.457", 6), "123.457");
  EXPECT_EQ(PadToWidth("1.9", 0), "1.9");
}

}  // namespace
}  // namespace singleturn
