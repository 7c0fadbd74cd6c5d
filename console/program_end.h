// SPDX-License-Identifier: GPL-3.0-or-later
// How a program's run ends from deep inside it: the fault stop, the break
// and the end of the key input throw a ProgramEnd, which the program's run
// function catches and returns to main as the exit code. Nothing below the
// run function ends the process.
#pragma once

namespace console {

struct ProgramEnd {
  int exit_code;
};

}  // namespace console
