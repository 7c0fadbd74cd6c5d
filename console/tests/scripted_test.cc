// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/scripted.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "console/colours.h"

namespace console {
namespace {

TEST(ScriptTest, ParsesCharactersNamesAndCodes) {
  const struct {
    const char* script;
    Key key;
  } kCases[] = {
      {"a", Key::Char('a')},
      {"\r", Key::Char(13)},
      {"<Enter>", Key::Char(13)},
      {"<lt>", Key::Char('<')},
      {"<Ins>", Key::Scan(scan::kIns)},
      {"<CtrlLeft>", Key::Scan(scan::kCtrlLeft)},
      {"<F12>", Key::Scan(scan::kF12)},
      {"<ShiftF3>", Key::Scan(86)},
      {"<AltQ>", Key::Scan(16)},
      {"<AltM>", Key::Scan(50)},
      {"<Alt0>", Key::Scan(129)},
      {"<Ctrl-T>", Key::Char(20)},
      {"<Ctrl-]>", Key::Char(29)},
      {"<Ch:200>", Key::Char(200)},
      {"<Scan:72>", Key::Scan(72)},
      {"<Break>", Key::Break()},
  };
  for (const auto& c : kCases) {
    const auto items = ParseScript(c.script);
    ASSERT_EQ(items.size(), 1u) << c.script;
    EXPECT_EQ(items[0].key, c.key) << c.script;
  }
  EXPECT_THROW(ParseScript("<Nope>"), std::invalid_argument);
  EXPECT_THROW(ParseScript("<Ch:300>"), std::invalid_argument);
  EXPECT_THROW(ParseScript("<Up"), std::invalid_argument);
}

TEST(ScriptedConsoleTest, DiscardStopsAtWaitAndEndRepeats) {
  ScriptedConsole sc("ab<Wait>c");
  Console& con = sc.console();
  EXPECT_TRUE(con.KeyWaiting());
  con.DiscardKeys();
  EXPECT_FALSE(con.KeyWaiting());  // 'c' is typed only once the program waits
  EXPECT_EQ(con.ReadKey(), Key::Char('c'));
  EXPECT_EQ(con.ReadKey(), Key::End(0));
  EXPECT_EQ(con.ReadKey(), Key::End(0));
}

TEST(ScriptedConsoleTest, RecordsSpeakerAndConsoleWritesReachTheModel) {
  ScriptedConsole sc;
  Console& con = sc.console();
  con.SetColours(console::kYellow, console::kBlue);
  con.Clear();
  con.Write("Selection  = ? ");
  con.Bell();
  con.Tone(400, 15);
  con.StopTone();
  EXPECT_EQ(sc.screen().RowText(1), "Selection  = ?");
  EXPECT_EQ(sc.screen().RowColourRuns(1), "E1x80");
  EXPECT_EQ(sc.bells(), 1);
  ASSERT_EQ(sc.tones().size(), 1u);
  EXPECT_EQ(sc.tones()[0].hz, 400);
  EXPECT_EQ(sc.tones()[0].ticks, 15);
  EXPECT_EQ(sc.events(), (std::vector<std::string>{"clear", "bell", "tone 400 15", "stop-tone"}));
}

}  // namespace
}  // namespace console
