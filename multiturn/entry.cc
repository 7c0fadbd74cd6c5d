// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/entry.h"

#include <optional>

#include "multiturn/arith.h"
#include "multiturn/line_editor.h"
#include "multiturn/scan_number.h"

namespace multiturn {
namespace {

// Runs prompted entries until `convert` accepts a line. `convert` returns
// whether the line was good and, for a bad one, the fault it met, if any.
template <typename Convert>
void RunEntry(Session& session, std::string_view prompt, Convert convert) {
  for (;;) {
    PrintText(session, prompt);
    PrintText(session, "? ");
    const std::string line = EditLine(session);
    LineEnd(session);
    std::optional<Fault> fault;
    if (convert(line, fault)) return;
    // The bad line stays on the screen, with an empty row under it.
    LineEnd(session);
    if (fault) PrintTextLine(session, FaultMessage(*fault));
    PrintTextLine(session, "Redo from start");
  }
}

}  // namespace

float ReadNumberEntry(Session& session, std::string_view prompt) {
  float value = 0;
  RunEntry(session, prompt, [&](const std::string& line, std::optional<Fault>& fault) {
    const NumberEntry entry = ConvertNumberEntry(line);
    fault = entry.fault;
    if (entry.ok) value = entry.value;
    return entry.ok;
  });
  return value;
}

std::string ReadTextEntry(Session& session, std::string_view prompt) {
  std::string text;
  RunEntry(session, prompt, [&](const std::string& line, std::optional<Fault>& fault) {
    fault.reset();
    TextEntry entry = ConvertTextEntry(line);
    if (entry.ok) text = std::move(entry.text);
    return entry.ok;
  });
  return text;
}

}  // namespace multiturn
