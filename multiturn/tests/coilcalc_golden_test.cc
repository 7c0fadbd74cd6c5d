// SPDX-License-Identifier: GPL-3.0-or-later
// Whole dialogues on the scripted console, checked against golden screens
// (the screen's text, its colour map and the cursor) and against the
// recorded speaker.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/scripted.h"
#include "console/tests/golden.h"
#include "console/tests/test_support.h"
#include "multiturn/coilcalc.h"

namespace multiturn {
namespace {

using console::Screen;
using console::ScriptedConsole;

// Compares with the fixture NAME.screen (console/tests/golden.h).
void ExpectGolden(const Screen& s, const std::string& name) {
  console::testing::ExpectGolden(s, COILCALC_FIXTURES, name);
}

// The fixture as it is, for a screen that must equal it but does not make it.
std::string Fixture(const std::string& name) {
  return console::testing::ReadFile(console::testing::GoldenPath(COILCALC_FIXTURES, name));
}

// A row as all its 80 cells, trailing blanks included.
std::string FullRow(const Screen& s, int row) {
  std::string text;
  for (int col = 1; col <= console::kColumns; ++col) text += static_cast<char>(s.At(col, row).ch);
  return text;
}

std::string Padded(std::string text) {
  text.resize(console::kColumns, ' ');
  return text;
}

// Runs the dialogue on a script and keeps the screen of every key read.
struct Dialogue {
  explicit Dialogue(std::string_view script) : sc(script) {
    sc.OnRead([this](const Screen& s) { reads.push_back(s); });
  }
  int Run() { return RunCoilcalc(sc.console()); }
  ScriptedConsole sc;
  std::vector<Screen> reads;
};

TEST(CoilcalcGoldenTest, StartShowsBannerMenuAndSelectionPromptInYellowOnBlue) {
  Dialogue s("");
  EXPECT_EQ(s.Run(), 0);  // the script ends at the first key read
  ASSERT_EQ(s.reads.size(), 1u);
  ExpectGolden(s.reads[0], "start");
  EXPECT_EQ(s.reads[0].CursorScreenCol(), 16);
  EXPECT_EQ(s.reads[0].CursorScreenRow(), 13);
}

TEST(CoilcalcGoldenTest, RejectedSelectionBringsBackTheClearedBanner) {
  for (const char* typed : {"0", "4", "-1", "", "abc", "3.5", "3.0001", "0.9999"}) {
    Dialogue s(std::string(typed) + "\r");
    EXPECT_EQ(s.Run(), 0) << typed;
    // The second read waits at the selection prompt again, on a screen that
    // is the start screen exactly.
    ASSERT_EQ(s.reads.size(), std::string_view(typed).size() + 2) << typed;
    EXPECT_EQ(console::testing::GoldenScreen(s.reads.back()), Fixture("start")) << typed;
  }
}

TEST(CoilcalcGoldenTest, AcceptedSelectionLeadsToTheFrequencyPrompt) {
  for (const char* typed : {"1", "2", "3", "2.5", "1.0", "3abc"}) {
    Dialogue s(std::string(typed) + "\r");
    EXPECT_EQ(s.Run(), 0) << typed;
    const Screen& last = s.reads.back();
    EXPECT_EQ(last.RowText(13), std::string("Selection  = ? ") + typed) << typed;
    EXPECT_EQ(last.RowText(14), " - - - - - - - - - - - - - -") << typed;
    EXPECT_EQ(last.RowText(15), " End = Input 0") << typed;
    EXPECT_EQ(last.RowText(16), " Frequency                (MHZ) ?") << typed;
  }
}

TEST(CoilcalcGoldenTest, MaterialThatSelectsNothingStopsWithDivisionByZero) {
  Dialogue s("2.5\r7.1\r20\r1\r100\r100\r<Wait>x");
  s.sc.console().Tone(400, 15);  // a tone still sounding is cut off
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.sc.KeysLeft(), 0u);  // the key wait took the 'x'
  ExpectGolden(s.reads.back(), "division_by_zero_key_wait");
  // After the key the fault lines scroll the whole screen up by one row.
  ExpectGolden(s.sc.screen(), "division_by_zero_end");
  const std::vector<std::string>& ev = s.sc.events();
  const std::vector<std::string> tail(ev.end() - 4, ev.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"read", "stop-tone", "pause 200", "read"}));
}

TEST(CoilcalcGoldenTest, FaultStopWithRedirectedOutputDoesNotWait) {
  Dialogue s("2.5\r7.1\r20\r1\r100\r100\rx");
  s.sc.SetOutputRedirected(true);
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.sc.KeysLeft(), 1u);
  EXPECT_EQ(s.sc.screen().RowText(23), "Division by zero in module COILCALC at address 1000:01D0");
  EXPECT_EQ(s.sc.screen().RowText(24), "");
  EXPECT_EQ(s.sc.screen().RowText(25), "");
  EXPECT_EQ(s.sc.events().back(), "stop-tone");
}

TEST(CoilcalcGoldenTest, SelectionTextThatFaultsIsAFaultStop) {
  // There is no entry to repeat once the text has been taken: a fault in
  // its number stops the program.
  const struct {
    const char* typed;
    const char* message;
  } kCases[] = {
      {"1E39", "Overflow in module COILCALC at address 1000:06A0"},       // beyond the single range
      {"1D309", "Overflow in module COILCALC at address 1000:06A0"},      // beyond the double range
      {"4.5%", "Type mismatch in module COILCALC at address 1000:06A0"},  // suffix on a fraction
  };
  for (const auto& c : kCases) {
    Dialogue s(std::string(c.typed) + "\r<Wait> ");
    EXPECT_EQ(s.Run(), 0) << c.typed;
    const Screen& wait = s.reads.back();
    EXPECT_EQ(wait.RowText(13), std::string("Selection  = ? ") + c.typed);
    EXPECT_EQ(wait.RowText(14), "");
    EXPECT_EQ(wait.RowText(15), c.message);
    EXPECT_EQ(wait.RowText(17), "Hit any key to return to system");
  }
}

TEST(CoilcalcGoldenTest, FirstWorkedExampleShowsItsResultBlock) {
  Dialogue s("1\r7.1\r20\r1\r100\r100\r");
  EXPECT_EQ(s.Run(), 0);
  const Screen& last = s.reads.back();
  ExpectGolden(last, "worked_example");
  const struct {
    const char* label;
    const char* value;
  } kLines[] = {
      {" Inductivity of loop     (uH) =", " 2.51 "},   {" Tunig capacitor         (pF) =", " 194 "},
      {" Radiation resistance   (Ohm) =", " .00603 "}, {" Loss resistance        (Ohm) =", " .0459 "},
      {" Xl                     (Ohm) =", " 111.9 "},  {" Q                            =", " 1077 "},
      {" Efficiency               (%) =", " 11.612 "}, {" Efficiency in db        (db) =", " 9.3 "},
      {" Current in loop          (A) =", " 31.02 "},  {" Voltage at capacitor     (V) =", " 3472 "},
      {" Bandwidth SWR 1:2      (KHZ) =", " 6.6 "},    {" Length of coupling loop (cm) =", " 57 "},
  };
  // 37 rows were written into the 24 of the text area: the block's first
  // line has scrolled up to row 9.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(FullRow(last, 9 + i), Padded(std::string(kLines[i].label) + kLines[i].value)) << i;
  EXPECT_EQ(last.RowText(21), "");
  EXPECT_EQ(last.RowText(22), "");
  EXPECT_EQ(last.RowText(23), " End = Input 0");
  EXPECT_EQ(last.RowText(24), " Frequency                (MHZ) ?");
  EXPECT_EQ(last.RowText(25), "");
  EXPECT_TRUE(s.sc.tones().empty());
}

TEST(CoilcalcGoldenTest, TooBigLoopWarnsWithAToneAndAsksAgainAtOnce) {
  Dialogue s("1\r7.1\r20\r1\r500\r100\r");
  EXPECT_EQ(s.Run(), 0);
  ExpectGolden(s.reads.back(), "too_big");
  ASSERT_EQ(s.sc.tones().size(), 1u);
  EXPECT_EQ(s.sc.tones()[0].hz, 400);
  EXPECT_EQ(s.sc.tones()[0].ticks, 15);
  // Nothing waits for the tone: the next thing after it is the key read of
  // the frequency prompt (where the script ends, and the tone with it).
  const std::vector<std::string>& ev = s.sc.events();
  const std::vector<std::string> tail(ev.end() - 3, ev.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"tone 400 15", "read", "stop-tone"}));
}

TEST(CoilcalcGoldenTest, TurnsAboveFourGoBackToTheEndHint) {
  Dialogue s("1\r7.1\r20\r5\r7.1\r20\r4.5\r7.1\r20\r4\r");
  EXPECT_EQ(s.Run(), 0);
  ExpectGolden(s.reads.back(), "turns_above_four");
}

TEST(CoilcalcGoldenTest, FrequencyZeroEndsOnAClearedGreyScreen) {
  for (const char* script : {"1\r0\r", "1\r\r", "3\r7.1\r20\r1\r100\r100\r0\r", "1\r<Ctrl-T>0\r", "1\r-0\r"}) {
    Dialogue s(script);
    EXPECT_EQ(s.Run(), 0) << script;
    EXPECT_EQ(s.sc.KeysLeft(), 0u) << script;
    ExpectGolden(s.sc.screen(), "end");
    EXPECT_EQ(s.sc.screen().CursorScreenCol(), 1);
    EXPECT_EQ(s.sc.screen().CursorScreenRow(), 1);
  }
}

TEST(CoilcalcGoldenTest, NegativeFrequencyGoesOn) {
  Dialogue s("1\r-1\r");
  EXPECT_EQ(s.Run(), 0);
  EXPECT_EQ(s.reads.back().RowText(17), " Diameter of loopconductor (mm) ?");
}

TEST(CoilcalcGoldenTest, BannerScrollsOffAndIsNotWrittenAgain) {
  std::string script = "1\r";
  for (int i = 0; i < 4; ++i) script += "7.1\r20\r1\r100\r100\r";
  Dialogue s(script);
  EXPECT_EQ(s.Run(), 0);
  const std::string title = " Calculation of magnetic Loop-Antenna (KELVOR/TRANEX)";
  size_t gone_at = 0;
  for (size_t i = 0; i < s.reads.size(); ++i) {
    const bool shown = s.reads[i].Text().find(title) != std::string::npos;
    if (!shown && gone_at == 0) gone_at = i;
    if (gone_at != 0) {
      EXPECT_FALSE(shown) << "the title came back at read " << i;
    }
  }
  EXPECT_GT(gone_at, 0u);
  EXPECT_EQ(std::count(s.sc.events().begin(), s.sc.events().end(), "clear"), 1);
}

}  // namespace
}  // namespace multiturn
