// SPDX-License-Identifier: GPL-3.0-or-later
// The chart on the terminal: the properties a reader relies on (a monotone
// curve draws monotone, the value axis holds every value, a constant draws
// flat, a row without results leaves a gap, the bands marked), read back
// from the braille dots written.
#include "cmdline/chart.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cmdline/tests/chart_fixture.h"
#include "cmdline/tests/chart_reader.h"

namespace cmdline {
using testing::Draw;
using testing::GoldenRows;
using testing::GoldenRequest;
using testing::MakeRow;
namespace {

std::vector<std::u32string> Lines(const std::string& text) { return testing::CodePointLines(text); }

// The braille dots of a chart: for each dot column, the dot rows set,
// counted from the top of the output.
std::map<int, std::set<int>> BrailleDots(const std::string& text) {
  static constexpr int kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  std::map<int, std::set<int>> dots;
  const auto lines = Lines(text);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    for (std::size_t col = 0; col < lines[row].size(); ++col) {
      const char32_t cp = lines[row][col];
      if (cp < 0x2800 || cp > 0x28FF) continue;
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 2; ++x) {
          if ((cp - 0x2800) & kBit[y][x]) dots[static_cast<int>(col) * 2 + x].insert(static_cast<int>(row) * 4 + y);
        }
      }
    }
  }
  return dots;
}

ChartStyle Braille(int columns = 80, int rows = 12) { return {columns, rows, Glyphs::kBraille, false}; }

PlotRequest OneKey(double low, double high) {
  PlotRequest request;
  request.keys = {0};
  request.low = low;
  request.high = high;
  return request;
}

std::vector<Row> Sweep(double low, double high, int n, const std::function<double(double)>& f) {
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i) {
    const double x = low + (high - low) * i / (n - 1);
    rows.push_back(MakeRow(x, {f(x)}));
  }
  return rows;
}

TEST(ChartTest, AMonotoneCurveDrawsMonotone) {
  struct Case {
    const char* what;
    std::function<double(double)> f;
    bool rising;
    int points;
  } cases[] = {
      {"rising line", [](double x) { return 3 * x - 20; }, true, 50},
      {"falling, more than two decades (log axis)", [](double x) { return 1e6 / (x * x * x); }, false, 200},
      {"rising steeply through few points", [](double x) { return std::exp(x); }, true, 7},
      {"falling slowly, many points per column", [](double x) { return 100 - x / 1000; }, false, 5000},
  };
  for (const Case& c : cases) {
    const auto dots = BrailleDots(Draw(Sweep(1, 10, c.points, c.f), OneKey(1, 10), Braille()));
    ASSERT_GT(dots.size(), 20u) << c.what;
    // Rows count from the top: a rising curve goes up as it goes right.
    int previous_top = 0, previous_bottom = 0;
    bool first = true;
    for (const auto& [x, rows] : dots) {
      const int top = *rows.begin(), bottom = *rows.rbegin();
      if (!first) {
        if (c.rising) {
          EXPECT_LE(top, previous_top) << c.what << " at dot column " << x;
          EXPECT_LE(bottom, previous_bottom) << c.what << " at dot column " << x;
        } else {
          EXPECT_GE(top, previous_top) << c.what << " at dot column " << x;
          EXPECT_GE(bottom, previous_bottom) << c.what << " at dot column " << x;
        }
      }
      previous_top = top;
      previous_bottom = bottom;
      first = false;
    }
    // Joined: no column of the plot's width is left without a dot.
    EXPECT_EQ(dots.rbegin()->first - dots.begin()->first + 1, static_cast<int>(dots.size())) << c.what;
  }
}

TEST(ChartTest, ValueAxisHoldsEveryValueAtRoundTicks) {
  struct Case {
    double min, max;
    bool log;
    int intervals;
  } cases[] = {
      {0.37, 0.41, false, 4},    {-12.5, 87.25, false, 3}, {199.8, 199.8, false, 3},  // a constant
      {0, 0, false, 4},          {-3e-7, -1e-7, false, 5}, {1.5e30, 3.4e38, true, 4},
      {0.0123, 98.7, true, 3},   {2.5, 2.5, true, 3},      {100, 100, true, 8},       {7e-6, 7.000001e-6, false, 4},
  };
  for (const Case& c : cases) {
    const ValueAxis axis = MakeValueAxis(c.min, c.max, true, c.log, c.intervals);
    const std::string what = std::to_string(c.min) + ".." + std::to_string(c.max);
    EXPECT_LE(axis.low, c.min) << what;
    EXPECT_GE(axis.high, c.max) << what;
    EXPECT_LT(axis.low, axis.high) << what;
    ASSERT_GE(axis.ticks.size(), 2u) << what;
    EXPECT_EQ(axis.ticks.front().value, axis.low) << what;
    EXPECT_EQ(axis.ticks.back().value, axis.high) << what;
    if (!c.log) {
      EXPECT_LE(axis.ticks.size(), static_cast<std::size_t>(c.intervals) + 1) << what;
    }
    for (std::size_t i = 0; i < axis.ticks.size(); ++i) {
      const Tick& t = axis.ticks[i];
      if (i > 0) {
        EXPECT_GT(t.value, axis.ticks[i - 1].value) << what;
      }
      // The label is the tick's value in few digits.
      EXPECT_LE(t.label.size(), 12u) << what << ": " << t.label;
      EXPECT_NEAR(std::strtod(t.label.c_str(), nullptr), t.value, std::fabs(t.value) * 1e-9) << what;
    }
  }
  EXPECT_EQ(DecimalLabel(15, -1), "1.5");
  EXPECT_EQ(DecimalLabel(-25, -3), "-0.025");
  EXPECT_EQ(DecimalLabel(3, 3), "3000");
  EXPECT_EQ(DecimalLabel(2, -9), "2e-9");
  EXPECT_EQ(DecimalLabel(15, 8), "1.5e9");
  EXPECT_EQ(DecimalLabel(0, -3), "0");
}

TEST(ChartTest, EveryValueLandsInsideThePlotAndAConstantDrawsFlat) {
  // Values at the extremes of the axis are drawn, not clipped: the lowest
  // and highest values reach the plot's bottom and top dot rows exactly
  // when the axis ends at them.
  const auto ramp = Draw(Sweep(1, 2, 11, [](double x) { return 10 * x; }), OneKey(1, 2), Braille());
  const auto ramp_dots = BrailleDots(ramp);
  const int plot_top = 2 * 4, plot_bottom = (12 - 3) * 4 - 1;  // below the title and heading, above the axis
  EXPECT_EQ(*ramp_dots.begin()->second.rbegin(), plot_bottom) << ramp;   // 10 at the axis' 10
  EXPECT_EQ(*ramp_dots.rbegin()->second.begin(), plot_top) << ramp;      // 20 at the axis' 20
  for (double value : {0.0, 199.8, -4.25, 1e-30}) {
    const std::string chart = Draw(Sweep(1, 2, 30, [&](double) { return value; }), OneKey(1, 2), Braille());
    const auto dots = BrailleDots(chart);
    std::set<int> rows;
    for (const auto& [x, ys] : dots) rows.insert(ys.begin(), ys.end());
    EXPECT_EQ(rows.size(), 1u) << value << ":\n" << chart;
    EXPECT_EQ(chart.find("nan"), std::string::npos) << chart;
    EXPECT_EQ(chart.find("inf"), std::string::npos) << chart;
  }
}

TEST(ChartTest, RowsWithoutResultsLeaveAGapNotALine) {
  // A falling line with a loop too big in the middle, and a row whose value
  // is not drawable on a logarithmic axis.
  std::vector<Row> rows = Sweep(1, 3, 21, [](double x) { return 50 - 10 * x; });
  rows[10] = MakeRow(2, {});
  const std::string chart = Draw(rows, OneKey(1, 3), Braille());
  const auto dots = BrailleDots(chart);
  // The plot's dot columns from the first to the last dot: exactly one run
  // of empty columns, around 2 MHz, in the middle.
  const int first = dots.begin()->first, last = dots.rbegin()->first;
  std::vector<int> empty;
  for (int x = first; x <= last; ++x) {
    if (!dots.count(x)) empty.push_back(x);
  }
  ASSERT_FALSE(empty.empty()) << chart;
  EXPECT_EQ(empty.back() - empty.front() + 1, static_cast<int>(empty.size())) << chart;
  const int middle = (first + last) / 2;
  EXPECT_LE(empty.front(), middle) << chart;
  EXPECT_GE(empty.back(), middle) << chart;

  PlotRequest log = OneKey(1, 3);
  log.log = true;
  std::vector<Row> signs = Sweep(1, 3, 21, [](double x) { return x - 2; });  // 0 at 2 MHz, below it negative
  const auto log_dots = BrailleDots(Draw(signs, log, Braille()));
  ASSERT_FALSE(log_dots.empty());
  EXPECT_GT(log_dots.begin()->first, first + (last - first) / 2) << "only the values above 0 are drawn";
}

TEST(ChartTest, TheChartFillsItsSizeAndDrawsFromValuesNotShownTexts) {
  for (const auto& [columns, rows] : {std::pair{40, 12}, std::pair{80, 24}, std::pair{123, 45}}) {
    const std::string chart = Draw(GoldenRows(), GoldenRequest({0, 1}), Braille(columns, rows));
    const auto lines = Lines(chart);
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(rows));
    for (const auto& line : lines) EXPECT_LE(line.size(), static_cast<std::size_t>(columns));
    EXPECT_EQ(chart.find('?'), std::string::npos);
    EXPECT_EQ(chart.find("shown"), std::string::npos);
  }
  // Two rows with the same shown text but values apart draw at two heights.
  std::vector<Row> rows = {MakeRow(1, {1}), MakeRow(2, {2})};
  const auto dots = BrailleDots(Draw(rows, OneKey(1, 2), Braille()));
  EXPECT_NE(*dots.begin()->second.begin(), *dots.rbegin()->second.begin());
}

TEST(ChartTest, BandsAreMarkedOnTheAxisAndNamedUnderIt) {
  const std::string chart = Draw(GoldenRows(), GoldenRequest({0}), {80, 12, Glyphs::kAscii, false});
  const auto lines = Lines(chart);
  ASSERT_EQ(lines.size(), 12u);
  const std::u32string& rule = lines[9];
  const std::u32string& names = lines[11];
  // The axis runs from column 5 (after "3000|") to 79 at 3.5 to 30 MHz.
  const int x0 = static_cast<int>(rule.find(U'+')) + 1;
  auto column_of = [&](double mhz) { return x0 + static_cast<int>(std::lround((mhz - 3.5) / 26.5 * (79 - x0))); };
  for (double mhz : {3.5, 7.1, 10.12, 14.2, 21.2, 29.0}) EXPECT_EQ(rule[column_of(mhz)], U'=') << mhz;
  for (double mhz : {5.0, 9.0, 12.0, 17.0, 26.0}) EXPECT_NE(rule[column_of(mhz)], U'=') << mhz;
  for (const char32_t* name : {U"80m", U"40m", U"20m", U"15m", U"10m"}) {
    EXPECT_NE(names.find(name), std::u32string::npos) << chart;
  }
  EXPECT_EQ(names.find(U"6m"), std::u32string::npos) << "50 MHz is outside the sweep";
}

TEST(ChartTest, ColourOnlyWhenChosen) {
  const std::string plain = Draw(GoldenRows(), GoldenRequest({0}), {80, 12, Glyphs::kBraille, false});
  const std::string coloured = Draw(GoldenRows(), GoldenRequest({0}), {80, 12, Glyphs::kBraille, true});
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[36m"), std::string::npos);  // the curve
  EXPECT_NE(coloured.find("\x1b[32m"), std::string::npos);  // the bands
  // Every line that starts a colour ends it.
  for (const auto& line : Lines(coloured)) {
    const std::size_t last = line.rfind(U'\x1b');
    if (last != std::u32string::npos) {
      EXPECT_EQ(line.substr(last, 4), U"\x1b[0m");
    }
  }
  // The same chart once the escapes are taken out.
  std::string stripped;
  for (std::size_t i = 0; i < coloured.size(); ++i) {
    if (coloured[i] == '\x1b') i = coloured.find('m', i);
    else stripped += coloured[i];
  }
  EXPECT_EQ(stripped, plain);
}

TEST(ChartTest, GlyphsAndColourAreChosenFromTheEnvironment) {
  struct GlyphCase {
    const char *lc_all, *lc_ctype, *lang, *term;
    Glyphs expected;
  } glyph_cases[] = {
      {nullptr, nullptr, "en_GB.UTF-8", "xterm-256color", Glyphs::kBraille},
      {nullptr, nullptr, "de_DE.utf8", "screen", Glyphs::kBraille},
      {nullptr, nullptr, "en_GB.UTF-8", "linux", Glyphs::kBlocks},  // the Linux console
      {"C", nullptr, "en_GB.UTF-8", "xterm", Glyphs::kAscii},       // LC_ALL first
      {"", "C.UTF-8", "C", "xterm", Glyphs::kBraille},              // an empty one does not count
      {nullptr, nullptr, "POSIX", "xterm", Glyphs::kAscii},
      {nullptr, nullptr, nullptr, nullptr, Glyphs::kAscii},
      {nullptr, nullptr, "en_US.ISO-8859-1", "linux", Glyphs::kAscii},
  };
  for (const GlyphCase& c : glyph_cases) {
    EXPECT_EQ(ChooseGlyphs(c.lc_all, c.lc_ctype, c.lang, c.term), c.expected)
        << (c.lang ? c.lang : "-") << " " << (c.term ? c.term : "-");
  }
  struct ColourCase {
    ColourWhen when;
    bool terminal;
    const char* no_color;
    bool expected;
  } colour_cases[] = {
      {ColourWhen::kAuto, true, nullptr, true},     {ColourWhen::kAuto, false, nullptr, false},
      {ColourWhen::kAuto, true, "1", false},        {ColourWhen::kAuto, true, "", true},
      {ColourWhen::kAlways, false, "1", true},      {ColourWhen::kNever, true, nullptr, false},
  };
  for (const ColourCase& c : colour_cases) {
    EXPECT_EQ(ChooseColour(c.when, c.terminal, c.no_color), c.expected)
        << static_cast<int>(c.when) << c.terminal << (c.no_color ? c.no_color : "-");
  }
}

}  // namespace
}  // namespace cmdline
