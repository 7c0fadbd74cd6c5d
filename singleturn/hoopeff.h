// SPDX-License-Identifier: GPL-3.0-or-later
// The single-turn loop calculator: its screens, prompts, entries and edit
// menu, run on any console.
#pragma once

#include "console/console.h"

namespace singleturn {

// Runs the calculator until the user quits, a fault stop, the break key or
// the end of the key input, and returns the exit code: 0 on quit, 255 on
// break, the fault number on a fault stop, the key source's status when the
// keys end.
int RunHoopeff(console::Console& console);

}  // namespace singleturn
