// SPDX-License-Identifier: GPL-3.0-or-later
// The free number format of the calculator's output: at most seven
// significant digits, fixed form where it fits, exponent form otherwise.
#pragma once

#include <string>

namespace multiturn {

// The text of `value` in the free number format: a sign position ("-" or a
// blank), then the digits. Zero of either sign is " 0". The digits come
// from two roundings of the exact binary value, halves up each time: first
// to 16 significant digits, then to 7; trailing zeros are dropped. Exponent
// form ("1.234568E+07", "1E-08") is used when the decimal exponent of the
// last digit is below -7 or above 7, or the number has more than 7 digits
// before the point. No trailing blank: the line output adds that.
std::string FormatFree(float value);

}  // namespace multiturn
