// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/glyphs.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(GlyphsTest, SpotCodes) {
  struct Case { uint8_t code; const char* utf8; const char* what; };
  const Case kCases[] = {
      {0, " ", "code 0 is a plain blank"},
      {1, "\u263A", "white smiley"},
      {2, "\u263B", "black smiley"},
      {13, "\u266A", "the note where CR would be"},
      {27, "\u2190", "the left arrow where Esc would be"},
      {32, " ", "space"},
      {65, "A", "ASCII"},
      {126, "~", "last ASCII"},
      {127, "\u2302", "the house where DEL would be"},
      {128, "\u00C7", "first of the upper half"},
      {176, "\u2591", "light shade"},
      {196, "\u2500", "single horizontal line"},
      {219, "\u2588", "full block"},
      {224, "\u03B1", "alpha"},
      {227, "\u03C0", "pi"},
      {254, "\u25A0", "black square"},
      {255, "\u00A0", "the other blank, no-break space"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(GlyphUtf8(c.code), c.utf8) << int(c.code) << ": " << c.what;
  }
}

// Decodes one UTF-8 character that fills `s` exactly, or returns -1.
long DecodeWhole(std::string_view s) {
  if (s.empty()) return -1;
  const auto lead = static_cast<unsigned char>(s[0]);
  int need = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : -1;
  if (need < 0 || s.size() != static_cast<size_t>(need + 1)) return -1;
  long cp = need == 0 ? lead : need == 1 ? (lead & 0x1F) : (lead & 0x0F);
  for (int i = 1; i <= need; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  return cp;
}

TEST(GlyphsTest, EveryGlyphIsOneCharacterWithoutControlBytesAndRoundTrips) {
  for (int code = 0; code < 256; ++code) {
    const std::string_view g = GlyphUtf8(static_cast<uint8_t>(code));
    for (char byte : g) {
      const auto b = static_cast<unsigned char>(byte);
      EXPECT_TRUE(b >= 0x20 && b != 0x7F) << "code " << code << " has byte " << int(b);
    }
    const long cp = DecodeWhole(g);
    ASSERT_GE(cp, 0) << "code " << code << " is not one UTF-8 character";
    // Code 0 shares the blank with 32; every other code comes back.
    const std::optional<uint8_t> back = PcCodeForUnicode(static_cast<char32_t>(cp));
    ASSERT_TRUE(back.has_value()) << "code " << code;
    EXPECT_EQ(*back, code == 0 ? 32 : code);
  }
}

TEST(GlyphsTest, UnicodeWithoutPcCode) {
  struct Case { char32_t cp; std::optional<uint8_t> code; const char* what; };
  const Case kCases[] = {
      {U'\0', std::nullopt, "NUL"},
      {U'\r', std::nullopt, "CR is a control, not the note"},
      {U'\x1b', std::nullopt, "Esc"},
      {U'\x7f', std::nullopt, "DEL"},
      {U'\u0085', std::nullopt, "a C1 control"},
      {U'\u20AC', std::nullopt, "euro sign, not in the code page"},
      {U'\U0001F600', std::nullopt, "outside the Basic Multilingual Plane"},
      {U'\u03B2', 225, "Greek beta types the sharp s"},
      {U'\u03BC', 230, "Greek mu types the micro sign"},
      {U'\u2126', 234, "ohm sign types omega"},
      {U'\u00E9', 130, "e acute"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PcCodeForUnicode(c.cp), c.code) << c.what;
  }
}

}  // namespace
}  // namespace console
