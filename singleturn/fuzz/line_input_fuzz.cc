// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator's line input and its number reading under any key stream,
// on the scripted console in a window. The first input byte picks what runs
// again and again until the run ends (bit 0: ReadTypedLine or ReadReal) and
// the window (bits 1..2: the one-row prompt row of the program, or a window
// of several rows inside the screen); the rest are keys (see
// ScriptFromBytes).
//
// Checked: a typed line never holds more than 126 characters, none of them
// a control character, and is followed by CR LF in the buffer; not one cell
// outside the window changes while the line input runs (a fault line is
// plain output and may, but only at the very end); the screen's colours and
// cursor after every line; the run ends only by the break (255), fault 106
// or the end of the keys (0); no key is read after the input's end.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/fuzz/fuzz_support.h"
#include "console/scripted.h"
#include "singleturn/fault_stop.h"
#include "singleturn/line_input.h"

namespace {

using fuzzing::Check;

constexpr console::Window kWindows[] = {
    {1, 25, 80, 25},  // the program's prompt row
    {1, 25, 80, 25},
    {10, 5, 60, 12},
    {41, 20, 80, 24},
};

using Cells = std::array<console::Cell, console::kColumns * console::kRows>;

Cells Snapshot(const console::Screen& screen) {
  Cells cells;
  for (int row = 1; row <= console::kRows; ++row)
    for (int col = 1; col <= console::kColumns; ++col) cells[(row - 1) * console::kColumns + col - 1] = screen.At(col, row);
  return cells;
}

bool Inside(const console::Window& w, int col, int row) {
  return col >= w.left && col <= w.right && row >= w.top && row <= w.bottom;
}

void CheckOutside(const console::Screen& screen, const console::Window& w, const Cells& before) {
  for (int row = 1; row <= console::kRows; ++row) {
    for (int col = 1; col <= console::kColumns; ++col) {
      if (Inside(w, col, row)) continue;
      Check(screen.At(col, row) == before[(row - 1) * console::kColumns + col - 1],
            "a cell outside the window changed", std::to_string(col) + "," + std::to_string(row));
    }
  }
}

// The pattern around the window, the window's own colours, and the untouched
// bottom row: the line input adds no other.
const fuzzing::ColourPairs kPairs = {
    {console::kGreen, console::kCyan}, {console::kYellow, console::kRed}, {console::kLightGrey, console::kBlack}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool read_reals = (data[0] & 1) != 0;
  const console::Window window = kWindows[(data[0] >> 1) & 3];
  const fuzzing::KeyScript keys = fuzzing::ScriptFromBytes(data + 1, size - 1);
  console::ScriptedConsole sc(keys.script);
  console::Console& console = sc.console();

  // A patterned screen around the window, so that any change shows.
  console.SetColours(console::kGreen, console::kCyan);
  for (int row = 1; row <= console::kRows; ++row) {
    console.MoveCursor(1, row);
    std::string text;
    for (int col = 1; col <= console::kColumns; ++col) text += static_cast<char>('A' + (row + col) % 26);
    if (row < console::kRows) console.Write(text);
  }
  console.SetWindow(window.left, window.top, window.right, window.bottom);
  console.SetColours(console::kYellow, console::kRed);
  console.Clear();
  console.Write(" Enter perimeter of loop, metres ....   ");
  const Cells before = Snapshot(sc.screen());

  // The screen is checked after each line rather than at every key: the
  // line input writes nothing but into its window, so a cell it wrote
  // outside would still show at the check.
  fuzzing::ProgramWatch watch(sc, kPairs, fuzzing::ProgramWatch::ScreenChecks::kNone);
  singleturn::LineInput input(console);
  int code = -1;
  try {
    for (;;) {
      if (read_reals) {
        input.ReadReal(singleturn::site::kEnterPerimeter);
      } else {
        input.ReadTypedLine();
        const std::string_view line = input.Pending();
        Check(line.size() >= 2 && line.size() <= singleturn::LineInput::kMaxLine + 2 && line.ends_with("\r\n"),
              "a typed line of more than 126 characters or without CR LF");
        for (size_t i = 0; i + 2 < line.size(); ++i)
          Check(static_cast<uint8_t>(line[i]) >= 32, "a control character in the typed line");
      }
      CheckOutside(sc.screen(), window, before);
      fuzzing::CheckScreen(sc.screen(), kPairs);
    }
  } catch (const singleturn::ProgramEnd& end) {
    code = end.exit_code;
  }
  Check(code == 0 || code == 255 || (code == singleturn::kFaultNotANumber && read_reals), "an end the line input does not have",
        std::to_string(code));
  if (code != singleturn::kFaultNotANumber) CheckOutside(sc.screen(), window, before);
  fuzzing::CheckScreen(sc.screen(), kPairs);
  return 0;
}
