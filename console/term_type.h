// SPDX-License-Identifier: GPL-3.0-or-later
// Which terminal description to drive a terminal with. A terminal type
// without a terminfo entry on this machine is common (a new emulator's own
// type, a multiplexer's, a login to a machine without their entries); such
// a terminal nearly always understands what an xterm or a screen session
// does, so a fixed table of those stands in for it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// TERM as the environment has it: empty when it is unset.
using TermVariable = std::optional<std::string>;

struct TermChoice {
  enum class Kind {
    kOwn,            // TERM's own entry, with cursor addressing
    kCannotAddress,  // TERM's own entry, without cursor addressing (TERM=dumb)
    kSubstitute,     // TERM has no entry; `name` from the table stands in
    kNone,           // TERM has no entry, nor has any name of the table
  };
  Kind kind = Kind::kNone;
  std::string name;  // the entry to drive (kOwn, kCannotAddress, kSubstitute)
};

// The stand-ins for a type without an entry, in order of preference: for a
// name beginning "tmux" or "screen" screen-256color, then screen; for
// anything else (an unset or empty TERM too) xterm-256color, then xterm.
std::vector<std::string> SubstitutesFor(const TermVariable& term);

// Picks the entry. `has_entry` tells whether terminfo knows a name;
// `can_address` whether a known name can place the cursor. The first name
// of the table that has an entry with cursor addressing stands in.
TermChoice ChooseTerm(const TermVariable& term, const std::function<bool(const std::string&)>& has_entry,
                      const std::function<bool(const std::string&)>& can_address);

// Whether this machine's terminfo has an entry for `name` (no output, no
// ncurses screen; the entry in use, if any, stays in use).
bool HasTermEntry(const std::string& name);

// The one-line messages for standard error about the choice.
// "no terminfo entry for TERM=foot on this machine; using xterm-256color"
std::string SubstituteNote(const TermVariable& term, std::string_view substitute);
// For a program that writes plain text lines when nothing of the table exists.
std::string PlainTextNote(const TermVariable& term);
// For a program that cannot run then: names the type and the remedy.
std::string NoEntryError(const TermVariable& term);

}  // namespace console
