// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/colours.h"
#include "console/scripted.h"
#include "multiturn/fault_stop.h"
#include "multiturn/line_output.h"

namespace multiturn {
namespace {

using console::CursorShape;
using console::ScriptedConsole;

constexpr std::string_view kPrompt = " Frequency                (MHZ) ? ";

// A console in the dialogue's colours with the prompt written on row 1.
struct Editing {
  explicit Editing(std::string_view script) : sc(script), session(sc.console()) {
    UseTextArea(session);
    sc.console().SetColours(console::kYellow, console::kBlue);
    ClearScreen(session);
    PrintText(session, kPrompt);
  }
  std::string Edit() { return EditLine(session); }
  ScriptedConsole sc;
  Session session;
};

TEST(LineEditorTest, KeysEditTheLine) {
  const struct {
    const char* script;
    std::string line;
    int bells;
    const char* probe;
  } kCases[] = {
      {"7.1\r", "7.1", 0, "typing at the end"},
      {"abc<Home>x\r", "xbc", 0, "overwrite mode at the start of an entry"},
      {"abc<Home><Ins>x\r", "xabc", 0, "Ins switches insert mode on"},
      {"abc<Home><Ctrl-R>x\r", "xabc", 0, "Ctrl+R is Ins"},
      {"abc<Home><Ins><Ins>x\r", "xbc", 0, "Ins again switches it off"},
      {"abc<Home><Ins>x<Left>y\r", "yabc", 0, "Left switches insert mode off"},
      {"abc<Home><Ins><Right>x<End>y\r", "axcy", 0, "Right leaves insert mode off"},
      {"abcd<Home><Ins><Del>x\r", "xbcd", 0, "Del keeps insert mode"},
      {"abcd<Left><Ins><BS>x\r", "abxd", 0, "Backspace keeps it"},
      {"ab<Home><Ins><Ctrl-J>x\r", "xb", 0, "Ctrl+J switches it off and is ignored"},
      {"ab<Home><Ins><Up>x\r", "xb", 1, "Up switches it off and beeps"},
      {"abc<Left><BS>\r", "ac", 0, "Backspace deletes left of the cursor"},
      {"abc<Home><BS>\r", "bc", 0, "Backspace at the start deletes under the cursor"},
      {"abc<Ctrl-H><Ctrl-H>\r", "a", 0, "Ctrl+H is Backspace"},
      {"<BS>\r", "", 0, "Backspace on an empty line"},
      {"abc<Home><Del>\r", "bc", 0, "Del deletes under the cursor"},
      {"abc<Del>\r", "abc", 0, "Del at the end does nothing"},
      {"ab<Right><Right>c\r", "ab  c", 0, "Right at the end appends a blank"},
      {"ab<Ctrl-\\>c\r", "ab c", 0, "Ctrl+\\ is Right"},
      {"abc<Home><Right>x\r", "axc", 0, "Right inside the line moves"},
      {"ab<Home><Left>x\r", "xb", 0, "Left stops at the start"},
      {"ab<Ctrl-]>x\r", "ax", 0, "Ctrl+] is Left"},
      {"abc<Home><End>x\r", "abcx", 0, "End"},
      {"abc<Ctrl-K>x<Ctrl-N>y\r", "xbcy", 0, "Ctrl+K is Home, Ctrl+N is End"},
      {"abc<Home>\r", "abc", 0, "Enter takes the whole line wherever the cursor is"},
      {"abc<Home><Ctrl-M>", "abc", 0, "Ctrl+M is Enter"},
      {"one two3, four<CtrlLeft>X\r", "one two3, Xour", 0, "Ctrl+Left to the start of its word"},
      {"one two3, four<CtrlLeft><CtrlLeft>X\r", "one Xwo3, four", 0, "Ctrl+Left over non-word characters"},
      {"one two3, four<Ctrl-B><Ctrl-B><Ctrl-B>X\r", "Xne two3, four", 0, "Ctrl+B is Ctrl+Left"},
      {"ab<Home><CtrlLeft>x\r", "xb", 0, "Ctrl+Left at the start does nothing"},
      {"one two<Home><CtrlRight>X\r", "one Xwo", 0, "Ctrl+Right to the next word"},
      {"one, two<Home><Ctrl-F><Ctrl-F>X\r", "one, twoX", 0, "Ctrl+F is Ctrl+Right, to the end"},
      {"--ab<Home><CtrlRight>X\r", "--Xb", 0, "Ctrl+Right from non-word characters"},
      {"abcdef<Home><Right><Right><CtrlEnd>\r", "ab", 0, "Ctrl+End deletes to the end"},
      {"abcdef<Home><Right><Ctrl-E>x\r", "ax", 0, "Ctrl+E is Ctrl+End"},
      {"abc<Left><Esc>d\r", "d", 0, "Esc deletes the line"},
      {"abc<Ctrl-U>d\r", "d", 0, "Ctrl+U is Esc"},
      {"<Tab>x\r", "        x", 0, "Tab at the start: 8 blanks"},
      {"abc<Tab>x\r", "abc     x", 0, "Tab to the next multiple of 8"},
      {"abcdefgh<Ctrl-I>x\r", "abcdefgh        x", 0, "Tab on a multiple of 8: 8 blanks"},
      {"abcdefghij<Home><Tab>\r", "        ij", 0, "Tab overwrites"},
      {"ab<Home><Ins><Tab>\r", "        ab", 0, "Tab inserts in insert mode"},
      {"a<F1><F10><F11><F12><Scan:130><Scan:1>b\r", "ab", 0, "function keys and unnamed keys are ignored"},
      {"a<Up><Down><PgUp><PgDn><ShiftTab><CtrlHome><CtrlPgUp><CtrlPgDn><CtrlPrtSc>b\r", "ab", 9,
       "movement keys the editor has no use for beep"},
      {"a<Ctrl-G><Ctrl-L><ShiftF1><CtrlF5><AltF10><ShiftF12><AltF11><AltX><AltQ><AltM><Alt5><Alt0>b\r", "ab",
       12, "Ctrl+G, Ctrl+L, modified function keys, Alt+letter and Alt+digit beep"},
      {"<Ctrl-A><Ctrl-D><Ctrl-O><Ctrl-P><Ctrl-Q><Ctrl-S><Ctrl-V><Ctrl-W><Ctrl-X><Ctrl-Y><Ctrl-Z>\r",
       "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 0, "the other control characters are taken"},
      {"<Ch:200><Ch:127>\r", "\xc8\x7f", 0, "characters above 126 are taken"},
  };
  for (const auto& c : kCases) {
    Editing e(c.script);
    EXPECT_EQ(e.Edit(), c.line) << c.probe;
    EXPECT_EQ(e.sc.bells(), c.bells) << c.probe;
    EXPECT_EQ(e.sc.KeysLeft(), 0u) << c.probe;
  }
}

TEST(LineEditorTest, LineIsLimitedTo255CharactersWithABeep) {
  const std::string full(255, 'x');
  const struct {
    std::string script;
    std::string line;
    int bells;
    const char* probe;
  } kCases[] = {
      {full + "yz\r", full, 2, "typing past the limit"},
      {full + "<Home><Ins>y\r", full, 1, "inserting into a full line"},
      {full + "<Home>y\r", "y" + full.substr(1), 0, "overwriting inside a full line"},
      {full + "<Right>\r", full, 1, "Right at the end of a full line"},
      {std::string(250, 'x') + "<Tab>\r", std::string(250, 'x') + "     ", 1, "a Tab that does not fit"},
      {full + "<BS>y\r", full.substr(1) + "y", 0, "room again after a deletion"},
  };
  for (const auto& c : kCases) {
    Editing e(c.script);
    EXPECT_EQ(e.Edit(), c.line) << c.probe;
    EXPECT_EQ(e.sc.bells(), c.bells) << c.probe;
  }
}

TEST(LineEditorTest, CursorIsAnUnderlineInOverwriteModeAndABlockInInsertMode) {
  Editing e("a<Ins>b<Left>c<Ctrl-R><Esc>\r");
  e.session.console.SetCursorShape(CursorShape::kBlock);  // left over from an earlier entry
  std::vector<CursorShape> shapes;
  e.sc.OnRead([&](const console::Screen& s) { shapes.push_back(s.GetCursorShape()); });
  EXPECT_EQ(e.Edit(), "");
  // One shape per key read: before a, Ins, b, Left, c, Ctrl+R, Esc, Enter.
  const std::vector<CursorShape> expected = {
      CursorShape::kUnderline, CursorShape::kUnderline, CursorShape::kBlock,     CursorShape::kBlock,
      CursorShape::kUnderline, CursorShape::kUnderline, CursorShape::kBlock,     CursorShape::kUnderline};
  EXPECT_EQ(shapes, expected);
  EXPECT_EQ(e.sc.screen().GetCursorShape(), CursorShape::kUnderline);  // Enter ends insert mode
}

TEST(LineEditorTest, LineWrapsAfterThePromptAndIsRedrawnFromTheCursor) {
  const std::string typed = std::string(46, 'a') + std::string(10, 'b');  // fills row 1, 10 on row 2
  Editing e(typed + "<Home><Ins>XY<End><BS><BS><BS><Home><Del>\r");
  std::vector<std::string> rows;
  e.sc.OnRead([&](const console::Screen& s) { rows.push_back(s.RowText(1) + "|" + s.RowText(2)); });
  // Start a fresh line afterwards to check the cursor ends behind the line.
  const std::string line = e.Edit();
  EXPECT_EQ(line, "Y" + std::string(46, 'a') + std::string(7, 'b'));
  const std::string prompt(kPrompt);
  // After typing: the prompt and 46 characters fill row 1.
  EXPECT_EQ(rows[typed.size()], prompt + std::string(46, 'a') + "|" + std::string(10, 'b'));
  // After inserting X and Y at the start everything moved right by two.
  EXPECT_EQ(rows[typed.size() + 4], prompt + "XY" + std::string(44, 'a') + "|aa" + std::string(10, 'b'));
  // The final screen: deletions blank the cells the line no longer covers.
  EXPECT_EQ(e.sc.screen().RowText(1), prompt + "Y" + std::string(45, 'a'));
  EXPECT_EQ(e.sc.screen().RowText(2), "a" + std::string(7, 'b'));
  EXPECT_EQ(e.sc.screen().CursorScreenCol(), 9);
  EXPECT_EQ(e.sc.screen().CursorScreenRow(), 2);
}

TEST(LineEditorTest, LineTypedOnTheLastRowScrollsAndStaysEditable) {
  ScriptedConsole sc(std::string(100, 'a') + "<Home><Ins>X<CtrlEnd>\r");
  Session session(sc.console());
  UseTextArea(session);
  ClearScreen(session);
  for (int i = 1; i < 24; ++i) PrintTextLine(session, "row " + std::to_string(i));
  PrintText(session, "? ");
  EXPECT_EQ(EditLine(session), "X");
  const console::Screen& s = sc.screen();
  EXPECT_EQ(s.RowText(1), "row 2");  // one scroll for the second row of the line
  EXPECT_EQ(s.RowText(22), "row 23");
  EXPECT_EQ(s.RowText(23), "? X");
  EXPECT_EQ(s.RowText(24), "");
  EXPECT_EQ(s.RowText(25), "");  // the text area never reaches row 25
}

TEST(LineEditorTest, CtrlTShowsAndHidesTheFunctionKeyLineOnRow25) {
  Editing e("ab<Ctrl-T>c<Ctrl-T>d<Ctrl-T>\r");
  std::vector<std::string> bottom;
  e.sc.OnRead([&](const console::Screen& s) { bottom.push_back(s.RowText(25)); });
  EXPECT_EQ(e.Edit(), "abcd");
  const std::string keys = "1       2       3       4       5       6       7       8       9       10";
  EXPECT_EQ(bottom[3], keys);
  EXPECT_EQ(bottom[5], "");
  const console::Screen& s = e.sc.screen();
  EXPECT_EQ(s.RowText(25), keys);
  EXPECT_EQ(s.RowColourRuns(25), "E1x80");
  EXPECT_EQ(s.RowText(1), std::string(kPrompt) + "abcd");  // the typing went on where it was
  EXPECT_TRUE(e.session.key_line_shown);
  // A cleared screen keeps the line; line output never reaches it.
  ClearScreen(e.session);
  for (int i = 0; i < 30; ++i) PrintTextLine(e.session, "x");
  EXPECT_EQ(s.RowText(25), keys);
  EXPECT_EQ(s.RowText(24), "");
}

TEST(LineEditorTest, BreakWritesBreakAfterTheTextDropsTypeAheadAndWaitsForAKey) {
  for (const char* brk : {"<Break>", "<Ctrl-C>"}) {
    Editing e(std::string("12<Home>") + brk + "34\r<Wait>k");
    e.sc.console().Tone(400, 15);
    try {
      e.Edit();
      ADD_FAILURE() << "the break did not end the run";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
    }
    EXPECT_EQ(e.sc.screen().RowText(1), std::string(kPrompt) + "12*Break*");
    EXPECT_EQ(e.sc.screen().RowText(2), "Hit any key to return to system");
    EXPECT_EQ(e.sc.KeysLeft(), 0u);  // "34\r" dropped, "k" taken by the key wait
    const std::vector<std::string> tail(e.sc.events().end() - 4, e.sc.events().end());
    EXPECT_EQ(tail, (std::vector<std::string>{"read", "stop-tone", "pause 200", "read"})) << brk;
  }
}

TEST(LineEditorTest, BreakOnARedirectedInputDoesNotWait) {
  Editing e("12<Break>34\r");
  e.sc.SetInputRedirected(true);
  EXPECT_THROW(e.Edit(), ProgramEnd);
  EXPECT_EQ(e.sc.screen().RowText(1), std::string(kPrompt) + "12*Break*");
  EXPECT_EQ(e.sc.screen().RowText(2), "");
  EXPECT_EQ(e.sc.events().back(), "stop-tone");
}

TEST(LineEditorTest, EndOfARedirectedInputIsAFaultStopWithoutKeyWait) {
  Editing e("12");
  e.sc.SetInputRedirected(true);
  try {
    e.Edit();
    ADD_FAILURE() << "the end of the input did not end the run";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);
  }
  const console::Screen& s = e.sc.screen();
  EXPECT_EQ(s.RowText(1), std::string(kPrompt) + "12");
  EXPECT_EQ(s.RowText(2), "Input past end of file in module COILCALC at address " + FaultLocation(site::kInputEnd));
  EXPECT_EQ(s.RowText(3), "");
  EXPECT_EQ(e.sc.events().back(), "stop-tone");
}

// Keys that end with a given status, as a terminal's key source does after a
// termination signal.
class EndingKeys : public console::KeySource, public console::Display {
 public:
  explicit EndingKeys(int status) : status_(status) {}
  console::Key Read() override { return reads_++ == 0 ? console::Key::Char('1') : console::Key::End(status_); }
  bool Waiting() override { return true; }
  void Discard() override {}
  int status_;
  int reads_ = 0;
};

TEST(LineEditorTest, KeysThatRunOutEndTheRunQuietlyWithTheirStatus) {
  for (int status : {0, 143, 129}) {
    EndingKeys keys(status);
    console::Console con(keys, keys);
    Session session(con);
    UseTextArea(session);
    try {
      EditLine(session);
      ADD_FAILURE() << "status " << status;
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, status);
    }
    EXPECT_EQ(con.screen().Text(), "1\n" + std::string(24, '\n'));
  }
}

}  // namespace
}  // namespace multiturn
