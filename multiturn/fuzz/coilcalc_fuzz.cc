// SPDX-License-Identifier: GPL-3.0-or-later
// The whole multi-turn calculator under any key stream on the scripted
// console (bytes to keys: see ScriptFromBytes). The script always runs out,
// and then the console gives the end of the input, so every run must end.
//
// Checked: RunCoilcalc returns, and with 0, the only exit code the program
// has; no key is read after the input's end (a program that read on would
// never end on a real keyboard that went away); every cell is yellow on
// blue or light grey on black, the program's two pairs, at every key read
// and at the end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/colours.h"
#include "console/fuzz/fuzz_support.h"
#include "console/scripted.h"
#include "multiturn/coilcalc.h"

namespace {
const fuzzing::ColourPairs kPairs = {{console::kYellow, console::kBlue}, {console::kLightGrey, console::kBlack}};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::KeyScript keys = fuzzing::ScriptFromBytes(data, size);
  console::ScriptedConsole sc(keys.script);
  fuzzing::ProgramWatch watch(sc, kPairs);
  const int code = multiturn::RunCoilcalc(sc.console());
  fuzzing::Check(code == 0, "an exit code other than 0", std::to_string(code));
  fuzzing::CheckScreen(sc.screen(), kPairs);
  return 0;
}
