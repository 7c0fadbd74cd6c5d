// SPDX-License-Identifier: GPL-3.0-or-later
// RealToText of any real with any field width 0..30 and decimals -2..15.
// Each eight input bytes make one case: byte 0 the sign (bit 0) and the
// decimals (the rest), byte 1 the exponent byte, bytes 2..6 the fraction
// (39 bits of them), byte 7 the width.
//
// Checked against the rules, not the code: the text's shape (a "-" exactly
// for negative values; the integer part "0" or without a leading zero; a
// point and exactly min(d, 11) digits when d > 0; no more than 11
// significant digits before the zeros), the exponent form for negative
// decimals (a sign position, one digit, a point, width - 6 significant
// digits in all, clamped to 2..11, E, a sign and two digits), the value the
// text shows (within half a unit of its last place, plus the cut to 12
// digits), that TextToReal reads the fixed form back to within the same
// distance, and that PadToWidth only puts blanks before it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/fuzz/fuzz_support.h"
#include "singleturn/real.h"
#include "singleturn/real_text.h"

namespace {

using fuzzing::Check;
using singleturn::Real;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Describe(const Real& v, int d, int w, const std::string& text) {
  return "\"" + text + "\" for sign " + std::to_string(v.IsNegative()) + " byte " + std::to_string(v.ExponentByte()) +
         " fraction " + std::to_string(v.Fraction()) + " d " + std::to_string(d) + " w " + std::to_string(w);
}

// The decimal exponent of the first digit of a non-zero magnitude.
int FirstDigitExponent(long double magnitude) { return static_cast<int>(std::floor(std::log10(magnitude))); }

void CheckFixed(const Real& v, int d, const std::string& text, const std::string& where) {
  const int kept = std::min(d, 11);
  size_t i = 0;
  Check(v.IsNegative() == (!text.empty() && text[0] == '-'), "the minus is not the sign's", where);
  if (v.IsNegative()) ++i;
  const size_t int_start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  const size_t int_digits = i - int_start;
  Check(int_digits >= 1, "no integer part", where);
  Check(int_digits == 1 || text[int_start] != '0', "a leading zero", where);
  if (kept > 0) {
    Check(i < text.size() && text[i] == '.', "no point", where);
    ++i;
    const size_t frac_start = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    Check(i - frac_start == static_cast<size_t>(kept), "not min(d, 11) decimals", where);
  }
  Check(i == text.size(), "something after the digits", where);

  std::string digits;
  for (char c : text) {
    if (IsDigit(c)) digits += c;
  }
  const size_t first = digits.find_first_not_of('0');
  if (first != std::string::npos) {
    const size_t last = digits.find_last_not_of('0');
    Check(last - first + 1 <= 11, "more than 11 significant digits", where);
  }

  const long double exact = std::fabs(v.ToLongDouble());
  const long double shown = std::strtold(text.c_str() + (v.IsNegative() ? 1 : 0), nullptr);
  // Rounded at d decimals, or at the 11th digit, after a cut at the 12th.
  long double bound = 0.5L * std::pow(10.0L, -kept);
  if (!v.IsZero()) bound += std::pow(10.0L, FirstDigitExponent(exact) - 10);
  Check(std::fabs(shown - exact) <= bound * (1 + 1e-12L), "the text does not show the value", where);

  if (const auto back = singleturn::TextToReal(text)) {
    // TextToReal rounds once per digit: allow that on top.
    const long double slack = exact * static_cast<long double>(digits.size() + 1) * std::ldexp(1.0L, -40);
    Check(std::fabs(std::fabs(back->ToLongDouble()) - exact) <= bound * (1 + 1e-12L) + slack,
          "TextToReal does not read the text back", where);
  }
}

void CheckExponentForm(const Real& v, int w, const std::string& text, const std::string& where) {
  const size_t n = static_cast<size_t>(std::clamp(w - 6, 2, 11));
  Check(text.size() == n + 6, "exponent form of another length", where);
  Check(text[0] == (v.IsNegative() ? '-' : ' '), "exponent form sign", where);
  Check(IsDigit(text[1]) && text[2] == '.', "exponent form: not a digit and a point", where);
  for (size_t i = 3; i < n + 2; ++i) Check(IsDigit(text[i]), "exponent form: a non-digit", where);
  const size_t e = n + 2;
  Check(text[e] == 'E' && (text[e + 1] == '+' || text[e + 1] == '-') && IsDigit(text[e + 2]) && IsDigit(text[e + 3]),
        "exponent form: not E, a sign and two digits", where);
  Check(v.IsZero() || text[1] != '0', "exponent form: a leading zero", where);
  const long double exact = std::fabs(v.ToLongDouble());
  const long double shown = std::strtold(text.c_str() + 1, nullptr);
  const int exponent = (text[e + 2] - '0') * 10 + (text[e + 3] - '0');
  const int shown_exponent = text[e + 1] == '-' ? -exponent : exponent;
  const long double unit = std::pow(10.0L, shown_exponent - static_cast<int>(n) + 1);
  Check(std::fabs(shown - exact) <= 0.6L * unit, "exponent form does not show the value", where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t at = 0; at + 8 <= size; at += 8) {
    const uint8_t* c = data + at;
    uint64_t fraction = 0;
    for (int k = 2; k <= 6; ++k) fraction = fraction << 8 | c[k];
    const Real v = Real::FromParts((c[0] & 1) != 0, c[1], fraction);
    const int d = (c[0] >> 1) % 18 - 2;
    const int w = c[7] % 31;
    const std::string text = singleturn::RealToText(v, d, w);
    const std::string where = Describe(v, d, w, text);
    if (d >= 0) {
      CheckFixed(v, d, text, where);
    } else {
      CheckExponentForm(v, w, text, where);
    }
    const std::string padded = singleturn::PadToWidth(text, w);
    Check(padded.size() == std::max(text.size(), static_cast<size_t>(w)) && padded.ends_with(text) &&
              padded.find_first_not_of(' ') >= padded.size() - text.size(),
          "PadToWidth is not blanks before the text", where);
  }
  return 0;
}
