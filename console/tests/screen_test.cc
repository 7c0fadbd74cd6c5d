// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/screen.h"

#include <gtest/gtest.h>

#include "console/colours.h"

namespace console {
namespace {

TEST(ScreenTest, StartsBlankGreyOnBlackWithCursorTopLeft) {
  Screen s;
  EXPECT_EQ(s.RowText(1), "");
  EXPECT_EQ(s.RowColourRuns(25), "70x80");
  EXPECT_EQ(s.CursorCol(), 1);
  EXPECT_EQ(s.CursorRow(), 1);
}

TEST(ScreenTest, WriteWrapsAtWindowsLastColumnAndScrollsInsideWindow) {
  Screen s;
  s.SetColours(console::kYellow, console::kBlue);
  s.Clear();
  s.SetWindow(11, 3, 15, 4);  // 5 columns, 2 rows
  s.SetColours(console::kWhite, console::kRed);
  s.Write("abcdefgh");
  EXPECT_EQ(s.RowText(3), "          abcde");
  EXPECT_EQ(s.RowText(4), "          fgh");
  EXPECT_EQ(s.CursorCol(), 4);
  EXPECT_EQ(s.CursorRow(), 2);
  s.Write("ij");  // fills row 2: the cursor wraps and scrolls the window
  EXPECT_EQ(s.RowText(3), "          fghij");
  EXPECT_EQ(s.RowText(4), "");
  EXPECT_EQ(s.CursorCol(), 1);
  EXPECT_EQ(s.CursorRow(), 2);
  // The scrolled-in row takes the current colours; outside the window
  // nothing moved.
  EXPECT_EQ(s.RowColourRuns(4), "E1x10 F4x5 E1x65");
  EXPECT_EQ(s.RowColourRuns(2), "E1x80");
}

TEST(ScreenTest, OneRowWindowLineEndBlanksTheRow) {
  Screen s;
  s.SetWindow(1, 25, 80, 25);
  s.SetColours(console::kYellow, console::kRed);
  s.Clear();
  s.Write(" Enter perimeter");
  s.LineEnd();
  EXPECT_EQ(s.RowText(25), "");
  EXPECT_EQ(s.RowColourRuns(25), "E4x80");
  EXPECT_EQ(s.CursorCol(), 1);
  // Writing into the last column moves on and blanks the row too.
  s.Write(std::string(80, 'x'));
  EXPECT_EQ(s.RowText(25), "");
}

TEST(ScreenTest, ScrollAreaOfTwentyFourRowsKeepsRowTwentyFive) {
  Screen s;
  s.SetWindow(1, 25, 80, 25);
  s.Write("F1 F2");
  s.SetWindow(1, 1, 80, 24);
  for (int i = 1; i <= 25; ++i) {
    s.Write("line " + std::to_string(i));
    s.LineEnd();
  }
  EXPECT_EQ(s.RowText(1), "line 3");
  EXPECT_EQ(s.RowText(23), "line 25");
  EXPECT_EQ(s.RowText(24), "");
  EXPECT_EQ(s.RowText(25), "F1 F2");
  EXPECT_EQ(s.CursorRow(), 24);
}

TEST(ScreenTest, PlainOutputIgnoresWindowKeepsColoursAndScrollsAllRows) {
  Screen s;
  s.SetColours(console::kYellow, console::kBlue);
  s.Clear();
  s.SetWindow(1, 8, 80, 24);
  s.SetColours(console::kLightCyan, console::kBlack);
  s.Clear();
  s.SetWindow(1, 25, 80, 25);
  s.SetColours(console::kYellow, console::kRed);
  s.Clear();
  s.Write("typed");
  s.LineEnd();  // the prompt row scrolls blank; cursor at its column 1
  s.WritePlain("Runtime error 106 at 0000:0010.\r\n");
  // The message stood on row 25 in the colours already there; then the line
  // feed scrolled the whole screen, so it is now on row 24.
  EXPECT_EQ(s.RowText(24), "Runtime error 106 at 0000:0010.");
  EXPECT_EQ(s.RowColourRuns(24), "E4x80");
  EXPECT_EQ(s.RowColourRuns(25), "E4x80");  // the new bottom row keeps its colours
  EXPECT_EQ(s.RowColourRuns(7), "B0x80");  // the panel's first row moved up
  EXPECT_EQ(s.RowColourRuns(6), "E1x80");
  EXPECT_EQ(s.CursorScreenRow(), 25);
  EXPECT_EQ(s.CursorScreenCol(), 1);
  // The window is unchanged, and window output comes back inside it.
  EXPECT_EQ(s.CurrentWindow(), (Window{1, 25, 80, 25}));
}

TEST(ScreenTest, OutOfRangeWindowPositionAndColourAreClippedNotFatal) {
  Screen s;
  s.SetWindow(0, -5, 200, 99);
  EXPECT_EQ(s.CurrentWindow(), (Window{1, 1, 80, 25}));
  s.SetWindow(50, 10, 40, 12);  // empty: ignored
  EXPECT_EQ(s.CurrentWindow(), (Window{1, 1, 80, 25}));
  s.SetWindow(1, 1, 10, 2);
  s.MoveCursor(11, 1);  // outside: ignored
  s.MoveCursor(3, 3);
  EXPECT_EQ(s.CursorCol(), 1);
  s.MoveCursor(10, 2);
  EXPECT_EQ(s.CursorCol(), 10);
  s.SetColours(31, 9);
  s.Write("z");
  EXPECT_EQ(s.At(10, 2).fg, 15);
  EXPECT_EQ(s.At(10, 2).bg, 1);
  EXPECT_EQ(s.At(500, -3).ch, ' ');  // clipped to a real cell
}

TEST(ScreenTest, EveryByteIsAGlyph) {
  Screen s;
  s.Write(std::string("\r\n\x1b\x07\xff", 5));
  EXPECT_EQ(s.At(1, 1).ch, '\r');
  EXPECT_EQ(s.At(3, 1).ch, 0x1b);
  EXPECT_EQ(s.At(5, 1).ch, 0xff);
  EXPECT_EQ(s.CursorCol(), 6);
  EXPECT_EQ(s.RowText(1), "?????");
}

}  // namespace
}  // namespace console
