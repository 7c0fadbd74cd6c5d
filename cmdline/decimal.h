// SPDX-License-Identifier: GPL-3.0-or-later
// Decimal numbers for option values: a coefficient and a power of ten, so
// that ranges and unit conversions are exact and every value can be handed
// on as the text a user would type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cmdline {

// coefficient * 10^exponent, exactly. The coefficient is kept below 10^36 in
// magnitude, so sums and products can be checked before they are formed.
struct Decimal {
  __int128 coefficient = 0;
  int exponent = 0;
};

// The largest coefficient a Decimal holds: 10^36 - 1.
__int128 MaxCoefficient();

// Reads [+|-] digits [. digits] [(e|E) [+|-] digits], or [+|-] . digits with
// the same exponent. nullopt when the text is anything else, has more than
// 36 significant digits, or an exponent beyond +-1000.
std::optional<Decimal> ParseDecimal(std::string_view text);

// Trailing zeros of the coefficient moved into the exponent; zero is 0e0.
Decimal Normalized(Decimal d);

// a + b, a - b, a * b exactly; nullopt when the coefficient would reach
// 10^36.
std::optional<Decimal> Add(Decimal a, Decimal b);
std::optional<Decimal> Subtract(Decimal a, Decimal b);
std::optional<Decimal> Multiply(Decimal a, Decimal b);

// -1, 0 or 1 as a is below, equal to or above b.
int Compare(Decimal a, Decimal b);

// The three brought to one exponent (the smallest of theirs); false when a
// coefficient would reach 10^36 on the way.
bool AlignAll(Decimal& a, Decimal& b, Decimal& c);

// The text of the value as a user would type it: the fewest digits, a plain
// decimal ("7.1", "-0.25", "1500") when that has at most 15 digits, else the
// significant digits with an exponent ("1E30", "-125E-20"). Zero is "0".
std::string DecimalText(Decimal d);

}  // namespace cmdline
