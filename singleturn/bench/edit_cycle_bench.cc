// SPDX-License-Identifier: GPL-3.0-or-later
// One edit cycle of the calculator on the terminal backend: the power
// changed in the edit menu (the entry prompt, the typed digits, Enter), the
// evaluation, the redrawn results panel and the edit prompt again, rendered
// by the ncurses display into a file whose growth counts the bytes sent.
//
// The bytes are set against the least that the changed cells need, counted
// at every presented screen (the display brings the terminal up to date at
// each key read, so the entry prompt and the typed digits are shown too):
// each changed cell's glyph, a cursor move wherever the next changed cell is
// not where the cursor stands, a colour change where its colours differ from
// the last ones sent, and a move that puts the cursor where the model has
// it. "net_least" counts the same between the edit prompt before and after
// the cycle only, as if nothing in between had to be shown.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/curses_display.h"
#include "console/glyphs.h"
#include "console/scripted.h"
#include "singleturn/hoopeff.h"

namespace {

using console::Cell;
using console::Key;
using console::Screen;

// Bytes of a cursor move "ESC [ row ; col H".
long MoveBytes(int col, int row) {
  return static_cast<long>(std::to_string(row).size() + std::to_string(col).size() + 4);
}

// The least bytes that bring a terminal showing `before`, with its pen in
// `fg`/`bg` and its cursor at `col`/`row`, to `after` with the cursor where
// the model has it. Updates the pen and the cursor.
long LeastBytes(const Screen& before, const Screen& after, int& fg, int& bg, int& cursor_col, int& cursor_row) {
  long bytes = 0;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int col = 1; col <= console::kColumns; ++col) {
      const Cell& a = before.At(col, row);
      const Cell& b = after.At(col, row);
      if (a == b) continue;
      if (col != cursor_col || row != cursor_row) bytes += MoveBytes(col, row);
      if (b.fg != fg && b.bg != bg) {
        bytes += 8;  // ESC [ 3x ; 4x m  (9x for a bright foreground)
      } else if (b.fg != fg || b.bg != bg) {
        bytes += 5;  // ESC [ 3x m
      }
      fg = b.fg;
      bg = b.bg;
      bytes += static_cast<long>(console::GlyphUtf8(b.ch).size());
      cursor_col = col + 1;
      cursor_row = row;
    }
  }
  if (after.CursorScreenCol() != cursor_col || after.CursorScreenRow() != cursor_row) {
    cursor_col = after.CursorScreenCol();
    cursor_row = after.CursorScreenRow();
    bytes += MoveBytes(cursor_col, cursor_row);
  }
  return bytes;
}

// Passes every Present on to the terminal display and adds up the least
// bytes each one needed.
class CountingDisplay : public console::Display {
 public:
  explicit CountingDisplay(console::Display& inner) : inner_(inner) {}
  void Present(const Screen& screen) override {
    least += LeastBytes(shown_, screen, fg_, bg_, col_, row_);
    shown_ = screen;
    inner_.Present(screen);
  }
  const Screen& shown() const { return shown_; }
  long least = 0;

 private:
  console::Display& inner_;
  Screen shown_;  // a fresh terminal: blank, light grey on black
  int fg_ = 7, bg_ = 0, col_ = 1, row_ = 1;
};

// Keys for the program: first the worked example up to the edit menu, then
// one power change per benchmark iteration, alternating between two values
// so that every cycle really changes the current and the voltage.
class CycleKeys : public console::KeySource {
 public:
  CycleKeys(benchmark::State& state, std::FILE* out, CountingDisplay& counter)
      : state_(state), out_(out), counter_(counter) {
    for (const console::ScriptItem& item : console::ParseScript("CS3\r22\r1\r7.1\r100\r")) keys_.push_back(item.key);
  }
  Key Read() override {
    if (keys_.empty()) {
      // At the edit prompt with the screen presented: one cycle ends here.
      const long sent = BytesSent();
      if (cycles_ > 0) {
        bytes_ += sent - sent_mark_;
        least_ += counter_.least - least_mark_;
        int fg = 7, bg = 0, col = 0, row = 0;
        net_least_ += LeastBytes(cycle_start_, counter_.shown(), fg, bg, col, row);
      }
      sent_mark_ = sent;
      least_mark_ = counter_.least;
      cycle_start_ = counter_.shown();
      if (!state_.KeepRunning()) return Key::End(0);
      ++cycles_;
      for (const console::ScriptItem& item : console::ParseScript(cycles_ % 2 ? "T50\r" : "T100\r"))
        keys_.push_back(item.key);
    }
    const Key key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool Waiting() override { return !keys_.empty(); }
  void Discard() override {}

  long cycles() const { return cycles_; }
  long bytes() const { return bytes_; }
  long least() const { return least_; }
  long net_least() const { return net_least_; }

 private:
  long BytesSent() {
    std::fflush(out_);
    struct stat st {};
    fstat(fileno(out_), &st);
    return static_cast<long>(st.st_size);
  }

  benchmark::State& state_;
  std::FILE* out_;
  CountingDisplay& counter_;
  std::deque<Key> keys_;
  long cycles_ = 0, bytes_ = 0, least_ = 0, net_least_ = 0;
  Screen cycle_start_;
  long sent_mark_ = 0, least_mark_ = 0;
};

void BM_EditCycle(benchmark::State& state) {
  std::setlocale(LC_ALL, "C.UTF-8");
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  std::FILE* out = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "r");
  std::string error;
  std::unique_ptr<console::CursesDisplay> display = console::CursesDisplay::Open("xterm-256color", out, in, &error);
  if (!display) {
    state.SkipWithError(("no terminal display: " + error).c_str());
    return;
  }
  CountingDisplay counter(*display);
  CycleKeys keys(state, out, counter);
  console::Console console(keys, counter);
  const int code = singleturn::RunHoopeff(console);
  display->Finish();
  std::fclose(in);
  std::fclose(out);
  if (code != 0) state.SkipWithError("the program ended with a fault");
  const long cycles = keys.cycles() > 0 ? keys.cycles() : 1;
  state.counters["bytes_per_cycle"] = static_cast<double>(keys.bytes()) / static_cast<double>(cycles);
  state.counters["least_per_cycle"] = static_cast<double>(keys.least()) / static_cast<double>(cycles);
  state.counters["net_least_per_cycle"] = static_cast<double>(keys.net_least()) / static_cast<double>(cycles);
  state.counters["ratio"] = keys.least() > 0 ? static_cast<double>(keys.bytes()) / static_cast<double>(keys.least()) : 0;
}
BENCHMARK(BM_EditCycle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
