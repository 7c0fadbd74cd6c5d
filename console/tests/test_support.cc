// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/tests/test_support.h"

#include <fstream>
#include <sstream>

namespace console {

void PrintTo(const Key& key, std::ostream* os) {
  switch (key.kind) {
    case Key::Kind::kChar: *os << "Char(" << int(key.code) << ")"; break;
    case Key::Kind::kScan: *os << "Scan(" << int(key.code) << ")"; break;
    case Key::Kind::kBreak: *os << "Break"; break;
    case Key::Kind::kEnd: *os << "End(" << key.status << ")"; break;
  }
}

namespace testing {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testing
}  // namespace console
