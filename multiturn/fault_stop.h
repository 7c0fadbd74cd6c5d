// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways the dialogue ends early: the fault stop after an arithmetic
// fault, and the break typed at an entry. Both write their lines and then
// throw ProgramEnd, which RunCoilcalc turns into its return value.
#pragma once

#include <string>
#include <string_view>

#include "console/program_end.h"
#include "multiturn/session.h"

namespace multiturn {

// Thrown to end the run; carries the exit code up to RunCoilcalc.
using console::ProgramEnd;

// Where the fault message says the fault happened: "SSSS:OOOO" in upper-case
// hexadecimal. The same site always gives the same location, and different
// sites give different ones, so two reports can be told apart.
std::string FaultLocation(int site);

namespace site {
// The end of a redirected input during an entry.
inline constexpr int kInputEnd = 0x40;
}  // namespace site

// How long the fault stop waits before it drops the keys typed ahead: long
// enough for a key still held at the fault to be released.
inline constexpr int kFaultPauseMs = 200;

// Writes the fault lines with the console's plain output (all 25 rows, the
// cells' colours kept), stops a sounding tone and, when both keyboard and
// screen are real, waits for a key under "Hit any key to return to system".
// Then throws ProgramEnd{0}; an input that ends during the key wait ends the
// run with its status.
[[noreturn]] void FaultStop(Session& session, std::string_view message, std::string_view location);

// The end of a break typed at an entry, with the cursor already at the end
// of the entry: "*Break*" right after the typed text, then the tone stop, the
// key wait and the end with exit code 0 as after a fault.
[[noreturn]] void BreakStop(Session& session);

}  // namespace multiturn
