// SPDX-License-Identifier: GPL-3.0-or-later
// A sweep over frequency drawn as text on standard output: one chart per
// result, stacked, sharing the frequency axis, in braille dots, block
// elements or plain ASCII. The rows are binned as they come into a fixed
// number of columns, so memory does not grow with the rows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cmdline/plot.h"
#include "cmdline/writer.h"

namespace cmdline {

// How the curves are drawn: Unicode braille (2x4 dots a cell), Unicode
// quadrant blocks (2x2) or ASCII (1x3: ' - .).
enum class Glyphs { kBraille, kBlocks, kAscii };

enum class ColourWhen { kAuto, kAlways, kNever };

struct ChartStyle {
  int columns = 80, rows = 24;
  Glyphs glyphs = Glyphs::kAscii;
  bool colour = false;
};

inline constexpr int kMinChartColumns = 40, kMinChartRows = 12;
inline constexpr int kMaxChartColumns = 500, kMaxChartRows = 250;
// Each chart's rows, its heading line included.
inline constexpr int kMinRowsPerChart = 8;
// The title above the charts, and the axis, its labels and the band names
// below them.
inline constexpr int kChartFrameRows = 4;

// How many charts fit in `rows` lines.
int ChartsThatFit(int rows);

// The glyphs for a locale and a terminal type (null: not set): braille
// when the character set is UTF-8, except on the Linux console, whose fonts
// often lack braille and get blocks; ASCII otherwise. The locale is the
// first set of LC_ALL, LC_CTYPE and LANG, as the C library takes it.
Glyphs ChooseGlyphs(const char* lc_all, const char* lc_ctype, const char* lang, const char* term);

// Colour or not: `auto` colours only a terminal and only while NO_COLOR is
// unset or empty; an explicit choice wins over NO_COLOR.
bool ChooseColour(ColourWhen when, bool terminal, const char* no_color);

std::unique_ptr<Writer> MakeChartWriter(Output& output, PlotRequest request, ChartStyle style);

// For a chart of another kind drawn in the same glyphs: the dots of one
// glyph cell across and down, and the glyph of a cell's dots (bit row * dx
// + column, from its top left).
struct DotCell {
  int dx, dy;
};
DotCell DotCellOf(Glyphs glyphs);
std::string GlyphOfDots(Glyphs glyphs, std::uint8_t bits);

}  // namespace cmdline
