// SPDX-License-Identifier: GPL-3.0-or-later
// The single-turn loop calculator. Without arguments it runs on the real
// terminal: it always reads the keyboard, also when standard input is
// redirected, and it needs a screen it can address (there is no teletype
// form of its full-screen layout). With any argument it runs the
// command-line mode, which never opens the terminal.
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "cmdline/run.h"
#include "console/terminal.h"
#include "singleturn/hoopeff.h"
#include "singleturn/loop_row.h"

namespace {

int RunScreens() {
  std::string error;
  std::unique_ptr<console::Terminal> terminal =
      console::OpenTerminal({.keys_from_tty = true, .allow_teletype = false, .program = "hoopeff"}, &error);
  if (!terminal) {
    std::fprintf(stderr, "hoopeff: %s\n", error.c_str());
    return 1;
  }
  const int code = singleturn::RunHoopeff(terminal->console());
  terminal->Finish();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    singleturn::HoopeffProgram program;
    return cmdline::RunCommandLine(program, std::span<const char* const>(argv + 1, argc - 1), stdout,
                                   stderr);
  }
  return RunScreens();
}
