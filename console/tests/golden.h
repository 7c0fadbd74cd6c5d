// SPDX-License-Identifier: GPL-3.0-or-later
// Golden screens: a screen model kept as a text file beside the tests that
// make it (NAME.screen in a fixtures directory), in one form for both
// programs: the 25 rows of text, a line "-- colours", the 25 rows of colour
// runs, and a line "-- cursor COL,ROW" with the cursor's screen position.
//
// With MAGLOOP_REGENERATE_GOLDEN=1 in the environment, ExpectGolden writes
// the fixture from the screen instead of comparing, and the test reports
// itself skipped: a regenerate run never passes as a test run. Read the
// diff through before keeping it.
#pragma once

#include <string>

#include "console/screen.h"

namespace console::testing {

inline constexpr const char* kRegenerateVariable = "MAGLOOP_REGENERATE_GOLDEN";

// The screen in the fixtures' form.
std::string GoldenScreen(const Screen& screen);

// Whether this run writes fixtures rather than checking them.
bool RegeneratingGolden();

// `dir`/`name`.screen.
std::string GoldenPath(const std::string& dir, const std::string& name);

// Compares `screen` with the fixture `name` in `dir` (a missing fixture is a
// failure); in a regenerate run writes it and skips the test.
void ExpectGolden(const Screen& screen, const std::string& dir, const std::string& name);

}  // namespace console::testing
