// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleturn/real.h"

#include <cmath>

namespace singleturn {
namespace {

// Rounds a long double (64-bit significand on x86) once to the real. The
// elementary functions are within about one long double ulp of the true
// value, 2^-24 of a real ulp, so the result is within one real ulp of it.
Real FromLongDouble(long double value) {
  if (value == 0) return Real();
  if (!std::isfinite(value)) throw RealFault{kFaultOverflow};
  int exponent = 0;
  const long double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
  const auto significand = static_cast<uint64_t>(std::ldexp(fraction, 64));
  return Real::RoundPack(value < 0, exponent - 64, significand, false);
}

// floor(sqrt(n)) for n < 2^126, from a long double estimate corrected by
// integer steps: the estimate is off by at most a few units.
uint64_t IntegerSqrt(Real::Wide n) {
  auto root = static_cast<Real::Wide>(std::sqrt(static_cast<long double>(n)));
  while (root * root > n) --root;
  while ((root + 1) * (root + 1) <= n) ++root;
  return static_cast<uint64_t>(root);
}

// 128 * ln 2: e^x is beyond the largest real from here on, and below the
// smallest from minus this on.
constexpr long double kExpLimit = 128 * 0.693147180559945309417232121458176568L;

}  // namespace

double Real::ToDouble() const {
  const double magnitude = std::ldexp(static_cast<double>(significand_), LsbExponent());
  return negative_ ? -magnitude : magnitude;
}

long double Real::ToLongDouble() const {
  const long double magnitude = std::ldexp(static_cast<long double>(significand_), LsbExponent());
  return negative_ ? -magnitude : magnitude;
}

Real Sqrt(Real x) {
  if (x.IsZero()) return x;
  if (x.IsNegative()) throw RealFault{kFaultInvalidArgument};
  // x = m * 2^e with e made even; then sqrt(x) = sqrt(m * 2^84) * 2^((e-84)/2)
  // and the integer root of m * 2^84 (below 2^126) has 62 bits or more. A
  // remainder is the sticky bit.
  Real::Wide m = x.Significand();
  int e = x.LsbExponent();
  if (e % 2 != 0) {
    m <<= 1;
    --e;
  }
  const Real::Wide n = m << 84;
  const uint64_t root = IntegerSqrt(n);
  return Real::RoundPack(false, (e - 84) / 2, root, Real::Wide{root} * root != n);
}

Real Ln(Real x) {
  if (x.IsZero() || x.IsNegative()) throw RealFault{kFaultInvalidArgument};
  return FromLongDouble(std::log(x.ToLongDouble()));
}

Real Exp(Real x) {
  const long double arg = x.ToLongDouble();
  // The reals nearest 128 ln 2 lie about 2^-35.4 from it, far outside the
  // long double error of the bound (2^-57), so this comparison decides every
  // argument as the exact bound would.
  if (std::fabs(arg) >= kExpLimit) throw RealFault{kFaultOverflow};
  return FromLongDouble(std::exp(arg));
}

Real Sin(Real x) { return FromLongDouble(std::sin(x.ToLongDouble())); }

Real Cos(Real x) { return FromLongDouble(std::cos(x.ToLongDouble())); }

}  // namespace singleturn
