// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/format_free.h"

#include <bit>
#include <cstdint>
#include <cmath>
#include <iterator>

namespace multiturn {

namespace {

constexpr uint64_t kPow10[] = {1ull,
                               10ull,
                               100ull,
                               1000ull,
                               10000ull,
                               100000ull,
                               1000000ull,
                               10000000ull,
                               100000000ull,
                               1000000000ull,
                               10000000000ull,
                               100000000000ull,
                               1000000000000ull,
                               10000000000000ull,
                               100000000000000ull,
                               1000000000000000ull,
                               10000000000000000ull,
                               100000000000000000ull};

constexpr int kPow10Count = static_cast<int>(std::size(kPow10));
// The widest number counted or scaled here is the 17-digit leading part of a
// single's exact value: the table must reach 10^17.
static_assert(kPow10Count == 18 && kPow10[kPow10Count - 1] == 100000000000000000ull);

// Digits of v; a value beyond the table counts as the table's widest.
int DigitCount(uint64_t v) {
  int n = 1;
  while (n < kPow10Count && v >= kPow10[n]) ++n;
  return n;
}

// A non-negative whole number in base 10^9, least significant limb first.
// A single's exact value m * 2^q needs at most m * 5^149 (112 digits) or
// m * 2^104 (39 digits), so 13 limbs always suffice.
class Decimal {
 public:
  explicit Decimal(uint32_t v) {
    limbs_[0] = v % kBase;
    limbs_[1] = v / kBase;
    size_ = limbs_[1] != 0 ? 2 : 1;
  }

  // Multiplies by f < 2^32.
  void MultiplyBy(uint64_t f) {
    uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      const uint64_t p = limbs_[i] * f + carry;
      limbs_[i] = static_cast<uint32_t>(p % kBase);
      carry = p / kBase;
    }
    while (carry != 0) {
      limbs_[size_++] = static_cast<uint32_t>(carry % kBase);
      carry /= kBase;
    }
  }

  int DigitTotal() const { return 9 * (size_ - 1) + DigitCount(limbs_[size_ - 1]); }

  // The first 17 decimal digits as a whole number, cut off (zeros appended
  // when there are fewer).
  uint64_t Leading17() const {
    const int top_digits = DigitCount(limbs_[size_ - 1]);
    uint64_t acc = limbs_[size_ - 1];
    int have = top_digits;
    for (int i = size_ - 2; i >= 0 && have < 17; --i) {
      const int take = have + 9 <= 17 ? 9 : 17 - have;
      acc = acc * kPow10[take] + limbs_[i] / kPow10[9 - take];
      have += take;
    }
    return acc * kPow10[17 - have];
  }

 private:
  static constexpr uint64_t kBase = 1000000000;
  uint64_t limbs_[14] = {};
  int size_;
};

// A positive finite single's first 17 significant digits, cut off, and the
// power of ten of the 17th digit's place.
struct LeadingDigits {
  uint64_t digits;
  int exponent;
};

LeadingDigits ExactLeadingDigits(float magnitude) {
  const uint32_t bits = std::bit_cast<uint32_t>(magnitude);
  const int biased = static_cast<int>(bits >> 23);
  uint32_t m = bits & 0x7FFFFFu;
  int q;
  if (biased == 0) {
    q = -149;
  } else {
    m |= 0x800000u;
    q = biased - 150;
  }
  // Fewer factors to multiply in with an odd significand.
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  q += zeros;

  Decimal n(m);
  int point = 0;  // the value is n / 10^point
  if (q >= 0) {
    for (; q >= 31; q -= 31) n.MultiplyBy(uint64_t{1} << 31);
    if (q > 0) n.MultiplyBy(uint64_t{1} << q);
  } else {
    // m * 2^q = m * 5^-q / 10^-q
    point = -q;
    int fives = -q;
    for (; fives >= 13; fives -= 13) n.MultiplyBy(1220703125u);  // 5^13
    if (fives > 0) n.MultiplyBy(static_cast<uint32_t>(kPow10[fives] >> fives));
  }
  return {n.Leading17(), n.DigitTotal() - 17 - point};
}

}  // namespace

std::string FormatFree(float value) {
  if (value == 0) return " 0";
  const bool negative = std::signbit(value);
  const LeadingDigits exact = ExactLeadingDigits(negative ? -value : value);

  // To 16 significant digits, halves up.
  uint64_t d16 = exact.digits / 10 + (exact.digits % 10 >= 5 ? 1 : 0);
  int e = exact.exponent + 1;
  if (d16 == kPow10[16]) d16 = kPow10[15], ++e;
  // Then to 7.
  uint64_t digits = d16 / kPow10[9] + ((d16 / kPow10[8]) % 10 >= 5 ? 1 : 0);
  e += 9;
  if (digits == kPow10[7]) digits = kPow10[6], ++e;
  while (digits % 10 == 0) digits /= 10, ++e;
  const int k = DigitCount(digits);

  char text[7];
  for (int i = k - 1; i >= 0; --i, digits /= 10) text[i] = static_cast<char>('0' + digits % 10);

  std::string out;
  out.reserve(16);
  out += negative ? '-' : ' ';
  if (e < -7 || e > 7 || e + k > 7) {
    const int shown = e + k - 1;
    const int magnitude = shown < 0 ? -shown : shown;
    out += text[0];
    if (k > 1) {
      out += '.';
      out.append(text + 1, k - 1);
    }
    out += 'E';
    out += shown < 0 ? '-' : '+';
    if (magnitude >= 10) out += static_cast<char>('0' + magnitude / 10);
    else out += '0';
    out += static_cast<char>('0' + magnitude % 10);
    return out;
  }
  const int p = e + k;  // digits before the point
  if (p <= 0) {
    out += '.';
    out.append(-p, '0');
    out.append(text, k);
  } else if (p >= k) {
    out.append(text, k);
    out.append(p - k, '0');
  } else {
    out.append(text, p);
    out += '.';
    out.append(text + p, k - p);
  }
  return out;
}

}  // namespace multiturn
