// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/format_free.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace multiturn {
namespace {

struct Case {
  float value;
  const char* text;  // without the blank that the line output adds
};

const Case kCases[] = {
    {0.0f, " 0"},
    {-0.0f, " 0"},  // zero of either sign
    {0.5f, " .5"},
    {-0.5f, "-.5"},
    {12.34f, " 12.34"},
    {-3.2f, "-3.2"},
    {0.00603f, " .00603"},
    {1234567.0f, " 1234567"},
    {1234567.5f, " 1234568"},       // an exact half goes up
    {12345678.0f, " 1.234568E+07"},  // more than 7 digits before the point
    {10000000.0f, " 1E+07"},
    {0.1f, " .1"},
    {2.0f / 3.0f, " .6666667"},
    {0.0000001f, " .0000001"},
    {0.00000001f, " 1E-08"},  // last digit's place below 10^-7
    {0.0000085f, " .0000085"},
    {0.0000012345f, " 1.2345E-06"},
    {0.08894251f, " 8.894251E-02"},
    {0.0889425f, " .0889425"},
    {3.4028235E+38f, " 3.402823E+38"},
    // More rows that probe the rules.
    {100.0f, " 100"},              // zeros up to the point, no point
    {9999999.0f, " 9999999"},
    {0.01f, " .01"},               // 0.0099999998 carries through all seven nines
    {-1e-8f, "-1E-08"},
    {0.00000015f, " 1.5E-07"},     // last digit at 10^-8, though it would fit in 9 places
    {3472.0f, " 3472"},
    {-2.8f, "-2.8"},
    {0x1p-149f, " 1.401298E-45"},  // the smallest denormal
    {FLT_MIN, " 1.175494E-38"},
    {1e38f, " 1E+38"},
    {8.0f, " 8"},
};

TEST(FormatFreeTest, ExamplesAndRules) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatFree(c.value), c.text);
  }
}

// A slow reference built on the C library's exact decimal expansion: the
// digits are rounded as strings, with no binary arithmetic of our own.
std::string ReferenceFreeFormat(float value) {
  if (value == 0) return " 0";
  char buf[200];
  std::snprintf(buf, sizeof buf, "%.130e", static_cast<double>(std::fabs(value)));
  std::string digits;
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  int exp10 = std::atoi(p + 1);  // of the first digit
  // Rounds the digit string to n digits, halves up; returns whether it carried out.
  auto round_to = [&](std::size_t n) {
    const bool up = digits[n] >= '5';
    digits.resize(n);
    for (std::size_t i = n; up && i-- > 0;) {
      if (digits[i] != '9') {
        ++digits[i];
        return;
      }
      digits[i] = '0';
      if (i == 0) {
        digits.insert(digits.begin(), '1');
        digits.resize(n);
        ++exp10;
      }
    }
  };
  round_to(16);
  round_to(7);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int k = static_cast<int>(digits.size());
  const int e = exp10 - (k - 1);  // of the last digit
  std::string out = value < 0 ? "-" : " ";
  if (e < -7 || e > 7 || e + k > 7) {
    out += digits.substr(0, 1);
    if (k > 1) {
      out += '.';
      out += digits.substr(1);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
    return out + tail;
  }
  const int point = e + k;
  if (point <= 0) return out + "." + std::string(-point, '0') + digits;
  if (point >= k) return out + digits + std::string(point - k, '0');
  return out + digits.substr(0, point) + "." + digits.substr(point);
}

TEST(FormatFreeTest, AgreesWithAnExactDecimalReferenceAcrossTheRange) {
  // Every 9973rd bit pattern of the positive finite singles, and its negative:
  // denormals, every exponent, both forms.
  int checked = 0;
  for (uint32_t bits = 1; bits < 0x7F800000u; bits += 9973) {
    const float f = std::bit_cast<float>(bits);
    ASSERT_EQ(FormatFree(f), ReferenceFreeFormat(f)) << std::hexfloat << f;
    ASSERT_EQ(FormatFree(-f), ReferenceFreeFormat(-f)) << std::hexfloat << f;
    ++checked;
  }
  EXPECT_GT(checked, 200000);
}

}  // namespace
}  // namespace multiturn
