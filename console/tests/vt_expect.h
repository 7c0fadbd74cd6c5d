// Checks shared by the end-to-end tests that drive a program through the
// pseudo-terminal harness.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/tests/vt_harness.h"

namespace console::vt {

// The terminal is as it was before the program: every termios field, the
// cursor shown, the pen plain, and the normal screen all along.
inline void ExpectTerminalRestored(const VtSession& s) {
  std::string diff;
  EXPECT_TRUE(s.TermiosRestored(&diff)) << diff;
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_TRUE(s.PenIsDefault());
  EXPECT_FALSE(s.EverOnAltScreen());
}

// Types `key` until the program ends: the fault stop and the break drop the
// keys typed during their short pause, so the first key may be lost by
// design.
inline ExitStatus PressKeyUntilExit(VtSession& s, std::string_view key) {
  ExitStatus status;
  for (int attempt = 0; attempt < 40; ++attempt) {
    s.Type(key);
    status = s.WaitExit(250);
    if (!status.timed_out) break;
  }
  return status;
}

}  // namespace console::vt
