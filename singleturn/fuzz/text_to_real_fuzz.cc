// SPDX-License-Identifier: GPL-3.0-or-later
// TextToReal on any token of up to 64 characters, as the line input hands
// them over.
//
// Checked: it never throws (a token is a number or not, never a fault); a
// token outside the number syntax is never a number; a number's sign is the
// token's; and its value agrees with an independent reading of the token in
// long double: the digits form a whole number with one rounding per digit,
// the scaling one more, so the real lies within (digits + 1) roundings of
// 2^-40 of the exact value. Tokens whose whole number or value lies near the
// ends of the real's range, where either answer is right, are only checked
// for the syntax.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/fuzz/fuzz_support.h"
#include "singleturn/real.h"
#include "singleturn/real_text.h"

namespace {

using fuzzing::Check;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A token read by the syntax alone: its digits, the sign, and the power of
// ten that scales them.
struct Reading {
  bool negative = false;
  std::string digits;  // before and after the point
  long power = 0;      // exponent minus digits after the point
};

std::optional<Reading> ReadBySyntax(std::string_view t) {
  Reading r;
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) r.negative = t[i++] == '-';
  size_t before = 0, after = 0;
  while (i < t.size() && IsDigit(t[i])) r.digits += t[i++], ++before;
  bool point = false;
  if (i < t.size() && t[i] == '.') {
    point = true;
    ++i;
    while (i < t.size() && IsDigit(t[i])) r.digits += t[i++], ++after;
  }
  if (before == 0 && !point) return std::nullopt;
  long exponent = 0;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    size_t n = 0;
    if (i < t.size() && t[i] == '$') {
      ++i;
      while (i < t.size() && HexValue(t[i]) >= 0) exponent = std::min(exponent * 16 + HexValue(t[i++]), 1000L), ++n;
    } else {
      while (i < t.size() && IsDigit(t[i])) exponent = std::min(exponent * 10 + (t[i++] - '0'), 1000L), ++n;
    }
    if (n == 0) return std::nullopt;
    if (negative) exponent = -exponent;
  }
  if (i != t.size()) return std::nullopt;
  if (exponent < -63 || exponent > 63) return std::nullopt;
  r.power = exponent - static_cast<long>(after);
  if (r.power < -74 || r.power > 38) return std::nullopt;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view token(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
  std::optional<singleturn::Real> value;
  try {
    value = singleturn::TextToReal(token);
  } catch (...) {
    fuzzing::Fail("TextToReal threw");
  }
  const std::optional<Reading> reading = ReadBySyntax(token);
  if (!reading) {
    Check(!value, "a token outside the syntax read as a number", std::string(token));
    return 0;
  }
  const std::string digits = reading->digits.empty() ? "0" : reading->digits;
  const long double whole = std::strtold(digits.c_str(), nullptr);
  const long double exact = std::strtold((digits + "e" + std::to_string(reading->power)).c_str(), nullptr);
  const long double largest = singleturn::Real::FromParts(false, 255, singleturn::Real::kFractionMask).ToLongDouble();
  const long double smallest = std::ldexp(1.0L, -128);
  const std::string where(token);
  if (whole > largest * 1.001L || exact > largest * 1.001L) {
    Check(!value, "a number beyond the largest real", where);
    return 0;
  }
  if (whole > largest * 0.999L || exact > largest * 0.999L) return 0;
  Check(value.has_value(), "a number in the syntax and range not read", where);
  Check(!value->IsNegative() || reading->negative, "a minus without a '-'", where);
  if (exact < smallest * 0.999L) {
    Check(value->IsZero(), "a value below the smallest real not 0", where);
    return 0;
  }
  if (exact < smallest * 1.001L) return 0;
  Check(value->IsNegative() == reading->negative, "the sign is not the token's", where);
  const long double bound = exact * static_cast<long double>(digits.size() + 1) * std::ldexp(1.0L, -40);
  Check(std::fabs(std::fabs(value->ToLongDouble()) - exact) <= bound, "the value is not the token's", where);
  return 0;
}
