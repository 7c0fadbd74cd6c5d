// The single-turn loop calculator on the real terminal. It always reads the
// keyboard, also when standard input is redirected, and it needs a screen it
// can address: there is no teletype form of its full-screen layout.
#include <cstdio>
#include <memory>
#include <string>

#include "console/terminal.h"
#include "singleturn/hoopeff.h"

int main() {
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
