// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers every test binary may use: how GoogleTest prints a Key, and
// a file's whole contents.
#pragma once

#include <ostream>
#include <string>

#include "console/keys.h"

namespace console {

// "Char(13)", "Scan(75)", "Break", "End(129)": found by GoogleTest through
// the argument's namespace, so that a failed comparison of keys reads well.
void PrintTo(const Key& key, std::ostream* os);

namespace testing {

// The file's bytes, or "" when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace testing
}  // namespace console
