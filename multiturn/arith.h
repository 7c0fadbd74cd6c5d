// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of the multi-turn calculator: figures are stored as IEEE
// singles, every expression runs in the x87 80-bit extended format, and
// exactly three conditions are faults (invalid operation, a non-zero number
// divided by zero, overflow). Underflow and inexact results are not.
//
// Faults are found by checking operands before the operation rather than by
// reading the floating-point status flags: the compiler may move arithmetic
// across a flag test, an operand test it cannot move.
#pragma once

#include <limits>
#include <string_view>

namespace multiturn {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the arithmetic needs the x87 extended format as long double");
static_assert(std::numeric_limits<float>::is_iec559 &&
                  std::numeric_limits<double>::is_iec559,
              "figures are IEEE singles and doubles");

// The working format of every expression.
using Extended = long double;

// Every fault the program can meet, arithmetic or not.
enum class Fault {
  kDivisionByZero,       // a non-zero number divided by zero
  kOverflow,             // overflow, and every invalid operation (0/0 too)
  kIllegalFunctionCall,  // square root of a negative, logarithm of x <= 0
  kTypeMismatch,         // a type suffix its number does not fit
  kInputPastEndOfFile,   // redirected input ended during an entry
};

// The text the fault stop and the entry re-prompt show for a fault.
std::string_view FaultMessage(Fault fault);

// Thrown by the arithmetic. `site` tells which operation met the fault (the
// model's step number, or one of the site:: constants), so that the fault
// stop can name the same location for the same site in every run.
struct ArithmeticFault {
  Fault fault;
  int site;
};

// Fault sites outside the model's numbered steps (1..27).
namespace site {
// A fault met by the text-to-number rule.
inline constexpr int kTextToNumber = 90;
}  // namespace site

// Throws ArithmeticFault{fault, site}.
[[noreturn]] void RaiseFault(Fault fault, int site);

// a / b in extended. b == 0: kDivisionByZero, or kOverflow for 0 / 0.
Extended Divide(Extended a, Extended b, int site);

// Square root in extended; a negative operand is kIllegalFunctionCall.
// The root of -0 is -0, as the hardware gives it, and no fault.
Extended SquareRoot(Extended x, int site);

// Natural logarithm in extended; x <= 0 is kIllegalFunctionCall.
Extended NaturalLog(Extended x, int site);

// Rounds an extended value to the nearest single (ties to even) for storing.
// A value that rounds beyond the single range, and an infinity or NaN left
// by an earlier operation, is kOverflow. Too small a value is stored as a
// denormal or zero without a fault.
float StoreSingle(Extended x, int site);

// floor(x * 10^k + 0.5) / 10^k with every operation in extended: a half
// goes up, towards plus infinity. 10^k is exact for the k used (0..5).
Extended RoundedTo(Extended x, int decimals);

// floor(x * 10^k) / 10^k in extended: towards minus infinity, no half added.
Extended CutTo(Extended x, int decimals);

}  // namespace multiturn
