// SPDX-License-Identifier: GPL-3.0-or-later
// magloop: the single-turn loop with today's physics, on the command line
// alone (without options, its short help). `--format nec` writes the
// loop's NEC-2 deck instead of rows; `--pattern` its elevation pattern;
// `--design` searches the loops that tune what is asked with a given
// capacitor.
#include <cstdio>
#include <span>
#include <string_view>

#include "cmdline/run.h"
#include "magloop/deck_output.h"
#include "magloop/design_output.h"
#include "magloop/loop_row.h"
#include "magloop/pattern_output.h"

int main(int argc, char** argv) {
  magloop::MagloopProgram program;
  // Without options: the short help, as -h gives it.
  static const char* const kShortHelp[] = {"-h"};
  std::span<const char* const> args(argv + 1, static_cast<std::size_t>(argc - 1));
  if (args.empty()) args = kShortHelp;
  if (magloop::AsksForDesign(args)) return magloop::RunDesignWithInterrupt(program, args);
  if (magloop::AsksForPattern(args)) return magloop::WritePattern(program, args, stdout, stderr);
  if (magloop::AsksForDeck(args)) return magloop::WriteDeck(program, args, stdout, stderr);
  return cmdline::RunCommandLine(program, args, stdout, stderr);
}
