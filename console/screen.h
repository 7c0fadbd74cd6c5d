// SPDX-License-Identifier: GPL-3.0-or-later
// The 80x25 text screen as a pure model: cells, cursor, colours, window.
// Nothing here talks to a terminal; backends render this model.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

struct Cell {
  uint8_t ch = ' ';  // PC character code
  uint8_t fg = 7;    // 0..15
  uint8_t bg = 0;    // 0..7
  friend constexpr bool operator==(const Cell&, const Cell&) = default;
};

enum class CursorShape : uint8_t { kUnderline, kBlock, kHidden };

// A rectangle of the screen, both corners included, in screen coordinates
// counted from 1.
struct Window {
  int left = 1, top = 1, right = kColumns, bottom = kRows;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  friend constexpr bool operator==(const Window&, const Window&) = default;
};

class Screen {
 public:
  Screen();

  // Foreground 0..15 and background 0..7 for every later write and clear;
  // other values are masked into range.
  void SetColours(int fg, int bg);
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }

  // Makes the rectangle the current window and puts the cursor at its
  // top-left cell. Corners are clipped to the screen; a rectangle with no
  // cell left after clipping is ignored.
  void SetWindow(int left, int top, int right, int bottom);
  const Window& CurrentWindow() const { return window_; }

  // Fills the window with blanks in the current colours; cursor to its
  // top-left cell.
  void Clear();

  // Moves the cursor to a column and row of the window, counted from 1.
  // A position outside the window is ignored.
  void MoveCursor(int col, int row);
  // Cursor relative to the window (1-based). After plain output the cursor
  // may lie outside the window; these then report values outside it.
  int CursorCol() const { return cursor_col_ - window_.left + 1; }
  int CursorRow() const { return cursor_row_ - window_.top + 1; }
  // Cursor in screen coordinates.
  int CursorScreenCol() const { return cursor_col_; }
  int CursorScreenRow() const { return cursor_row_; }

  // Writes each byte as the glyph of its PC code (no byte is a control) at
  // the cursor in the current colours. After the window's last column the
  // cursor goes to column 1 of the next row, scrolling the window when it
  // was on its last row.
  void Write(std::string_view pc_text);
  // Cursor to column 1 of the next window row, scrolling at the bottom: the
  // rows move up by one and the new bottom row is blanked in the current
  // colours (a one-row window is simply blanked).
  void LineEnd();

  // Fault-line output: ignores the window, keeps each cell's colours, and
  // scrolls all 25 rows. '\r' goes to column 1, '\n' to the next row,
  // '\b' one column back; every other byte is a glyph.
  void WritePlain(std::string_view text);

  void SetCursorShape(CursorShape shape) { cursor_shape_ = shape; }
  CursorShape GetCursorShape() const { return cursor_shape_; }

  // Screen coordinates, 1-based; out-of-range positions are clipped.
  const Cell& At(int col, int row) const;

  // Text form for golden tests: 25 lines, each the row's characters with
  // trailing blanks removed and a '\n' after it. PC codes outside 32..126 are
  // shown as '?', so the text stays plain ASCII.
  std::string Text() const;
  // One row's characters, trailing blanks removed, in the same form.
  std::string RowText(int row) const;
  // Colour map for golden tests: 25 lines, each the row as runs of equal
  // colours "FBxN" (F the foreground as one hex digit, B the background digit,
  // N the run's length), separated by blanks: "E1x80", "B2x54 E0x9 B2x17".
  std::string ColourRuns() const;
  std::string RowColourRuns(int row) const;

  // Increments whenever any cell changes; renderers use it to skip work.
  uint64_t Generation() const { return generation_; }

 private:
  // Rows are stored through an index, so that scrolling a full-width area
  // moves row numbers rather than cells: the dialogue scrolls on nearly
  // every line end.
  Cell& CellAt(int col, int row) { return rows_[row_of_[row - 1]][col - 1]; }
  const Cell& CellAt(int col, int row) const { return rows_[row_of_[row - 1]][col - 1]; }
  void NextRow();
  void ScrollUp(const Window& area, bool keep_colours);
  void ClampCursorIntoWindow();
  // A row of blanks in the current colours, for clearing and scrolling.
  const std::array<Cell, kColumns>& BlankRow();

  std::array<std::array<Cell, kColumns>, kRows> rows_;
  std::array<uint8_t, kRows> row_of_;
  Window window_;
  int cursor_col_ = 1;
  int cursor_row_ = 1;
  uint8_t fg_ = 7;
  uint8_t bg_ = 0;
  CursorShape cursor_shape_ = CursorShape::kUnderline;
  uint64_t generation_ = 0;
  std::array<Cell, kColumns> blank_row_{};
};

}  // namespace console
