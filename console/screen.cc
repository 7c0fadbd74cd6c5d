// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/screen.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace console {

// Rows are filled and copied as bytes.
static_assert(std::is_trivially_copyable_v<Cell>);

Screen::Screen() {
  for (auto& row : rows_) row.fill(Cell{});
  for (int i = 0; i < kRows; ++i) row_of_[i] = static_cast<uint8_t>(i);
}

const std::array<Cell, kColumns>& Screen::BlankRow() {
  if (blank_row_[0].fg != fg_ || blank_row_[0].bg != bg_) blank_row_.fill(Cell{' ', fg_, bg_});
  return blank_row_;
}

void Screen::SetColours(int fg, int bg) {
  fg_ = static_cast<uint8_t>(fg & 0x0F);
  bg_ = static_cast<uint8_t>(bg & 0x07);
}

void Screen::SetWindow(int left, int top, int right, int bottom) {
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, kColumns);
  bottom = std::min(bottom, kRows);
  if (left > right || top > bottom) return;
  window_ = {left, top, right, bottom};
  cursor_col_ = left;
  cursor_row_ = top;
}

void Screen::Clear() {
  const Cell* blank = BlankRow().data();
  for (int row = window_.top; row <= window_.bottom; ++row)
    std::memcpy(&CellAt(window_.left, row), blank, static_cast<size_t>(window_.Width()) * sizeof(Cell));
  cursor_col_ = window_.left;
  cursor_row_ = window_.top;
  ++generation_;
}

void Screen::MoveCursor(int col, int row) {
  if (col < 1 || row < 1 || col > window_.Width() || row > window_.Height()) return;
  cursor_col_ = window_.left + col - 1;
  cursor_row_ = window_.top + row - 1;
}

void Screen::ClampCursorIntoWindow() {
  cursor_col_ = std::clamp(cursor_col_, window_.left, window_.right);
  cursor_row_ = std::clamp(cursor_row_, window_.top, window_.bottom);
}

void Screen::Write(std::string_view pc_text) {
  // Plain output may have left the cursor outside the window; window output
  // must never reach a cell outside it.
  ClampCursorIntoWindow();
  size_t i = 0;
  while (i < pc_text.size()) {
    // As much as fits on the cursor's row in one go, then the wrap.
    const size_t room = static_cast<size_t>(window_.right - cursor_col_ + 1);
    const size_t n = std::min(room, pc_text.size() - i);
    // The colours in locals: a cell's bytes might alias the members, which
    // would be read again for every cell.
    const uint8_t fg = fg_, bg = bg_;
    Cell* cell = &CellAt(cursor_col_, cursor_row_);
    for (size_t k = 0; k < n; ++k) cell[k] = {static_cast<uint8_t>(pc_text[i + k]), fg, bg};
    i += n;
    cursor_col_ += static_cast<int>(n);
    ++generation_;
    if (cursor_col_ > window_.right) {
      cursor_col_ = window_.left;
      NextRow();
    }
  }
}

void Screen::LineEnd() {
  ClampCursorIntoWindow();
  cursor_col_ = window_.left;
  NextRow();
}

void Screen::NextRow() {
  if (cursor_row_ < window_.bottom) {
    ++cursor_row_;
  } else {
    ScrollUp(window_, false);
  }
}

void Screen::ScrollUp(const Window& area, bool keep_colours) {
  if (area.Width() == kColumns) {
    // The top row's storage becomes the new bottom row.
    const uint8_t top = row_of_[area.top - 1];
    std::memmove(&row_of_[area.top - 1], &row_of_[area.top], static_cast<size_t>(area.bottom - area.top));
    row_of_[area.bottom - 1] = top;
  } else {
    for (int row = area.top; row < area.bottom; ++row) {
      const Cell* from = &CellAt(area.left, row + 1);
      std::copy(from, from + area.Width(), &CellAt(area.left, row));
    }
  }
  Cell* bottom = &CellAt(area.left, area.bottom);
  if (keep_colours) {
    // The new bottom row keeps the colours the bottom row had before.
    const Cell* above = area.Height() > 1 ? &CellAt(area.left, area.bottom - 1) : bottom;
    for (int i = 0; i < area.Width(); ++i) bottom[i] = {' ', above[i].fg, above[i].bg};
  } else {
    // The dialogue blanks a row on nearly every line end: one copy of a
    // blank row kept in the current colours.
    std::memcpy(bottom, BlankRow().data(), static_cast<size_t>(area.Width()) * sizeof(Cell));
  }
  ++generation_;
}

void Screen::WritePlain(std::string_view text) {
  const Window whole{};
  for (char c : text) {
    const auto ch = static_cast<uint8_t>(c);
    if (ch == '\r') {
      cursor_col_ = 1;
    } else if (ch == '\n') {
      if (cursor_row_ < kRows) ++cursor_row_;
      else ScrollUp(whole, true);
    } else if (ch == '\b') {
      if (cursor_col_ > 1) --cursor_col_;
    } else {
      CellAt(cursor_col_, cursor_row_).ch = ch;
      ++generation_;
      if (++cursor_col_ > kColumns) {
        cursor_col_ = 1;
        if (cursor_row_ < kRows) ++cursor_row_;
        else ScrollUp(whole, true);
      }
    }
  }
}

const Cell& Screen::At(int col, int row) const {
  col = std::clamp(col, 1, kColumns);
  row = std::clamp(row, 1, kRows);
  return CellAt(col, row);
}

std::string Screen::RowText(int row) const {
  std::string line;
  for (int col = 1; col <= kColumns; ++col) {
    const uint8_t ch = At(col, row).ch;
    line += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '?';
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string Screen::Text() const {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += RowText(row) + '\n';
  return text;
}

std::string Screen::RowColourRuns(int row) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string runs;
  int col = 1;
  while (col <= kColumns) {
    const Cell& first = At(col, row);
    int end = col;
    while (end < kColumns && At(end + 1, row).fg == first.fg && At(end + 1, row).bg == first.bg) ++end;
    if (!runs.empty()) runs += ' ';
    runs += kHex[first.fg];
    runs += kHex[first.bg];
    runs += 'x' + std::to_string(end - col + 1);
    col = end + 1;
  }
  return runs;
}

std::string Screen::ColourRuns() const {
  std::string map;
  for (int row = 1; row <= kRows; ++row) map += RowColourRuns(row) + '\n';
  return map;
}

}  // namespace console
