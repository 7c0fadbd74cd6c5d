// SPDX-License-Identifier: GPL-3.0-or-later
// How much the real-terminal display sends, and how long it takes, to bring
// the terminal up to date after k cells changed: k = 1 (a cursor-sized
// change), 15 (an echoed number), 2000 (a whole new 80x25 screen). The
// display writes into a pipe that the benchmark drains and counts.
//
// The bytes are compared with the least those cells need, computed here
// from the changed cells alone: each cell's glyph bytes, one cursor move
// ("\x1b[R;CH") per run of adjacent changed cells on a row, and one colour
// change ("\x1b[F;Bm") per run of equal colours among the changed cells.
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "console/colours.h"
#include "console/curses_display.h"
#include "console/glyphs.h"
#include "console/screen.h"

namespace console {
namespace {

int AnsiColour(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] | (pc & 8);
}

// The least bytes that bring `before` to `after`, as described above.
size_t LeastBytes(const Screen& before, const Screen& after) {
  size_t bytes = 0;
  int last_fg = -1, last_bg = -1;
  for (int row = 1; row <= kRows; ++row) {
    bool in_run = false;
    for (int col = 1; col <= kColumns; ++col) {
      const Cell& cell = after.At(col, row);
      if (cell == before.At(col, row)) {
        in_run = false;
        continue;
      }
      if (!in_run) bytes += ("\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H").size();
      in_run = true;
      if (cell.fg != last_fg || cell.bg != last_bg) {
        int fg = AnsiColour(cell.fg), bg = AnsiColour(cell.bg);
        int fg_code = fg < 8 ? 30 + fg : 90 + fg - 8;
        bytes += ("\x1b[" + std::to_string(fg_code) + ";" + std::to_string(40 + bg) + "m").size();
        last_fg = cell.fg;
        last_bg = cell.bg;
      }
      bytes += GlyphUtf8(cell.ch).size();
    }
  }
  return bytes;
}

// Two screens differing in exactly `k` cells.
void MakeScreens(int k, Screen& a, Screen& b) {
  auto card = [](Screen& s, int fg, int bg, char base) {
    s.SetColours(fg, bg);
    s.Clear();
    for (int row = 1; row <= kRows; ++row) {
      s.MoveCursor(1, row);
      std::string line;
      for (int col = 0; col < kColumns - (row == kRows ? 1 : 0); ++col)
        line += static_cast<char>(base + (row + col) % 26);
      s.Write(line);
    }
  };
  if (k == kColumns * kRows) {
    // A whole new screen: other characters, colours and glyphs.
    card(a, 14, 1, 'A');
    card(b, 15, 4, 'a');
    b.MoveCursor(1, 12);
    b.Write("\xc9\xcd\xcd\xbb\xb0\xb1\xb2\xdb");
    b.SetColours(console::kLightGreen, console::kBlack);
    b.MoveCursor(1, 13);
    b.Write(std::string(80, '\xc4'));
    // The bottom-right cell too.
    a.SetWindow(80, 25, 80, 25);
    a.Write("Z");
    b.SetWindow(80, 25, 80, 25);
    b.Write("z");
    return;
  }
  card(a, 14, 1, 'A');
  card(b, 14, 1, 'A');
  // k cells in the middle of row 12, an echoed entry: other characters in
  // another colour.
  b.SetColours(console::kWhite, console::kGreen);
  b.MoveCursor(30, 12);
  b.Write(std::string(static_cast<size_t>(k), '7'));
}

long PeakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

void BM_Present(benchmark::State& state) {
  const int k = static_cast<int>(state.range(0));
  std::setlocale(LC_ALL, "C.UTF-8");
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    state.SkipWithError("pipe");
    return;
  }
  fcntl(pipe_fds[1], F_SETPIPE_SZ, 1 << 20);
  fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  FILE* out = fdopen(pipe_fds[1], "w");
  std::string error;
  auto display = CursesDisplay::Open("xterm-256color", out, stdin, &error);
  if (!display) {
    state.SkipWithError(error.c_str());
    return;
  }
  char sink[1 << 16];
  auto drain = [&] {
    size_t total = 0;
    for (;;) {
      ssize_t n = read(pipe_fds[0], sink, sizeof sink);
      if (n <= 0) return total;
      total += static_cast<size_t>(n);
    }
  };
  Screen a, b;
  MakeScreens(k, a, b);
  display->Present(a);
  drain();

  size_t bytes = 0;
  size_t frames = 0;
  bool show_b = true;
  for (auto _ : state) {
    display->Present(show_b ? b : a);
    bytes += drain();
    ++frames;
    show_b = !show_b;
  }
  size_t least = (LeastBytes(a, b) + LeastBytes(b, a)) / 2;
  double per_frame = static_cast<double>(bytes) / static_cast<double>(frames);
  state.counters["bytes"] = per_frame;
  state.counters["least"] = static_cast<double>(least);
  state.counters["ratio"] = per_frame / static_cast<double>(least);
  display->Finish();
  drain();
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
  std::fclose(out);
  close(pipe_fds[0]);
}
BENCHMARK(BM_Present)->Arg(1)->Arg(15)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace console

BENCHMARK_MAIN();
