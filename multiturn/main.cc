// coilcalc: the multi-turn magnetic loop calculator.
#include <cstdio>
#include <memory>
#include <string>

#include "console/terminal.h"
#include "multiturn/coilcalc.h"

int main() {
  std::string error;
  std::unique_ptr<console::Terminal> terminal =
      console::OpenTerminal({.keys_from_tty = false, .allow_teletype = true, .row_25_optional = true}, &error);
  if (!terminal) {
    std::fprintf(stderr, "coilcalc: %s\n", error.c_str());
    return 1;
  }
  const int code = multiturn::RunCoilcalc(terminal->console());
  terminal->Finish();
  return code;
}
