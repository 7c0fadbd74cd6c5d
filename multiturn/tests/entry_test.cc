// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/colours.h"
#include "console/scripted.h"
#include "multiturn/line_output.h"

namespace multiturn {
namespace {

constexpr std::string_view kPrompt = " Frequency                (MHZ) ";

// The first rows of the screen, joined by '\n', trailing empty rows dropped.
std::string ShownRows(const console::Screen& s) {
  std::string text = s.Text();
  text.erase(text.find_last_not_of('\n') + 1);
  return text;
}

struct Entering {
  explicit Entering(std::string_view script) : sc(script), session(sc.console()) {
    UseTextArea(session);
    sc.console().SetColours(console::kYellow, console::kBlue);
    ClearScreen(session);
  }
  console::ScriptedConsole sc;
  Session session;
};

TEST(EntryTest, NumberEntryAsksAgainUntilTheLineIsANumber) {
  const std::string p(kPrompt);
  const struct {
    const char* script;
    float value;
    std::string rows;
    const char* probe;
  } kCases[] = {
      {"7.1\r", 7.1f, p + "? 7.1", "a good line"},
      {"\r", 0.0f, p + "?", "an empty line is 0"},
      {"7,1\r7.1\r", 7.1f, p + "? 7,1\n\nRedo from start\n" + p + "? 7.1", "a second number"},
      {"7.1 MHz\r7 .1\r", 7.1f, p + "? 7.1 MHz\n\nRedo from start\n" + p + "? 7 .1", "a unit behind the number"},
      {"4.5%\r4%\r", 4.0f, p + "? 4.5%\n\nType mismatch\nRedo from start\n" + p + "? 4%", "a suffix that does not fit"},
      {"1E39\r1E-50\r", 0.0f, p + "? 1E39\n\nOverflow\nRedo from start\n" + p + "? 1E-50",
       "beyond the single range; too small is 0"},
      {"x\r1,\r&HFFFF\r", -1.0f,
       p + "? x\n\nRedo from start\n" + p + "? 1,\n\nRedo from start\n" + p + "? &HFFFF", "two bad lines in turn"},
  };
  for (const auto& c : kCases) {
    Entering e(c.script);
    EXPECT_EQ(ReadNumberEntry(e.session, kPrompt), c.value) << c.probe;
    EXPECT_EQ(ShownRows(e.sc.screen()), c.rows) << c.probe;
    // The entry ends with a line end: the cursor is on the row after it.
    EXPECT_EQ(e.sc.screen().CursorCol(), 1) << c.probe;
    EXPECT_EQ(e.sc.screen().CursorRow(), static_cast<int>(std::count(c.rows.begin(), c.rows.end(), '\n')) + 2)
        << c.probe;
  }
}

TEST(EntryTest, TextEntryTakesOneTextQuotedOrTrimmed) {
  const std::string p = "Selection  = ";
  const struct {
    const char* script;
    std::string text;
    std::string rows;
  } kCases[] = {
      {"  2 \r", "2", p + "?   2"},
      {"\r", "", p + "?"},
      {"\"a, b \"\r", "a, b ", p + "? \"a, b \""},
      {"1,2\rabc\r", "abc", p + "? 1,2\n\nRedo from start\n" + p + "? abc"},
      {"\"1\" x\r3\r", "3", p + "? \"1\" x\n\nRedo from start\n" + p + "? 3"},
  };
  for (const auto& c : kCases) {
    Entering e(c.script);
    EXPECT_EQ(ReadTextEntry(e.session, "Selection  = "), c.text) << c.script;
    EXPECT_EQ(ShownRows(e.sc.screen()), c.rows) << c.script;
  }
}

TEST(EntryTest, EveryEntryStartsInOverwriteMode) {
  // Insert mode switched on in the first entry does not carry over to the
  // second: its 'x' overwrites.
  Entering e("12<Home><Ins>\r34<Home>5\r");
  EXPECT_EQ(ReadNumberEntry(e.session, kPrompt), 12.0f);
  EXPECT_EQ(ReadNumberEntry(e.session, kPrompt), 54.0f);
}

}  // namespace
}  // namespace multiturn
