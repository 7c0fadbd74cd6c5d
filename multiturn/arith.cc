// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/arith.h"

#include <cmath>

namespace multiturn {

namespace {

// 10^k for the decimals the model rounds to; every entry is exact.
Extended PowerOfTen(int k) {
  static constexpr Extended kPowers[] = {1.0L, 10.0L, 100.0L, 1000.0L, 10000.0L, 100000.0L};
  return kPowers[k];
}

}  // namespace

std::string_view FaultMessage(Fault fault) {
  switch (fault) {
    case Fault::kDivisionByZero:
      return "Division by zero";
    case Fault::kOverflow:
      return "Overflow";
    case Fault::kIllegalFunctionCall:
      return "Illegal function call";
    case Fault::kTypeMismatch:
      return "Type mismatch";
    case Fault::kInputPastEndOfFile:
      return "Input past end of file";
  }
  return "Overflow";
}

void RaiseFault(Fault fault, int site) { throw ArithmeticFault{fault, site}; }

Extended Divide(Extended a, Extended b, int site) {
  if (b == 0) RaiseFault(a == 0 || std::isnan(a) ? Fault::kOverflow : Fault::kDivisionByZero, site);
  return a / b;
}

Extended SquareRoot(Extended x, int site) {
  if (x < 0) RaiseFault(Fault::kIllegalFunctionCall, site);
  return std::sqrt(x);
}

Extended NaturalLog(Extended x, int site) {
  if (!(x > 0)) RaiseFault(std::isnan(x) ? Fault::kOverflow : Fault::kIllegalFunctionCall, site);
  return std::log(x);
}

float StoreSingle(Extended x, int site) {
  // On x86-64 floats live in SSE registers, so the conversion is the one
  // rounding to single; nothing is kept wider behind our back.
  const float f = static_cast<float>(x);
  if (!std::isfinite(f)) RaiseFault(Fault::kOverflow, site);
  return f;
}

Extended RoundedTo(Extended x, int decimals) {
  const Extended scale = PowerOfTen(decimals);
  return std::floor(x * scale + 0.5L) / scale;
}

Extended CutTo(Extended x, int decimals) {
  const Extended scale = PowerOfTen(decimals);
  return std::floor(x * scale) / scale;
}

}  // namespace multiturn
