// SPDX-License-Identifier: GPL-3.0-or-later
// The multi-turn loop calculator's dialogue, from the banner to the end.
#pragma once

#include "console/console.h"

namespace multiturn {

// Runs the whole dialogue on `console` and returns the exit code: 0 at a
// frequency of 0, after a fault stop and after a break; the key source's
// status when the keys end otherwise. Never ends the process itself.
int RunCoilcalc(console::Console& console);

}  // namespace multiturn
