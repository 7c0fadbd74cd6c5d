// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/tests/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "console/tests/test_support.h"

namespace console::testing {

std::string GoldenScreen(const Screen& s) {
  std::ostringstream out;
  out << s.Text() << "-- colours\n" << s.ColourRuns() << "-- cursor " << s.CursorScreenCol() << ","
      << s.CursorScreenRow() << "\n";
  return out.str();
}

bool RegeneratingGolden() {
  const char* value = std::getenv(kRegenerateVariable);
  return value != nullptr && std::string_view(value) != "" && std::string_view(value) != "0";
}

std::string GoldenPath(const std::string& dir, const std::string& name) { return dir + "/" + name + ".screen"; }

void ExpectGolden(const Screen& screen, const std::string& dir, const std::string& name) {
  const std::string path = GoldenPath(dir, name);
  const std::string actual = GoldenScreen(screen);
  if (RegeneratingGolden()) {
    std::ofstream out(path, std::ios::binary);
    out << actual;
    ASSERT_TRUE(out.good()) << "cannot write " << path;
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream probe(path);
  ASSERT_TRUE(probe.good()) << "missing fixture " << path;
  EXPECT_EQ(actual, ReadFile(path)) << "screen differs from " << path;
}

}  // namespace console::testing
