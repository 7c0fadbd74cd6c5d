// SPDX-License-Identifier: GPL-3.0-or-later
// hoopeff's command line under any argument vector (one argument a line);
// the checks are in cmdline/fuzz/arguments_fuzz.h.
#include "cmdline/fuzz/arguments_fuzz.h"
#include "singleturn/loop_row.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  singleturn::HoopeffProgram program;
  return cmdline::fuzzing::FuzzArguments(program, data, size);
}
