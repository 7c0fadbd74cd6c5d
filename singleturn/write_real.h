// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a real right-aligned in a field with a fixed number of decimals.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "singleturn/real.h"

namespace singleturn {

// The text WriteReal writes: the value's text with blanks before it up to
// `width`; a longer text is kept whole, so the field widens.
std::string FormatReal(Real value, int16_t width, int16_t decimals);

// Writes the value at the cursor in the current window and colours, without
// a line end.
void WriteReal(console::Console& console, Real value, int16_t width, int16_t decimals);

}  // namespace singleturn
