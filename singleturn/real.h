// SPDX-License-Identifier: GPL-3.0-or-later
// The 48-bit real of the single-turn loop calculator: a sign, an exponent
// byte with bias 129 (a byte of 0 means the value 0) and a 39-bit fraction
// below an implicit leading 1, so a 40-bit significand. Magnitudes run from
// 2^-128 (about 2.94E-39) to (2 - 2^-39) * 2^126 (about 1.70E+38).
//
// Every +, -, *, / and square root computes its exact result as an integer
// significand and a sticky bit and hands both to RoundPack, the one routine
// that rounds to 40 bits (to nearest, ties to even) and checks the range.
// The range is checked on the rounded value, as the format has no subnormal
// numbers: a value that rounds to below 2^-128 becomes 0, one that rounds to
// 2^127 or above is fault 205.
//
// Faults are thrown as RealFault; the program's top level turns them into
// its fault stop. The type holds no global state.
#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace singleturn {

// An arithmetic fault of the real: 200 division by zero, 205 a result beyond
// the largest real (or an exponential of too large an argument), 207 an
// invalid argument of a square root or logarithm. `site` is left 0 by the
// arithmetic; callers that know where they are (the loop model's step
// number) fill it in as the fault passes through them.
struct RealFault {
  int number;
  int site = 0;
};

inline constexpr int kFaultDivisionByZero = 200;
inline constexpr int kFaultOverflow = 205;
inline constexpr int kFaultInvalidArgument = 207;

class Real {
 public:
  using Wide = unsigned __int128;

  static constexpr int kBias = 129;
  static constexpr int kFractionBits = 39;
  static constexpr uint64_t kHiddenBit = uint64_t{1} << kFractionBits;
  static constexpr uint64_t kFractionMask = kHiddenBit - 1;

  // Zero.
  constexpr Real() = default;
  // Exact: every 16-bit integer has at most 16 significant bits.
  constexpr Real(int16_t value);  // NOLINT(google-explicit-constructor)

  // The real whose significand (with its leading 1, so 2^39 <= significand <
  // 2^40) is multiplied by 2^(exponent_byte - 168). For tests and for the
  // conversions; an exponent byte of 0 gives zero whatever the rest, as zero
  // has a single form.
  static constexpr Real FromParts(bool negative, uint8_t exponent_byte, uint64_t fraction);

  // The value (-1)^negative * (significand + sticky) * 2^exponent, rounded
  // once to the nearest real (ties to even). `sticky` says that nonzero bits
  // were dropped below the significand's last bit; callers keep at least two
  // bits beyond the 40 they need when they set it, so that a dropped part
  // can never be mistaken for a half. Throws fault 205 when the rounded
  // magnitude is above the largest real; gives 0 when it is below the
  // smallest.
  static constexpr Real RoundPack(bool negative, int exponent, Wide significand, bool sticky);

  // Nearest real to a double, ties to even. A non-finite double is fault 205.
  // Only for values that are doubles already: a decimal constant rounded
  // first to a double and then to the real is not always the real nearest
  // the decimal (double rounding), so decimal constants use FromDecimal.
  static constexpr Real FromDouble(double value);

  // The real nearest to a decimal constant written as [-]digits[.digits],
  // rounded once from the exact decimal value. Limited to 19 digits from the
  // first nonzero one and 25 after the point, which covers every constant of
  // the model; a constant outside that, or malformed, throws
  // std::invalid_argument, which in a constant expression (the _r literal)
  // is a compile error.
  static constexpr Real FromDecimal(std::string_view text);

  // Exact: 40 bits fit in a double's 53.
  double ToDouble() const;
  // Exact as well; used by the elementary functions.
  long double ToLongDouble() const;

  constexpr bool IsZero() const { return exponent_ == 0; }
  constexpr bool IsNegative() const { return negative_; }
  constexpr uint8_t ExponentByte() const { return exponent_; }
  // The 39 bits below the implicit leading 1.
  constexpr uint64_t Fraction() const { return significand_ & kFractionMask; }
  // The 40-bit significand with its leading 1, or 0 for zero.
  constexpr uint64_t Significand() const { return significand_; }
  // The weight of the significand's last bit: value = significand * 2^this.
  constexpr int LsbExponent() const { return int{exponent_} - kBias - kFractionBits; }

  constexpr Real operator-() const {
    Real r = *this;
    if (!r.IsZero()) r.negative_ = !r.negative_;
    return r;
  }
  friend constexpr Real operator+(Real a, Real b) { return Add(a, b, false); }
  friend constexpr Real operator-(Real a, Real b) { return Add(a, b, true); }
  friend constexpr Real operator*(Real a, Real b);
  friend constexpr Real operator/(Real a, Real b);

  // Zero is stored in one form only (sign, exponent and fraction all 0), so
  // equality of the fields is equality of the values.
  friend constexpr bool operator==(const Real&, const Real&) = default;
  friend constexpr std::strong_ordering operator<=>(const Real& a, const Real& b);

 private:
  constexpr Real(bool negative, uint8_t exponent, uint64_t significand)
      : negative_(negative), exponent_(exponent), significand_(significand) {}

  static constexpr Real Add(Real a, Real b, bool subtract);
  // RoundPack for a significand that fits in 64 bits: the common case, done
  // in 64-bit registers.
  static constexpr Real RoundPack64(bool negative, int exponent, uint64_t significand, bool sticky);
  static constexpr int BitLength(Wide x) {
    const uint64_t hi = static_cast<uint64_t>(x >> 64);
    if (hi != 0) return 128 - std::countl_zero(hi);
    return 64 - std::countl_zero(static_cast<uint64_t>(x));
  }

  bool negative_ = false;
  uint8_t exponent_ = 0;
  uint64_t significand_ = 0;  // with the leading 1; 0 for zero
};

// A real constant written as a decimal literal, rounded once from the
// decimal exactly as written (2.853_r, 159154.943091895_r), at compile time.
consteval Real operator""_r(const char* literal) { return Real::FromDecimal(literal); }

// Square root, rounded once from the exact root. Negative: fault 207.
Real Sqrt(Real x);
// Natural logarithm. Zero or negative: fault 207.
Real Ln(Real x);
// e^x. |x| >= 128 * ln 2 (about 88.72), of either sign: fault 205; so is a
// result beyond the largest real, from about 88.03 on.
Real Exp(Real x);
// Sine and cosine of an angle in radians; no faults. The argument is reduced
// as a long double, so sin(n * pi_real) is small but not exactly 0.
Real Sin(Real x);
Real Cos(Real x);

// ---------------------------------------------------------------------------
// The rounding and the four operations are inline: they are the model's
// inner loop and they are needed in constant expressions for the constants.

constexpr Real::Real(int16_t value) {
  if (value == 0) return;
  const bool negative = value < 0;
  const uint64_t magnitude = negative ? uint64_t(-int32_t{value}) : uint64_t(value);
  *this = RoundPack(negative, 0, magnitude, false);
}

constexpr Real Real::FromParts(bool negative, uint8_t exponent_byte, uint64_t fraction) {
  if (exponent_byte == 0) return Real();
  return Real(negative, exponent_byte, kHiddenBit | (fraction & kFractionMask));
}

constexpr Real Real::RoundPack64(bool negative, int exponent, uint64_t significand, bool sticky) {
  if (significand == 0) return Real();
  // Put the leading 1 at bit 63: the kept 40 bits are then the top ones and
  // the 24 below them, with the sticky bit, decide the rounding.
  const int shift = std::countl_zero(significand);
  significand <<= shift;
  exponent -= shift;
  constexpr int kDropped = 64 - 40;
  constexpr uint64_t kHalf = uint64_t{1} << (kDropped - 1);
  uint64_t kept = significand >> kDropped;
  const uint64_t rest = significand & ((uint64_t{1} << kDropped) - 1);
  exponent += kDropped;
  if (rest > kHalf || (rest == kHalf && (sticky || (kept & 1) != 0))) {
    ++kept;
    if (kept == (kHiddenBit << 1)) {  // carried out: 1.111..1 became 10.000..0
      kept >>= 1;
      ++exponent;
    }
  }
  const int byte = exponent + kFractionBits + kBias;
  if (byte > 255) throw RealFault{kFaultOverflow};
  if (byte < 1) return Real();
  return Real(negative, static_cast<uint8_t>(byte), kept);
}

constexpr Real Real::RoundPack(bool negative, int exponent, Wide significand, bool sticky) {
  // Above 64 bits, fold the low part into the sticky bit: the 64 kept bits
  // hold the 40 of the result and 24 more, so nothing that matters is lost.
  const int excess = BitLength(significand) - 64;
  if (excess > 0) {
    sticky = sticky || (significand & ((Wide{1} << excess) - 1)) != 0;
    significand >>= excess;
    exponent += excess;
  }
  return RoundPack64(negative, exponent, static_cast<uint64_t>(significand), sticky);
}

constexpr Real Real::FromDouble(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) throw RealFault{kFaultOverflow};
  if (biased == 0) {  // zero or subnormal: far below the smallest real
    return Real();
  }
  return RoundPack(negative, biased - 1075, mantissa | (uint64_t{1} << 52), false);
}

constexpr Real Real::FromDecimal(std::string_view text) {
  bool negative = false;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  uint64_t digits = 0;
  int count = 0, after_point = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      ++count;
      if (digits >= 1000000000000000000) throw std::invalid_argument("decimal constant: too many digits");
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      if (point) ++after_point;
    } else {
      throw std::invalid_argument("decimal constant: not [-]digits[.digits]");
    }
  }
  if (count == 0) throw std::invalid_argument("decimal constant: no digits");
  if (after_point > 25) throw std::invalid_argument("decimal constant: too many decimals");
  if (digits == 0) return Real();
  Wide power = 1;
  for (int k = 0; k < after_point; ++k) power *= 10;
  // digits / 10^after_point: shift the digits up to bit 126 so the quotient
  // keeps at least 126 - 84 = 42 bits (10^25 < 2^84); the remainder is the
  // sticky bit. One rounding, from the exact quotient.
  const int shift = 127 - BitLength(digits);
  const Wide numerator = Wide{digits} << shift;
  const Wide quotient = numerator / power;
  return RoundPack(negative, -shift, quotient, numerator % power != 0);
}

constexpr Real Real::Add(Real a, Real b, bool subtract) {
  if (subtract) b = -b;
  if (b.IsZero()) return a;
  if (a.IsZero()) return b;
  // Let a be the larger in magnitude.
  if (a.exponent_ < b.exponent_ || (a.exponent_ == b.exponent_ && a.significand_ < b.significand_)) {
    const Real t = a;
    a = b;
    b = t;
  }
  // Both significands moved up to bit 62, b then down by the exponent gap;
  // the bits b loses make the sticky bit. a keeps 23 guard bits, so bits are
  // lost only where the result keeps more than 41.
  constexpr int kGuard = 23;
  const int gap = a.exponent_ - b.exponent_;
  const uint64_t big = a.significand_ << kGuard;
  const uint64_t b_up = b.significand_ << kGuard;
  uint64_t small = 0;
  bool sticky = true;
  if (gap < 63) {
    small = b_up >> gap;
    sticky = gap > kGuard && (b_up & ((uint64_t{1} << gap) - 1)) != 0;
  }
  if (a.negative_ == b.negative_) {
    return RoundPack64(a.negative_, a.LsbExponent() - kGuard, big + small, sticky);
  }
  // a - (small + a fraction) = (a - small - 1) + (1 - the fraction).
  return RoundPack64(a.negative_, a.LsbExponent() - kGuard, big - small - (sticky ? 1 : 0), sticky);
}

constexpr Real operator*(Real a, Real b) {
  if (a.IsZero() || b.IsZero()) return Real();
  // The 79- or 80-bit product, its lowest 16 bits folded into the sticky bit.
  const Real::Wide product = Real::Wide{a.significand_} * b.significand_;
  return Real::RoundPack64(a.negative_ != b.negative_, a.LsbExponent() + b.LsbExponent() + 16,
                           static_cast<uint64_t>(product >> 16), (product & 0xFFFF) != 0);
}

constexpr Real operator/(Real a, Real b) {
  if (b.IsZero()) throw RealFault{kFaultDivisionByZero};
  if (a.IsZero()) return Real();
  // 40 + 87 bits over 40 bits leaves a quotient of at least 87 bits.
  constexpr int kShift = 87;
  const Real::Wide numerator = Real::Wide{a.significand_} << kShift;
  const Real::Wide quotient = numerator / b.significand_;
  return Real::RoundPack(a.negative_ != b.negative_, a.LsbExponent() - b.LsbExponent() - kShift,
                         quotient, numerator % b.significand_ != 0);
}

constexpr std::strong_ordering operator<=>(const Real& a, const Real& b) {
  if (a.negative_ != b.negative_) {
    return a.negative_ ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  // Same sign: compare magnitudes (exponent byte first; zero has byte 0).
  std::strong_ordering magnitude = a.exponent_ <=> b.exponent_;
  if (magnitude == 0) magnitude = a.significand_ <=> b.significand_;
  if (!a.negative_) return magnitude;
  return 0 <=> magnitude;
}

}  // namespace singleturn
