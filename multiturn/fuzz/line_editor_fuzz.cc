// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator's line editor and its two prompted entries under any key
// stream, on the scripted console set up as the dialogue sets it up. The
// first input byte picks what runs again and again until the keys end: the
// bare line editor, the numeric entry or the text entry; the rest are keys
// (see ScriptFromBytes).
//
// Checked: no line or text longer than 255 characters; every number entered
// finite and printable in the free format; the bottom row blank or the
// function-key line while the dialogue runs (line output never reaches it);
// the screen's colours and cursor after every entry; the end only through
// the program's ends, and no key read after the input's end.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/colours.h"
#include "console/fuzz/fuzz_support.h"
#include "console/scripted.h"
#include "multiturn/entry.h"
#include "multiturn/fault_stop.h"
#include "multiturn/format_free.h"
#include "multiturn/fuzz/free_form_check.h"
#include "multiturn/line_editor.h"
#include "multiturn/line_output.h"

namespace {

using fuzzing::Check;

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void CheckBottomRow(const console::Screen& screen) {
  static const std::string kKeyLine = Trimmed(multiturn::FunctionKeyLine());
  const std::string row = screen.RowText(console::kRows);
  Check(row.empty() || row == kKeyLine, "the bottom row holds something else than the key line", row);
}

// The entries write in the colours the screen was cleared in, and only those.
const fuzzing::ColourPairs kPairs = {{console::kYellow, console::kBlue}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] % 3;
  const fuzzing::KeyScript keys = fuzzing::ScriptFromBytes(data + 1, size - 1);
  console::ScriptedConsole sc(keys.script);
  // The screen is checked after each entry rather than at every key, which
  // would cost more than the editing itself.
  fuzzing::ProgramWatch watch(sc, kPairs, fuzzing::ProgramWatch::ScreenChecks::kNone);
  multiturn::Session session(sc.console());
  multiturn::UseTextArea(session);
  sc.console().SetColours(console::kYellow, console::kBlue);
  multiturn::ClearScreen(session);

  try {
    for (;;) {
      switch (mode) {
        case 0: {
          multiturn::PrintText(session, " Frequency                (MHZ) ? ");
          const std::string line = multiturn::EditLine(session);
          Check(line.size() <= static_cast<size_t>(multiturn::kMaxLineLength), "a line over 255 characters");
          multiturn::LineEnd(session);
          break;
        }
        case 1: {
          const float value = multiturn::ReadNumberEntry(session, " Frequency                (MHZ) ");
          Check(std::isfinite(value), "an entered number that is not finite");
          fuzzing::CheckFreeForm(value, multiturn::FormatFree(value));
          break;
        }
        default: {
          const std::string text = multiturn::ReadTextEntry(session, " Name ");
          Check(text.size() <= static_cast<size_t>(multiturn::kMaxLineLength), "a text over 255 characters");
          break;
        }
      }
      CheckBottomRow(sc.screen());
      fuzzing::CheckScreen(sc.screen(), kPairs);
    }
  } catch (const multiturn::ProgramEnd& end) {
    Check(end.exit_code == 0, "an end other than 0", std::to_string(end.exit_code));
  }
  fuzzing::CheckScreen(sc.screen(), kPairs);
  return 0;
}
