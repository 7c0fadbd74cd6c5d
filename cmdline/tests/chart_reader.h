// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a braille chart back for the tests: its title, and for each chart
// its heading, its value axis' ends (the top and bottom tick labels) and
// its dots, counted from the plot's bottom-left corner.
#pragma once

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace cmdline::testing {

// The code points of a UTF-8 text, split into lines.
inline std::vector<std::u32string> CodePointLines(const std::string& text) {
  std::vector<std::u32string> lines(1);
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n && i + k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    if (cp == U'\n') lines.emplace_back();
    else lines.back() += cp;
  }
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

inline std::string Ascii(const std::u32string& text) {
  std::string s;
  for (char32_t c : text) s += c < 0x80 ? static_cast<char>(c) : '?';
  return s;
}

struct ChartReader {
  struct Plot {
    std::string heading;
    bool log = false;
    double low = 0, high = 0;  // the bottom and top tick labels
    int dot_columns = 0, dot_rows = 0;
    std::set<std::pair<int, int>> dots;  // (x, y from the bottom)
    bool Dot(int x, int y) const { return dots.count({x, y}) > 0; }
  };

  explicit ChartReader(const std::string& text) {
    const auto lines = CodePointLines(text);
    if (lines.empty()) return;
    title = Ascii(lines[0]);
    // The abscissa's line: blanks, then the corner.
    std::size_t rule = 1;
    while (rule < lines.size() && lines[rule].find(U'└') == std::u32string::npos) ++rule;
    if (rule == lines.size()) return;
    const std::size_t margin = lines[rule].find(U'└');
    if (rule + 1 < lines.size()) axis_labels = Ascii(lines[rule + 1]);
    if (rule + 2 < lines.size()) axis_names = Ascii(lines[rule + 2]);
    axis_margin = static_cast<int>(margin);
    const int width = static_cast<int>(lines[rule].size() - margin - 1);
    std::vector<std::u32string> rows;
    auto finish = [&] {
      if (charts.empty()) return;
      Plot& p = charts.back();
      p.dot_columns = width * 2;
      p.dot_rows = static_cast<int>(rows.size()) * 4;
      static constexpr int kBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
      for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = margin + 1; c < rows[r].size(); ++c) {
          const char32_t cp = rows[r][c];
          if (cp < 0x2800 || cp > 0x28FF) continue;
          for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 2; ++x) {
              if ((cp - 0x2800) & kBit[y][x]) {
                p.dots.insert({static_cast<int>(c - margin - 1) * 2 + x, p.dot_rows - 1 - (static_cast<int>(r) * 4 + y)});
              }
            }
          }
        }
      }
      rows.clear();
    };
    for (std::size_t i = 1; i < rule; ++i) {
      const std::u32string& line = lines[i];
      const char32_t axis = line.size() > margin ? line[margin] : U' ';
      if (axis != U'┤' && axis != U'│') {
        finish();
        charts.emplace_back();
        charts.back().heading = Ascii(line);
        charts.back().log = charts.back().heading.find("log scale") != std::string::npos;
        continue;
      }
      if (axis == U'┤' && !charts.empty()) {
        const double v = std::strtod(Ascii(line.substr(0, margin)).c_str(), nullptr);
        if (rows.empty()) charts.back().high = v;
        charts.back().low = v;
      }
      rows.push_back(line);
    }
    finish();
  }

  std::string title;
  std::vector<Plot> charts;
  // The two lines under the abscissa's rule: its tick labels with the unit
  // before them (ending at `axis_margin`), and the band names or the
  // input's name.
  std::string axis_labels, axis_names;
  int axis_margin = 0;
};

}  // namespace cmdline::testing
