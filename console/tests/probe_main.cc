// SPDX-License-Identifier: GPL-3.0-or-later
// A small program on the real console for the end-to-end tests: draws cells
// in several colours and glyphs, then echoes every key it decodes until a
// key ends it.
//   q: exit 0   x: exit 3   k: abort (a crash)   b: bell   t: tone
//   c: block cursor   u: underline cursor   h: hidden cursor
//   f: a fault line written plainly, then exit 0
// Options: --teletype (accept redirected output or a dumb terminal),
// --keys-from-tty (keys from the terminal when standard input is a file).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/colours.h"
#include "console/terminal.h"

namespace {

std::string Describe(const console::Key& key) {
  switch (key.kind) {
    case console::Key::Kind::kChar: return "char " + std::to_string(key.code);
    case console::Key::Kind::kScan: return "scan " + std::to_string(key.code);
    case console::Key::Kind::kBreak: return "break";
    case console::Key::Kind::kEnd: return "end " + std::to_string(key.status);
  }
  return "?";
}

void DrawTestCard(console::Console& con) {
  con.SetColours(console::kLightGrey, console::kBlack);
  con.Clear();
  con.SetColours(console::kYellow, console::kBlue);
  con.Write("PROBE yellow on blue");
  con.MoveCursor(1, 2);
  con.SetColours(console::kLightGreen, console::kBlack);
  con.Write("\x01\x0e\x1b\xc4\xdb\x7f\xb0");  // smiley, note, arrow, line, block, house, shade
  con.MoveCursor(1, 3);
  con.SetColours(console::kWhite, console::kRed);
  con.Write("white/red");
  con.SetColours(console::kBlack, console::kLightGrey);
  con.Write("black/grey");
  con.SetColours(console::kLightMagenta, console::kGreen);
  con.Write("magenta/green");
  con.SetColours(console::kBrown, console::kCyan);
  con.Write("brown/cyan");
  con.SetColours(console::kLightBlue, console::kMagenta);
  con.Write("ltblue/magenta");
  con.MoveCursor(1, 25);
  con.SetColours(console::kLightCyan, console::kBrown);
  con.Write("last row");
  con.SetColours(console::kLightGrey, console::kBlack);
  con.MoveCursor(1, 4);
  con.Write("ready");
}

int Run(console::Console& con) {
  DrawTestCard(con);
  for (int count = 1;; ++count) {
    console::Key key = con.ReadKey();
    con.MoveCursor(1, 5);
    con.Write("key " + std::to_string(count) + ": " + Describe(key) + "          ");
    if (key.kind == console::Key::Kind::kEnd) return key.status;
    if (key.kind != console::Key::Kind::kChar) continue;
    switch (key.code) {
      case 'q': return 0;
      case 'x': return 3;
      case 'k': con.Present(); std::abort();
      case 'b': con.Bell(); break;
      case 't': con.Tone(400, 9); break;
      case 'c': con.SetCursorShape(console::CursorShape::kBlock); break;
      case 'u': con.SetCursorShape(console::CursorShape::kUnderline); break;
      case 'h': con.SetCursorShape(console::CursorShape::kHidden); break;
      case 'f':
        con.MoveCursor(1, 24);
        con.WritePlain("\r\nRuntime error 200\r\n");
        return 0;
      default: break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  console::TerminalOptions options;
  options.program = "console_probe";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--teletype") == 0) options.allow_teletype = true;
    if (std::strcmp(argv[i], "--keys-from-tty") == 0) options.keys_from_tty = true;
  }
  std::string error;
  auto terminal = console::OpenTerminal(options, &error);
  if (!terminal) {
    std::fprintf(stderr, "console_probe: %s\n", error.c_str());
    return 1;
  }
  int code = Run(terminal->console());
  terminal->Finish();
  return code;
}
