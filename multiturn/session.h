// SPDX-License-Identifier: GPL-3.0-or-later
// What the dialogue keeps about its screen beyond the console itself.
#pragma once

#include "console/console.h"

namespace multiturn {

struct Session {
  explicit Session(console::Console& c) : console(c) {}
  console::Console& console;
  // Whether Ctrl+T has put the function-key line on row 25. It outlives the
  // entry that switched it, so every later entry and clear keeps it.
  bool key_line_shown = false;
};

}  // namespace multiturn
