// SPDX-License-Identifier: GPL-3.0-or-later
// The ways the calculator's run ends before the user quits: a numbered fault
// stop, the break key, and the end of the key input. Each one travels up to
// RunHoopeff as a ProgramEnd carrying the exit code.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/program_end.h"

namespace singleturn {

// Thrown to end the run; RunHoopeff catches it and returns its exit code.
using console::ProgramEnd;

// An entry whose text is not a number. The arithmetic's fault numbers (200,
// 205, 207) come with RealFault; all of them are also the exit codes.
inline constexpr int kFaultNotANumber = 106;

// Where in the program a fault was met. The model's steps use their step
// numbers 1 and up; the entries and the values formed for the display have
// fixed numbers of their own, apart from the steps.
namespace site {
inline constexpr int kEnterPerimeter = 101;
inline constexpr int kEnterConductorDiameter = 102;
inline constexpr int kEnterHeight = 103;
inline constexpr int kEnterFrequency = 104;
inline constexpr int kEnterPower = 105;
// The values formed only for the display.
inline constexpr int kEfficiencyPercent = 111;
inline constexpr int kSPoints = 112;
inline constexpr int kLimitFrequency = 113;
inline constexpr int kLimitPerimeter = 114;
}  // namespace site

// The offset that the fault line gives for a site. It only has to name the
// same place every run, so it is a fixed function of the site that keeps
// every site's offset distinct.
uint16_t FaultOffset(int site);

// The fault line without its line end: "Runtime error 200 at 0000:0150.".
std::string FaultLine(int number, int site);

// Writes the fault line and a CR LF through the plain output at the cursor,
// leaving the window and the colours as they are, and ends the run with
// `number` as exit code.
[[noreturn]] void FaultStop(console::Console& console, int number, int site);

// The break key: "^C" and a line end written at the cursor as ordinary
// window output, then the end with exit code 255.
[[noreturn]] void BreakStop(console::Console& console);

// Reads one key; the break and the end of the key input end the run here,
// so callers only ever see characters and scan codes.
console::Key ReadKeyOrStop(console::Console& console);

}  // namespace singleturn
