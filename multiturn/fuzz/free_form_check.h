// SPDX-License-Identifier: GPL-3.0-or-later
// An independent check of the free number format, for the fuzz targets:
// reads the text back by its own rules, not through FormatFree's code.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/fuzz/fuzz_support.h"
#include "multiturn/format_free.h"

namespace fuzzing {

inline bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// Checks that `text` is FormatFree's form for `value`: a sign position, then
// either fixed form (at most 7 significant digits, at most 7 before the
// point and 7 after it, no trailing zero after a point) or exponent form
// d[.dddddd]E±dd; the form the one the exponent rule asks for; and the digits
// those of the value rounded to their last place.
inline void CheckFreeForm(float value, const std::string& text) {
  const std::string where = text + " for " + std::to_string(value);
  if (value == 0) {
    Check(text == " 0", "zero not written \" 0\"", where);
    return;
  }
  Check(text.size() >= 2, "free format too short", where);
  Check(text[0] == (std::signbit(value) ? '-' : ' '), "free format sign", where);
  const std::string_view body = std::string_view(text).substr(1);

  std::string digits;  // every digit of the mantissa, in order
  int point = -1;      // digits before the point, -1 without one
  int exponent = 0;
  bool exponent_form = false;
  size_t i = 0;
  for (; i < body.size() && (IsDigitChar(body[i]) || body[i] == '.'); ++i) {
    if (body[i] == '.') {
      Check(point < 0, "two points", where);
      point = static_cast<int>(digits.size());
    } else {
      digits += body[i];
    }
  }
  if (i < body.size()) {
    exponent_form = true;
    Check(body[i] == 'E', "free format: neither digits nor E", where);
    Check(i + 4 == body.size() && (body[i + 1] == '+' || body[i + 1] == '-') && IsDigitChar(body[i + 2]) &&
              IsDigitChar(body[i + 3]),
          "exponent not E, a sign and two digits", where);
    exponent = (body[i + 2] - '0') * 10 + (body[i + 3] - '0');
    if (body[i + 1] == '-') exponent = -exponent;
    Check(point < 0 || point == 1, "exponent form: not one digit before the point", where);
    Check(!digits.empty() && digits[0] != '0', "exponent form: leading zero", where);
    Check(point < 0 ? digits.size() == 1 : digits.size() >= 2, "exponent form: a point without digits", where);
  }
  Check(!digits.empty(), "no digits", where);
  if (point < 0) point = static_cast<int>(digits.size());

  // Significant digits: from the first non-zero to the last non-zero.
  const size_t first = digits.find_first_not_of('0');
  Check(first != std::string::npos, "a non-zero value written as zeros", where);
  const size_t last = digits.find_last_not_of('0');
  const int k = static_cast<int>(last - first + 1);
  Check(k <= 7, "more than 7 significant digits", where);
  // The decimal exponent of the last significant digit.
  const int e = exponent + point - static_cast<int>(last) - 1;
  const bool fixed_fits = e >= -7 && e <= 7 && e + k <= 7;
  Check(exponent_form != fixed_fits, exponent_form ? "exponent form where fixed form fits" : "fixed form where it does not fit", where);
  if (exponent_form) {
    Check(last + 1 == digits.size(), "exponent form with trailing zeros", where);
  } else if (point < static_cast<int>(digits.size())) {
    // With a point: nothing before it but for whole numbers, no zero before
    // it, no trailing zero after it.
    Check(point == 0 || digits[0] != '0', "fixed form: a leading zero", where);
    Check(point == 0 || first == 0, "fixed form: zero before the digits", where);
    Check(last + 1 == digits.size(), "fixed form: trailing zero after the point", where);
    Check(point > 0 || first <= 7, "fixed form: too many zeros after the point", where);
  } else {
    Check(digits[0] != '0', "whole number with a leading zero", where);
  }

  // The value: within half a unit of the 7th significant digit of the value
  // (two roundings, to 16 and then to 7 digits, stay within that and a hair).
  const double shown = std::strtod(std::string(body).c_str(), nullptr);
  const double magnitude = std::fabs(static_cast<double>(value));
  const double unit = std::pow(10.0, std::floor(std::log10(magnitude)) - 6);
  Check(std::fabs(shown - magnitude) <= 0.5 * unit * (1 + 1e-6), "digits not the value's", where);
}

}  // namespace fuzzing
