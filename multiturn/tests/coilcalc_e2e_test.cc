// The program on a real pseudo-terminal, seen through a terminal emulator:
// what a user at a terminal gets, colours and the terminal's state after the
// end included.
#include <gtest/gtest.h>

#include <string>

#include "console/tests/vt_expect.h"
#include "console/tests/vt_harness.h"

namespace {

using console::vt::ExitStatus;
using console::vt::ExpectTerminalRestored;
using console::vt::PressKeyAtKeyWait;
using console::vt::VtSession;

constexpr int kTimeoutMs = 10000;

// Rows 1..25 of the terminal, all in the given colour run.
void ExpectAllRows(const VtSession& s, const std::string& runs) {
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.RowColourRuns(row), runs) << "row " << row;
}

// The first row showing exactly `text`, 0 when none does.
int FindRow(const VtSession& s, const std::string& text) {
  for (int row = 1; row <= s.Rows(); ++row)
    if (s.RowText(row) == text) return row;
  return 0;
}

TEST(CoilcalcE2eTest, SessionInYellowOnBlueWithEditingKeysAndAGreyEnd) {
  VtSession s;
  std::string error;
  ASSERT_TRUE(s.Start(COILCALC_BINARY, {}, &error)) << error;
  ASSERT_TRUE(s.WaitForRow(13, "Selection  = ?", kTimeoutMs));
  EXPECT_EQ(s.RowText(2), " Calculation of magnetic Loop-Antenna (KELVOR/TRANEX)");
  ExpectAllRows(s, "E1x80");
  EXPECT_EQ(s.CursorCol(), 16);
  EXPECT_EQ(s.CursorRow(), 13);

  // "71", Left, Ins, "." gives 7.1: Left and Ins arrive as a terminal sends
  // them, and insert mode puts the point between the digits.
  s.Type("1\r");
  ASSERT_TRUE(s.WaitForRow(16, " Frequency                (MHZ) ?", kTimeoutMs));
  s.Type("71\x1b[D");
  ASSERT_TRUE(s.WaitUntil([&] { return s.CursorCol() == 35; }, kTimeoutMs));
  EXPECT_TRUE(s.CursorIsUnderline());  // overwrite mode
  s.Type("\x1b[2~");
  ASSERT_TRUE(s.WaitUntil([&] { return !s.CursorIsUnderline(); }, kTimeoutMs));  // insert mode: a block
  s.Type(".\r");
  ASSERT_TRUE(s.WaitUntil([&] { return s.CursorIsUnderline(); }, kTimeoutMs));  // the next entry overwrites
  s.Type("20\r1\r100\r100\r");
  ASSERT_TRUE(s.WaitFor(" Length of coupling loop (cm) = 57", kTimeoutMs));
  ASSERT_TRUE(s.WaitFor(" Frequency                (MHZ) ?", kTimeoutMs));
  std::string screen = s.ScreenText();
  EXPECT_NE(screen.find(" Frequency                (MHZ) ? 7.1\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" Inductivity of loop     (uH) = 2.51\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" Efficiency               (%) = 11.612\n"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" Voltage at capacitor     (V) = 3472\n"), std::string::npos) << screen;
  ExpectAllRows(s, "E1x80");

  s.Type("0\r");
  const ExitStatus status = s.WaitExit(kTimeoutMs);
  EXPECT_EQ(status.Describe(), "exit 0");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(s.RowText(row), "") << "row " << row;
  ExpectAllRows(s, "70x80");
  ExpectTerminalRestored(s);
}

TEST(CoilcalcE2eTest, FaultMessageStaysOnTheScreenAfterTheKey) {
  VtSession s;
  std::string error;
  ASSERT_TRUE(s.Start(COILCALC_BINARY, {}, &error)) << error;
  ASSERT_TRUE(s.WaitForRow(13, "Selection  = ?", kTimeoutMs));
  s.Type("2.5\r7.1\r20\r1\r100\r100\r");
  ASSERT_TRUE(s.WaitForRow(25, "Hit any key to return to system", kTimeoutMs));
  EXPECT_EQ(s.RowText(23), "Division by zero in module COILCALC at address 1000:01D0");
  const ExitStatus status = PressKeyAtKeyWait(s, "x");
  EXPECT_EQ(status.Describe(), "exit 0");
  // The last line ends scroll the screen up (the program's own, and the one
  // that leaves the shell a fresh row); the fault lines are still readable.
  const int row = FindRow(s, "Division by zero in module COILCALC at address 1000:01D0");
  ASSERT_GT(row, 0) << s.ScreenText();
  EXPECT_EQ(s.RowText(row + 1), "");
  EXPECT_EQ(s.RowText(row + 2), "Hit any key to return to system");
  EXPECT_EQ(s.RowColourRuns(row), "E1x80");
  ExpectTerminalRestored(s);
}

}  // namespace
