// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator's screens, run whole on the scripted console: each test
// types a key script and compares the screens with golden text and colour
// maps (fixtures/*.screen), and checks the values a user looks for at their
// columns.
//
// A script that runs out ends the run quietly with exit code 0, so a script
// that stops at a prompt leaves the screen as the user sees it there.
//
// MAGLOOP_REGENERATE_GOLDEN=1 rewrites the fixtures from the program's
// screens (console/tests/golden.h); review the diff before keeping it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/scripted.h"
#include "console/tests/golden.h"
#include "singleturn/fault_stop.h"
#include "singleturn/hoopeff.h"

namespace singleturn {
namespace {

using console::Screen;

using console::testing::GoldenScreen;

void ExpectGolden(const Screen& s, const std::string& name) {
  console::testing::ExpectGolden(s, HOOPEFF_FIXTURES, name);
}

struct Outcome {
  int code = -1;
  Screen screen;                  // at the end of the run
  std::vector<Screen> at_reads;   // before every key read
  std::string stream;
  int bells = 0;
  size_t keys_left = 0;
};

Outcome RunScript(std::string_view script) {
  console::ScriptedConsole keys(script);
  console::Console& console = keys.console();
  Outcome run;
  keys.OnRead([&](const Screen&) { run.at_reads.push_back(console.screen()); });
  run.code = RunHoopeff(console);
  run.screen = console.screen();
  run.stream = keys.stream();
  run.bells = keys.bells();
  run.keys_left = keys.KeysLeft();
  return run;
}

// The five entries of the worked example: square, 3 m of 22 mm conductor,
// 1 m above ground, 7.1 MHz, 100 W.
constexpr std::string_view kWorkedExample = "CS3\r22\r1\r7.1\r100\r";

std::string Field(const Screen& s, int row, int col, int width) {
  std::string text;
  for (int c = col; c < col + width; ++c) text += static_cast<char>(s.At(c, row).ch);
  return text;
}

std::string PadLeft(std::string_view text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

TEST(HoopeffScreens, IntroductionPage) {
  const Outcome run = RunScript("");
  EXPECT_EQ(run.code, 0);
  ExpectGolden(run.screen, "intro");
  // Region by region: title, 22 rows of white on blue, the units reminder
  // black on green, the prompt yellow on red.
  EXPECT_EQ(run.screen.RowColourRuns(1), "E4x80");
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(run.screen.RowColourRuns(row), "F1x80") << row;
  EXPECT_EQ(run.screen.RowColourRuns(24), "02x80");
  EXPECT_EQ(run.screen.RowColourRuns(25), "E4x80");
  EXPECT_TRUE(run.screen.RowText(1).starts_with(" Program Name: HOOPEFF.EXE"));
  EXPECT_LE(run.screen.RowText(1).size(), 79u);
  EXPECT_EQ(run.screen.RowText(2).substr(0, 20), " For given perimeter");
  EXPECT_EQ(run.screen.RowText(23), " The computed loss relative to ideal applies equally to transmit and receive.");
  EXPECT_EQ(run.screen.RowText(25), " C(ontinue) or Q(uit program) ....");
  // The cursor waits after the prompt's three trailing blanks.
  EXPECT_EQ(run.screen.CursorScreenCol(), 38);
  EXPECT_EQ(run.screen.CursorScreenRow(), 25);
}

TEST(HoopeffScreens, EmptyPanelsAtTheShapePrompt) {
  const Outcome run = RunScript("C");
  ExpectGolden(run.screen, "panels_empty");
  for (int row = 1; row <= 7; ++row) EXPECT_EQ(run.screen.RowColourRuns(row), "B2x80") << row;
  for (int row = 8; row <= 24; ++row) EXPECT_EQ(run.screen.RowColourRuns(row), "B0x80") << row;
  // The loss row: "dB =" at columns 48 to 51, the quoted S at 58 to 60.
  EXPECT_EQ(Field(run.screen, 23, 48, 4), "dB =");
  EXPECT_EQ(Field(run.screen, 23, 58, 10), "\"S\"-points");
  EXPECT_EQ(run.screen.RowText(25),
            " Select shape: T(riangle), S(quare), H(exagon), O(ctagon), C(ircle) ..");
}

TEST(HoopeffScreens, WorkedExampleFullyShown) {
  const Outcome run = RunScript(kWorkedExample);
  EXPECT_EQ(run.code, 0);
  ExpectGolden(run.screen, "worked_example");
  struct Value {
    int row, col, width;
    const char* text;
  } values[] = {
      // The data panel: the shape and the five inputs from column 55.
      {1, 55, 9, "  SQUARE "},
      {2, 55, 9, "3.00"},
      {3, 55, 9, "22.0"},
      {4, 55, 9, "1.0"},
      {5, 55, 9, "7.100"},
      {6, 55, 9, "100.0"},
      // The results panel (screen row = panel row + 7) from column 34.
      {9, 34, 11, "0.071"},
      {10, 34, 11, "2.07"},
      {11, 34, 11, "0.18"},
      {12, 34, 11, "34.5"},
      {13, 34, 11, "238.8"},
      {14, 34, 11, "48.8"},
      {15, 34, 11, "6318"},
      {17, 34, 11, "2198"},
      {18, 34, 11, "3.2"},
      {19, 34, 11, "0.0031"},
      {20, 34, 11, "0.0303"},
      {21, 34, 11, "0.0086"},
      {22, 34, 11, "7.37"},
      {23, 34, 11, "11.3"},
      // S-points between "dB =" and the quoted S.
      {23, 53, 4, "1.9"},
  };
  for (const Value& v : values) {
    EXPECT_EQ(Field(run.screen, v.row, v.col, v.width), PadLeft(v.text, v.width)) << "row " << v.row;
    for (int c = v.col; c < v.col + v.width; ++c) {
      EXPECT_EQ(run.screen.At(c, v.row).fg, 14);
      EXPECT_EQ(run.screen.At(c, v.row).bg, 0);
    }
  }
  EXPECT_EQ(Field(run.screen, 23, 44, 17), "3   dB =  1.9 \"S\"");
  EXPECT_EQ(run.screen.RowText(25),
            " Select S,P,D,H,F,T to change input data,  R(e-start) or Q(uit program) ..");
  // No value on the results panel's rows 1, 9 and 17.
  EXPECT_EQ(run.screen.RowText(8), "");
  EXPECT_EQ(run.screen.RowText(16), "");
  EXPECT_EQ(run.screen.RowText(24), "");
  EXPECT_EQ(run.bells, 0);
}

TEST(HoopeffScreens, NoticeForAPerimeterOfHalfAWavelengthOrMore) {
  const Outcome run = RunScript("CS25\r22\r1\r7.1\r100\r");
  ExpectGolden(run.screen, "notice_25m");
  // Results panel rows 5, 7, 9, 11 and 14 are screen rows 12, 14, 16, 18, 21.
  EXPECT_EQ(run.screen.RowText(12), "     PERIMETER EXCEEDS HALF WAVELENGTH AT OPERATING FREQUENCY");
  EXPECT_EQ(run.screen.RowText(14), "          Perimeter of loop is 0.592 wavelengths.");
  EXPECT_EQ(run.screen.RowText(16), "          Reduce frequency to  6.000 MHz or less.");
  EXPECT_EQ(run.screen.RowText(18), "          Or reduce perimeter to  21.13 metres or less.");
  EXPECT_EQ(run.screen.RowText(21), "       Enter F(requency) or P(erimeter) as required.");
  // The panel was cleared light cyan on black; the heading is light green,
  // the body and its values light cyan, the last line light magenta.
  EXPECT_EQ(run.screen.RowColourRuns(12), "A0x61 B0x19");
  for (int row : {14, 16, 18}) EXPECT_EQ(run.screen.RowColourRuns(row), "B0x80") << row;
  EXPECT_EQ(run.screen.RowColourRuns(21), "D0x52 B0x28");
  for (int row = 8; row <= 24; ++row) {
    if (row == 12 || row == 14 || row == 16 || row == 18 || row == 21) continue;
    EXPECT_EQ(run.screen.RowText(row), "") << row;
  }
  // The data panel still shows every input.
  EXPECT_EQ(Field(run.screen, 2, 55, 9), "    25.00");
}

// The screen's rows that differ between two screens.
std::vector<int> ChangedRows(const Screen& a, const Screen& b) {
  std::vector<int> rows;
  for (int row = 1; row <= console::kRows; ++row)
    if (a.RowText(row) != b.RowText(row) || a.RowColourRuns(row) != b.RowColourRuns(row)) rows.push_back(row);
  return rows;
}

TEST(HoopeffEditMenu, ChangingThePowerRewritesOnlyItsFieldAndTheCurrentAndVoltage) {
  const Outcome before = RunScript(kWorkedExample);
  const Outcome after = RunScript(std::string(kWorkedExample) + "T50\r");
  ExpectGolden(after.screen, "power_changed");
  // Data row 6 (the power), results rows 7 and 8 (current and voltage).
  EXPECT_EQ(ChangedRows(before.screen, after.screen), (std::vector<int>{6, 14, 15}));
  EXPECT_EQ(Field(after.screen, 6, 55, 9), "     50.0");
  for (int col = 1; col <= 80; ++col) {
    if (col >= 55 && col <= 63) continue;
    EXPECT_EQ(before.screen.At(col, 6), after.screen.At(col, 6)) << col;
  }
}

TEST(HoopeffEditMenu, AnotherShapeReplacesTheNameAndEvaluatesAgain) {
  const Outcome square = RunScript(kWorkedExample);
  // Lower-case keys act as upper-case; Q is not a shape and is ignored there.
  const Outcome circle = RunScript(std::string(kWorkedExample) + "sqc");
  EXPECT_EQ(Field(circle.screen, 1, 55, 9), "  CIRCLE ");
  for (int row = 2; row <= 6; ++row) EXPECT_EQ(circle.screen.RowText(row), square.screen.RowText(row));
  // A new evaluation: the inductance depends on the shape.
  EXPECT_NE(circle.screen.RowText(10), square.screen.RowText(10));
  ExpectGolden(circle.screen, "circle");
  // And back to the square gives the worked example again.
  EXPECT_EQ(GoldenScreen(RunScript(std::string(kWorkedExample) + "SCSS").screen), GoldenScreen(square.screen));
}

TEST(HoopeffEditMenu, EveryInputKeyAsksAgainAndEvaluatesAgain) {
  // Each edit key followed by the value it had: the screen at the edit
  // prompt comes back exactly, after one more evaluation each time.
  const Outcome base = RunScript(kWorkedExample);
  const Outcome again = RunScript(std::string(kWorkedExample) + "P3\rd22\rH1\rf7.1\rt100\r");
  EXPECT_EQ(GoldenScreen(again.screen), GoldenScreen(base.screen));
  // The entries' prompts in their order, each on a cleared prompt row.
  const std::string prompts[] = {
      " Enter perimeter of loop, metres ....",
      " Enter external diameter of main loop conductor, millimetres ....",
      " Enter height of low side of loop above ground surface, metres ....",
      " Enter operating frequency, megahertz .....",
      " Enter transmitter output power, watts ....",
  };
  size_t next = 0;
  for (const Screen& s : again.at_reads)
    if (next < 5 && s.RowText(25) == prompts[next]) ++next;
  EXPECT_EQ(next, 5u);
}

TEST(HoopeffEditMenu, KeysOutsideAPromptsSetAreIgnoredWithoutASound) {
  // Intro: R, Enter, x, an arrow; shape: Q, x, Enter, cursor-down; edit:
  // cursor-down and page-down (whose scan codes are those of P and Q), A,
  // Enter, 7.
  const Outcome plain = RunScript(kWorkedExample);
  const Outcome noisy = RunScript("R\rx<Down>C" "q\rx<Down>S" "3\r22\r1\r7.1\r100\r" "<Down><PgDn>A\r7<F1>");
  EXPECT_EQ(noisy.code, 0);
  EXPECT_EQ(GoldenScreen(noisy.screen), GoldenScreen(plain.screen));
  EXPECT_EQ(noisy.bells, 0);
  EXPECT_EQ(noisy.keys_left, 0u);
}

TEST(HoopeffEditMenu, ASecondNumberOnALineFeedsTheNextEntry) {
  // 7.1 and 100 on one line: the power entry takes 100 without a key read,
  // so it never waits at its prompt.
  const Outcome run = RunScript("CS3\r22\r1\r7.1 100\r");
  EXPECT_EQ(GoldenScreen(run.screen), GoldenScreen(RunScript(kWorkedExample).screen));
  for (const Screen& s : run.at_reads)
    EXPECT_FALSE(s.RowText(25).starts_with(" Enter transmitter output power"));
  // In the edit menu the left-over number goes to the next entry chosen.
  const Outcome edit = RunScript("CS3\r22\r1\r7.1\r100 50\rT");
  EXPECT_EQ(Field(edit.screen, 6, 55, 9), "     50.0");
  EXPECT_EQ(edit.screen.RowText(25),
            " Select S,P,D,H,F,T to change input data,  R(e-start) or Q(uit program) ..");
}

TEST(HoopeffEditMenu, ANegativeHeightIsStoredAndShownAsZero) {
  const Outcome negative = RunScript("CS3\r22\r-2.5\r7.1\r100\r");
  const Outcome zero = RunScript("CS3\r22\r0\r7.1\r100\r");
  EXPECT_EQ(Field(negative.screen, 4, 55, 9), "      0.0");
  EXPECT_EQ(GoldenScreen(negative.screen), GoldenScreen(zero.screen));
}

TEST(HoopeffEditMenu, NoticeAndResultsReplaceEachOther) {
  // From the notice a smaller perimeter brings the results back, and a
  // larger one the notice again; the panel is redrawn in full each time.
  const Outcome run = RunScript("CS25\r22\r1\r7.1\r100\rP3\r");
  EXPECT_EQ(GoldenScreen(run.screen), GoldenScreen(RunScript(kWorkedExample).screen));
  const Outcome back = RunScript(std::string(kWorkedExample) + "P25\r");
  EXPECT_EQ(GoldenScreen(back.screen), GoldenScreen(RunScript("CS25\r22\r1\r7.1\r100\r").screen));
  // A change of another input leaves the notice.
  const Outcome still = RunScript("CS25\r22\r1\r7.1\r100\rT50\r");
  EXPECT_EQ(still.screen.RowText(12), "     PERIMETER EXCEEDS HALF WAVELENGTH AT OPERATING FREQUENCY");
}

TEST(HoopeffEditMenu, RestartShowsTheIntroductionAndAsksEverythingAgain) {
  const Outcome run = RunScript(std::string(kWorkedExample) + "r");
  EXPECT_EQ(GoldenScreen(run.screen), GoldenScreen(RunScript("").screen));
  const Outcome twice = RunScript(std::string(kWorkedExample) + "RC");
  EXPECT_EQ(GoldenScreen(twice.screen), GoldenScreen(RunScript("C").screen));
  const Outcome full = RunScript(std::string(kWorkedExample) + "RCH25\r22\r1\r7.1\r100\r");
  EXPECT_EQ(Field(full.screen, 1, 55, 9), " HEXAGON ");
}

TEST(HoopeffEnds, QuitClearsTheScreenGreyOnBlack) {
  struct Case {
    const char* what;
    std::string script;
  } cases[] = {
      {"at the introduction prompt", "Q"},
      {"at the introduction prompt, lower case", "q"},
      {"at the edit prompt", std::string(kWorkedExample) + "Q"},
      {"at the edit prompt with the notice shown", "CS25\r22\r1\r7.1\r100\rq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = RunScript(c.script + "C");  // nothing after Q is read
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.keys_left, 1u);
    for (int row = 1; row <= console::kRows; ++row) {
      EXPECT_EQ(run.screen.RowText(row), "");
      EXPECT_EQ(run.screen.RowColourRuns(row), "70x80");
    }
    EXPECT_EQ(run.screen.CursorScreenCol(), 1);
    EXPECT_EQ(run.screen.CursorScreenRow(), 1);
  }
}

TEST(HoopeffEnds, Fault106ForAnEntryThatIsNotANumber) {
  const Outcome run = RunScript("CS3\r2,2\r1\r");
  EXPECT_EQ(run.code, 106);
  ExpectGolden(run.screen, "fault_106");
  // The line end of the line input left the cursor at column 1 of the prompt
  // row; the fault line's CR LF then scrolled the whole screen up one row.
  EXPECT_EQ(run.screen.RowText(24), FaultLine(106, site::kEnterConductorDiameter));
  EXPECT_TRUE(run.stream.ends_with("2,2<LE><P>" + FaultLine(106, site::kEnterConductorDiameter) + "\r\n"));
  // The diameter's field never showed anything.
  EXPECT_EQ(Field(run.screen, 2, 55, 9), "         ");
  EXPECT_EQ(run.keys_left, 2u);
}

TEST(HoopeffEnds, Fault200InTheEvaluationBeforeTheResultsAreDrawn) {
  const Outcome run = RunScript("CS3\r22\r1\r0\r100\rQ");
  EXPECT_EQ(run.code, 200);
  ExpectGolden(run.screen, "fault_200");
  // The fault line starts where the power's echo left the cursor, in the
  // data panel, and keeps the colours of the cells it covers.
  EXPECT_TRUE(run.stream.ends_with("100.0<P>" + FaultLine(200, 2) + "\r\n")) << run.stream;
  EXPECT_EQ(Field(run.screen, 6, 64, 17), FaultLine(200, 2).substr(0, 17));
  EXPECT_EQ(run.screen.RowText(7).substr(0, 14), FaultLine(200, 2).substr(17));
  EXPECT_EQ(run.screen.At(64, 6).bg, 2);
  // The results panel still shows its labels without values.
  EXPECT_EQ(run.screen.RowText(9), "    Electrical length of loop ...              wavelengths at operating freq.");
  EXPECT_EQ(run.keys_left, 1u);
}

TEST(HoopeffEnds, FaultsOfTheModelCarryTheirNumbers) {
  struct Case {
    const char* script;
    int code;
    const char* what;
  } cases[] = {
      {"CS0\r22\r1\r7.1\r100\r", 207, "perimeter 0: the log of 0"},
      {"CS3\r0\r1\r7.1\r100\r", 200, "diameter 0: a division by 0"},
      {"CS3\r22\r1\r-7.1\r100\r", 207, "a negative frequency: the root of a negative number"},
      {"CS3\r22\r1\r7.1\r-100\r", 207, "a negative power"},
      {"CS3\r22\r1\r7.1\r100\rF0\r", 200, "frequency 0 entered in the edit menu"},
      {"CS3\r22\r1\r1E-38\r100\r", 205, "a wavelength 300 / F beyond the largest real"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = RunScript(c.script);
    EXPECT_EQ(run.code, c.code);
    EXPECT_NE(run.stream.find("<P>Runtime error " + std::to_string(c.code) + " at 0000:"), std::string::npos);
  }
}

TEST(HoopeffEnds, BreakWritesCaretCAndEnds255) {
  struct Case {
    const char* what;
    std::string script;
  } cases[] = {
      {"at the introduction prompt", "<Break>C"},
      {"at the shape prompt", "C<Break>"},
      {"in the line input", "CS3<Break>"},
      {"at the edit prompt", std::string(kWorkedExample) + "<Break>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = RunScript(c.script);
    EXPECT_EQ(run.code, 255);
    EXPECT_TRUE(run.stream.ends_with("^C<LE>")) << run.stream;
    // Nothing but the prompt row, where the line end scrolled "^C" away,
    // changed from the screen the break was pressed on.
    const Screen& waiting = run.at_reads.back();
    for (int row = 1; row < console::kRows; ++row) {
      EXPECT_EQ(run.screen.RowText(row), waiting.RowText(row)) << row;
      EXPECT_EQ(run.screen.RowColourRuns(row), waiting.RowColourRuns(row)) << row;
    }
    EXPECT_EQ(run.screen.RowText(25), "");
    EXPECT_EQ(run.screen.RowColourRuns(25), "E4x80");
  }
}

}  // namespace
}  // namespace singleturn
