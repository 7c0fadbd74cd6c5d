// SPDX-License-Identifier: GPL-3.0-or-later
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

// The last cursor-shape sequence in `output`: a cursor style (ESC [ N SP q)
// or the Linux console's cursor size (ESC [ ? N c); empty when none.
inline std::string LastCursorShape(std::string_view output) {
  std::string last;
  for (size_t i = output.find('\x1b'); i != std::string_view::npos; i = output.find('\x1b', i + 1)) {
    size_t j = i + 1;
    if (j >= output.size() || output[j] != '[') continue;
    ++j;
    const bool linux_size = j < output.size() && output[j] == '?';
    if (linux_size) ++j;
    const size_t digits = j;
    while (j < output.size() && output[j] >= '0' && output[j] <= '9') ++j;
    if (j == digits || j >= output.size()) continue;
    if (linux_size && output[j] == 'c') last = std::string(output.substr(i, j + 1 - i));
    if (!linux_size && output[j] == ' ' && j + 1 < output.size() && output[j + 1] == 'q')
      last = std::string(output.substr(i, j + 2 - i));
  }
  return last;
}

// Types `key` once the program waits for it, and waits for the end: the
// fault stop and the break drop the keys typed during their short pause, so
// a key typed earlier would be lost by design.
inline ExitStatus PressKeyAtKeyWait(VtSession& s, std::string_view key, int timeout_ms = 10000) {
  if (!s.WaitBlockedOnInput(timeout_ms)) {
    ExitStatus status = s.WaitExit(0);
    if (status.timed_out) ADD_FAILURE() << "the program never waited for a key";
    return status;
  }
  s.Type(key);
  return s.WaitExit(timeout_ms);
}

}  // namespace console::vt
