// SPDX-License-Identifier: GPL-3.0-or-later
// The line input and the number reading of the calculator's entries, driven
// by key scripts on the scripted console in a one-row window like the
// program's prompt row.
#include "singleturn/line_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/colours.h"
#include "console/scripted.h"
#include "singleturn/fault_stop.h"
#include "singleturn/real_text.h"

namespace singleturn {
namespace {

constexpr std::string_view kPrompt = " Enter perimeter of loop, metres ....   ";

class LineInputTest : public ::testing::Test {
 protected:
  void Start(std::string_view script) {
    keys_.Append(script);
    console_.SetWindow(1, 25, 80, 25);
    console_.SetColours(console::kYellow, console::kRed);
    console_.Clear();
    console_.Write(kPrompt);
    keys_.ClearStream();
  }
  // Types one line and returns what the buffer then holds.
  std::string TypeLine() {
    input_.ReadTypedLine();
    return std::string(input_.Pending());
  }
  std::string Row() const { return console_.screen().RowText(25); }
  int ReadEnd(std::string_view script, std::string* stream = nullptr) {
    Start(script);
    try {
      input_.ReadTypedLine();
    } catch (const ProgramEnd& end) {
      if (stream) *stream = keys_.stream();
      return end.exit_code;
    }
    ADD_FAILURE() << "the line input returned";
    return -1;
  }

  // The scripted console records the stream of writes, so that text a line
  // end has scrolled away in the one-row window is still there to check.
  console::ScriptedConsole keys_;
  console::Console& console_ = keys_.console();
  LineInput input_{console_};
};

// Each row types one line (after an earlier line where given) and checks the
// buffer's content.
struct LineCase {
  const char* what;
  const char* earlier;  // a line typed before, or null
  const char* keys;
  const char* buffer;
};

const LineCase kLineCases[] = {
    {"plain characters and Enter", nullptr, "7.1<Enter>", "7.1\r\n"},
    {"Enter alone stores only CR LF", nullptr, "<Enter>", "\r\n"},
    {"Backspace removes the last character", nullptr, "7.2<BS>1<Enter>", "7.1\r\n"},
    {"Ctrl+S is Backspace", nullptr, "7.2<Ctrl-S>1<Enter>", "7.1\r\n"},
    {"Backspace on an empty line does nothing", nullptr, "<BS><BS>5<Enter>", "5\r\n"},
    {"Esc removes the whole line", nullptr, "123<Esc>45<Enter>", "45\r\n"},
    {"Ctrl+A is Esc", nullptr, "123<Ctrl-A>45<Enter>", "45\r\n"},
    {"control characters, Ctrl+C, Ctrl+Z and Tab are ignored", nullptr,
     "1<Ctrl-C>2<Ctrl-Z>3<Tab>4<Ctrl-B><Ctrl-Q><Ch:0><Ch:10><Ctrl-\\>5<Enter>", "12345\r\n"},
    {"keys without a character are ignored", nullptr, "1<Up><Left><F1><PgDn><Del><Scan:16>2<Enter>", "12\r\n"},
    {"characters above 126 are typed", nullptr, "1<Ch:127><Ch:200><Enter>", "1\x7f\xc8\r\n"},
    {"Ctrl+D copies the character at the same place", "abcdef", "<Ctrl-D><Ctrl-D>X<Ctrl-D><Enter>", "abXd\r\n"},
    {"Ctrl+F copies the rest of the previous line", "abcdef", "ab<Ctrl-F><Enter>", "abcdef\r\n"},
    {"Ctrl+F past the previous line's end copies nothing", "abc", "abcde<Ctrl-F><Ctrl-D><Enter>", "abcde\r\n"},
    {"Ctrl+D without a previous line copies nothing", nullptr, "<Ctrl-D><Ctrl-F>1<Enter>", "1\r\n"},
    {"the copy stops at the previous line, not at older text", "abcdef",
     "xy<Enter><Ctrl-F><Enter>", nullptr},  // checked below: the third line is "xy"
    {"Backspace then Ctrl+D gives back what the buffer holds there", "abcdef", "abX<BS><Ctrl-D><Enter>",
     "abX\r\n"},
};

TEST_F(LineInputTest, KeysOfTheLineInput) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.what);
    console::ScriptedConsole keys;
    console::Console& console = keys.console();
    LineInput input(console);
    console.SetWindow(1, 25, 80, 25);
    if (c.earlier) {
      keys.Append(std::string(c.earlier) + "<Enter>");
      input.ReadTypedLine();
    }
    keys.Append(c.keys);
    input.ReadTypedLine();
    if (c.buffer) {
      EXPECT_EQ(input.Pending(), c.buffer);
    } else {
      input.ReadTypedLine();
      EXPECT_EQ(input.Pending(), "xy\r\n");
    }
    EXPECT_EQ(keys.KeysLeft(), 0u);
  }
}

TEST_F(LineInputTest, TypingShowsAfterThePromptAndEnterScrollsTheRowBlank) {
  Start("12.5<BS>7<Wait><Enter>");
  std::vector<std::string> rows;
  keys_.OnRead([&](const console::Screen&) { rows.push_back(console_.screen().RowText(25)); });
  EXPECT_EQ(TypeLine(), "12.7\r\n");
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[4], std::string(kPrompt) + "12.5");
  EXPECT_EQ(rows[5], std::string(kPrompt) + "12.");  // the 5 rubbed out
  EXPECT_EQ(rows[6], std::string(kPrompt) + "12.7");
  // The line end in the one-row window blanks it, in the window's colours.
  EXPECT_EQ(Row(), "");
  EXPECT_EQ(console_.screen().RowColourRuns(25), "E4x80");
  EXPECT_EQ(console_.CursorCol(), 1);
  // The rub-out wrote a blank over the 5 (and stepped back over it).
  EXPECT_EQ(keys_.stream(), "12.5 7<LE>");
}

TEST_F(LineInputTest, RubOutWritesABlankAndStepsBack) {
  Start("ab<BS>");
  try {
    input_.ReadTypedLine();
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 0);  // the script ran out
  }
  EXPECT_EQ(Row(), std::string(kPrompt) + "a");
  EXPECT_EQ(console_.CursorCol(), static_cast<int>(kPrompt.size()) + 2);
}

TEST_F(LineInputTest, At126CharactersFurtherKeysAreIgnored) {
  const std::string long_line(130, '7');
  Start(long_line + "<Enter>");
  EXPECT_EQ(TypeLine(), std::string(126, '7') + "\r\n");
  // Ctrl+F stops at the limit too.
  keys_.Append("12<Ctrl-F>9<Enter>");
  EXPECT_EQ(TypeLine(), "12" + std::string(124, '7') + "\r\n");
}

TEST_F(LineInputTest, ALongLineWrapsOnTheOneRowWindow) {
  // The 40-column prompt plus 45 characters: the row scrolls blank after
  // column 80 and the typing goes on from column 1.
  Start(std::string(45, '1') + "<Wait><Enter>");
  std::string row;
  keys_.OnRead([&](const console::Screen&) { row = console_.screen().RowText(25); });
  EXPECT_EQ(TypeLine(), std::string(45, '1') + "\r\n");
  EXPECT_EQ(row, "11111");
}

TEST_F(LineInputTest, BreakWritesCaretCAndALineEndAndEnds255) {
  std::string stream;
  EXPECT_EQ(ReadEnd("12<Break>3<Enter>", &stream), 255);
  EXPECT_EQ(stream, "12^C<LE>");
  // Nothing else: no fault line, no clearing.
  EXPECT_EQ(keys_.KeysLeft(), 2u);
}

TEST_F(LineInputTest, EndOfKeysEndsWithItsStatus) {
  EXPECT_EQ(ReadEnd("12"), 0);
}

Real Parsed(std::string_view text) {
  const std::optional<Real> value = TextToReal(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(Real(int16_t{0}));
}

TEST_F(LineInputTest, TwoNumbersOnOneLineFeedTwoReads) {
  Start("7.1 100<Enter>");
  EXPECT_EQ(input_.ReadReal(site::kEnterFrequency), Parsed("7.1"));
  EXPECT_EQ(input_.Pending(), " 100\r\n");
  // The second read takes 100 at once: no key is left to read.
  EXPECT_EQ(input_.ReadReal(site::kEnterPower), Parsed("100"));
  EXPECT_EQ(keys_.KeysLeft(), 0u);
  EXPECT_EQ(input_.Pending(), "\r\n");
}

TEST_F(LineInputTest, BlankLinesAreSkippedUntilANumberComes) {
  Start("<Enter>   <Enter><Tab><Enter>  22  <Enter>");
  int reads = 0;
  keys_.OnRead([&](const console::Screen&) { ++reads; });
  EXPECT_EQ(input_.ReadReal(site::kEnterConductorDiameter), Parsed("22"));
  EXPECT_EQ(keys_.KeysLeft(), 0u);
  // The blanks after the number stay for the next read; it needs a new line.
  EXPECT_EQ(input_.Pending(), "  \r\n");
  keys_.Append("3<Enter>");
  EXPECT_EQ(input_.ReadReal(site::kEnterHeight), Parsed("3"));
}

TEST_F(LineInputTest, ALongTokenCountsOnlyItsFirst64Characters) {
  // 64 digits are a number; the 65th and later are dropped, not read next.
  const std::string digits = std::string(63, '0') + "1";
  Start(digits + "999 5<Enter>");
  EXPECT_EQ(input_.ReadReal(site::kEnterPower), Parsed(digits));
  EXPECT_EQ(input_.ReadReal(site::kEnterPower), Parsed("5"));
  // Cut at 64 the token ".5e" would not be a number; cut later it would be.
  Start(std::string(62, '0') + ".5e1<Enter>");
  EXPECT_EQ(input_.ReadReal(site::kEnterPower), Parsed("0.5"));
}

// Each row: a typed line and whether the first token is a number.
TEST_F(LineInputTest, ATokenThatIsNotANumberIsFault106) {
  struct Case {
    const char* keys;
    const char* what;
  } cases[] = {
      {"7,1<Enter>", "a comma"},
      {"7.1MHz<Enter>", "a unit"},
      {"+<Enter>", "a sign alone"},
      {"1E<Enter>", "an exponent without digits"},
      {"2E38<Enter>", "beyond the largest real"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::ScriptedConsole keys(c.keys);
    console::Console& console = keys.console();
    LineInput input(console);
    console.SetWindow(1, 25, 80, 25);
    console.SetColours(console::kYellow, console::kRed);
    console.Clear();
    int code = -1;
    try {
      input.ReadReal(site::kEnterFrequency);
    } catch (const ProgramEnd& end) {
      code = end.exit_code;
    }
    EXPECT_EQ(code, 106);
    // The fault line comes after the line end, at the cursor it left.
    EXPECT_TRUE(keys.stream().ends_with("<LE><P>" + FaultLine(106, site::kEnterFrequency) + "\r\n"))
        << keys.stream();
  }
}

TEST_F(LineInputTest, ASecondTokenThatIsNotANumberFaultsAtTheNextRead) {
  Start("7.1 abc<Enter>");
  EXPECT_EQ(input_.ReadReal(site::kEnterFrequency), Parsed("7.1"));
  try {
    input_.ReadReal(site::kEnterPower);
    ADD_FAILURE() << "no fault";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exit_code, 106);
  }
  EXPECT_TRUE(keys_.stream().ends_with("<P>" + FaultLine(106, site::kEnterPower) + "\r\n"));
}

TEST(FaultLineTest, FormAndOffsets) {
  EXPECT_EQ(FaultLine(106, site::kEnterPerimeter), "Runtime error 106 at 0000:0750.");
  EXPECT_EQ(FaultLine(200, 2), "Runtime error 200 at 0000:0120.");
  EXPECT_EQ(FaultLine(207, 32), "Runtime error 207 at 0000:0300.");
}

}  // namespace
}  // namespace singleturn
