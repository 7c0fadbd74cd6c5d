// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/decimal.h"

#include <algorithm>

namespace cmdline {
namespace {

constexpr int kMaxDigits = 36;
constexpr int kMaxExponent = 1000;
constexpr int kMaxPlainDigits = 15;

constexpr __int128 PowerOfTen(int n) {
  __int128 p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

constexpr __int128 kLimit = PowerOfTen(kMaxDigits);

__int128 Magnitude(__int128 x) { return x < 0 ? -x : x; }

// a and b brought to the smaller of their exponents; false when a
// coefficient would reach the limit on the way.
bool Align(Decimal& a, Decimal& b) {
  a = Normalized(a);
  b = Normalized(b);
  if (a.coefficient == 0) a.exponent = b.exponent;
  if (b.coefficient == 0) b.exponent = a.exponent;
  Decimal& high = a.exponent > b.exponent ? a : b;
  const int low = std::min(a.exponent, b.exponent);
  while (high.exponent > low) {
    if (Magnitude(high.coefficient) >= kLimit / 10) return false;
    high.coefficient *= 10;
    --high.exponent;
  }
  return true;
}

}  // namespace

__int128 MaxCoefficient() { return kLimit - 1; }

std::optional<Decimal> ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // The digits without the point, and the power of ten of the last one.
  std::string digits;
  int exponent = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
      if (point) --exponent;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exp_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exp_negative = text[i++] == '-';
    int exp = 0, exp_digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++exp_digits) {
      exp = exp * 10 + (text[i] - '0');
      if (exp > kMaxExponent) return std::nullopt;
    }
    if (exp_digits == 0) return std::nullopt;
    exponent += exp_negative ? -exp : exp;
  }
  if (i != text.size()) return std::nullopt;
  // Only the digits from the first nonzero to the last nonzero one count.
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return Decimal{};
  const std::size_t last = digits.find_last_not_of('0');
  exponent += static_cast<int>(digits.size() - 1 - last);
  if (last - first + 1 > kMaxDigits) return std::nullopt;
  Decimal d;
  for (std::size_t k = first; k <= last; ++k) d.coefficient = d.coefficient * 10 + (digits[k] - '0');
  d.exponent = exponent;
  if (negative) d.coefficient = -d.coefficient;
  if (d.exponent > kMaxExponent || d.exponent < -kMaxExponent - kMaxDigits) return std::nullopt;
  return d;
}

Decimal Normalized(Decimal d) {
  if (d.coefficient == 0) return {};
  while (d.coefficient % 10 == 0) {
    d.coefficient /= 10;
    ++d.exponent;
  }
  return d;
}

std::optional<Decimal> Add(Decimal a, Decimal b) {
  if (!Align(a, b)) return std::nullopt;
  const Decimal sum{a.coefficient + b.coefficient, a.exponent};
  if (Magnitude(sum.coefficient) >= kLimit) return std::nullopt;
  return Normalized(sum);
}

std::optional<Decimal> Subtract(Decimal a, Decimal b) {
  b.coefficient = -b.coefficient;
  return Add(a, b);
}

std::optional<Decimal> Multiply(Decimal a, Decimal b) {
  a = Normalized(a);
  b = Normalized(b);
  if (a.coefficient == 0 || b.coefficient == 0) return Decimal{};
  if (Magnitude(a.coefficient) >= kLimit / Magnitude(b.coefficient)) return std::nullopt;
  return Normalized({a.coefficient * b.coefficient, a.exponent + b.exponent});
}

int Compare(Decimal a, Decimal b) {
  if (!Align(a, b)) {
    // Too far apart to align: the one with the larger exponent is the
    // larger in magnitude (both are normalized and nonzero here).
    const int sign_a = a.coefficient < 0 ? -1 : 1;
    const int sign_b = b.coefficient < 0 ? -1 : 1;
    if (sign_a != sign_b) return sign_a < sign_b ? -1 : 1;
    return a.exponent > b.exponent ? sign_a : -sign_a;
  }
  return a.coefficient < b.coefficient ? -1 : a.coefficient > b.coefficient ? 1 : 0;
}

bool AlignAll(Decimal& a, Decimal& b, Decimal& c) {
  Decimal* all[] = {&a, &b, &c};
  int low = 0;
  bool any = false;
  for (Decimal* d : all) {
    *d = Normalized(*d);
    if (d->coefficient != 0) low = any ? std::min(low, d->exponent) : d->exponent, any = true;
  }
  for (Decimal* d : all) {
    if (d->coefficient == 0) d->exponent = low;
    while (d->exponent > low) {
      if (Magnitude(d->coefficient) >= kLimit / 10) return false;
      d->coefficient *= 10;
      --d->exponent;
    }
  }
  return true;
}

std::string DecimalText(Decimal d) {
  d = Normalized(d);
  if (d.coefficient == 0) return "0";
  std::string digits;
  for (__int128 c = Magnitude(d.coefficient); c != 0; c /= 10) digits.push_back(char('0' + int(c % 10)));
  std::reverse(digits.begin(), digits.end());
  const int n = static_cast<int>(digits.size());
  const int plain = d.exponent >= 0 ? n + d.exponent : std::max(n, -d.exponent + 1);
  std::string text = d.coefficient < 0 ? "-" : "";
  if (plain > kMaxPlainDigits) {
    return text + digits + "E" + std::to_string(d.exponent);
  }
  if (d.exponent >= 0) return text + digits + std::string(d.exponent, '0');
  const int before = n + d.exponent;  // digits before the point
  if (before > 0) return text + digits.substr(0, before) + "." + digits.substr(before);
  return text + "0." + std::string(-before, '0') + digits;
}

}  // namespace cmdline
