// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/fault_stop.h"

#include <cstdio>

#include "console/keys.h"

namespace multiturn {
namespace {

// The last steps shared by the fault stop and the break.
[[noreturn]] void EndAfterStop(Session& session) {
  console::Console& con = session.console;
  con.StopTone();
  if (!con.InputRedirected() && !con.OutputRedirected()) {
    con.WritePlain("\r\n");
    con.WritePlain("Hit any key to return to system");
    con.Pause(kFaultPauseMs);
    con.DiscardKeys();
    const console::Key key = con.ReadKey();
    if (key.kind == console::Key::Kind::kEnd) throw ProgramEnd{key.status};
    con.WritePlain("\r\n");
  }
  throw ProgramEnd{0};
}

}  // namespace

std::string FaultLocation(int site) {
  // One code segment; each site gets its own 16-byte slot in it.
  const unsigned segment = 0x1000;
  const unsigned offset = (0x0100u + 0x10u * static_cast<unsigned>(site)) & 0xFFFFu;
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", segment, offset);
  return text;
}

void FaultStop(Session& session, std::string_view message, std::string_view location) {
  console::Console& con = session.console;
  con.WritePlain("\r\n");
  std::string line(message);
  line += " in ";
  line += "module ";
  line += "COILCALC";
  line += " at address ";
  line += location;
  con.WritePlain(line);
  con.WritePlain("\r\n");
  EndAfterStop(session);
}

void BreakStop(Session& session) {
  session.console.WritePlain("*Break*");
  EndAfterStop(session);
}

}  // namespace multiturn
