// SPDX-License-Identifier: GPL-3.0-or-later
// The whole single-turn calculator under any key stream on the scripted
// console (bytes to keys: see ScriptFromBytes). The script always runs out,
// and then the console gives the end of the input, so every run must end.
//
// Checked: RunHoopeff returns, with one of the program's exit codes (0, 106,
// 200, 205, 207, 255); no key is read after the input's end; every cell is
// in one of the program's colour pairs at every key read and at the end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/colours.h"
#include "console/fuzz/fuzz_support.h"
#include "console/scripted.h"
#include "singleturn/hoopeff.h"

namespace {
const fuzzing::ColourPairs kPairs = {
    {console::kLightGrey, console::kBlack},
    {console::kYellow, console::kRed},
    {console::kWhite, console::kBlue},
    {console::kBlack, console::kGreen},
    {console::kLightCyan, console::kGreen},
    {console::kLightCyan, console::kBlack},
    {console::kYellow, console::kBlack},
    {console::kLightGreen, console::kBlack},
    {console::kLightMagenta, console::kBlack},
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzzing::KeyScript keys = fuzzing::ScriptFromBytes(data, size);
  console::ScriptedConsole sc(keys.script);
  fuzzing::ProgramWatch watch(sc, kPairs);
  const int code = singleturn::RunHoopeff(sc.console());
  fuzzing::Check(code == 0 || code == 106 || code == 200 || code == 205 || code == 207 || code == 255,
                 "an exit code the program does not have", std::to_string(code));
  fuzzing::CheckScreen(sc.screen(), kPairs);
  return 0;
}
