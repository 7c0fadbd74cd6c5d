// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's geometry as golden text files: a fixed sweep in braille,
// block elements and ASCII, at 80x24 and 40x12 (the curve's cells, the
// ticks' labels, the gap at a loop too big, the band marks).
//
// MAGLOOP_REGENERATE_GOLDEN=1 writes the files instead, and the test then
// reports itself skipped; read the diff through before keeping it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cmdline/tests/chart_fixture.h"
#include "console/tests/golden.h"

namespace cmdline::testing {
namespace {

std::string FixturePath(const std::string& name) { return std::string(CMDLINE_FIXTURES) + "/" + name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ChartGoldenTest, FixedSweepInEachGlyphSetAndSize) {
  struct Case {
    const char* file;
    Glyphs glyphs;
    int columns, rows;
    std::vector<std::size_t> keys;
  } cases[] = {
      {"chart_braille_80x24.txt", Glyphs::kBraille, 80, 24, {0, 1}},
      {"chart_ascii_80x24.txt", Glyphs::kAscii, 80, 24, {0, 1}},
      {"chart_braille_40x12.txt", Glyphs::kBraille, 40, 12, {0}},
      {"chart_ascii_40x12.txt", Glyphs::kAscii, 40, 12, {0}},
      {"chart_blocks_40x12.txt", Glyphs::kBlocks, 40, 12, {1}},
  };
  const bool write = console::testing::RegeneratingGolden();
  for (const Case& c : cases) {
    const std::string chart = Draw(GoldenRows(), GoldenRequest(c.keys), {c.columns, c.rows, c.glyphs, false});
    if (write) {
      std::ofstream(FixturePath(c.file)) << chart;
      continue;
    }
    EXPECT_EQ(chart, ReadFile(FixturePath(c.file))) << c.file << ":\n" << chart;
  }
  if (write) GTEST_SKIP() << "wrote the golden charts into " << CMDLINE_FIXTURES;
}

}  // namespace
}  // namespace cmdline::testing
