// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "console/tests/test_support.h"

namespace console {

namespace {

using Keys = std::vector<Key>;

Keys Drain(KeyDecoder& d) {
  Keys out;
  while (std::optional<Key> k = d.Next()) out.push_back(*k);
  return out;
}

// Feeds the bytes, then (with `timeout`) reports that nothing more came.
Keys Decode(KeyDecoder& d, std::string_view bytes, bool timeout) {
  for (char c : bytes) d.Add(static_cast<uint8_t>(c));
  if (timeout) d.Timeout(KeyDecoder::kEscapeTimeoutMs);
  return Drain(d);
}

constexpr Key S(uint8_t s) { return Key::Scan(s); }
constexpr Key C(uint8_t c) { return Key::Char(c); }

struct Case {
  std::string_view bytes;
  bool timeout;  // the terminal went quiet after the bytes
  Keys keys;
  const char* what;
};

// Every row starts from a fresh decoder and must leave nothing pending.
const Case kCases[] = {
    // Cursor and editing keys, CSI and SS3 forms.
    {"\x1b[A\x1b[B\x1b[C\x1b[D", false, {S(72), S(80), S(77), S(75)}, "CSI arrows"},
    {"\x1bOA\x1bOB\x1bOC\x1bOD", false, {S(72), S(80), S(77), S(75)}, "SS3 arrows (application mode)"},
    {"\x1b[H\x1b[F\x1bOH\x1bOF", false, {S(71), S(79), S(71), S(79)}, "xterm Home/End"},
    {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", false, {S(71), S(79), S(71), S(79)}, "VT/rxvt Home/End"},
    {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", false, {S(82), S(83), S(73), S(81)}, "Ins Del PgUp PgDn"},
    {"\x1b[Z", false, {S(15)}, "Shift+Tab"},
    // Function keys in the forms of xterm, VTE, rxvt and the Linux console.
    {"\x1bOP\x1bOQ\x1bOR\x1bOS", false, {S(59), S(60), S(61), S(62)}, "xterm F1..F4"},
    {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", false, {S(59), S(60), S(61), S(62), S(63)}, "rxvt F1..F5"},
    {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", false, {S(59), S(60), S(61), S(62), S(63)}, "Linux console F1..F5"},
    {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", false, {S(64), S(65), S(66), S(67), S(68)}, "F6..F10"},
    {"\x1b[23~\x1b[24~", false, {S(133), S(134)}, "F11 F12"},
    // Modifiers given as a parameter.
    {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", false, {S(115), S(116), S(119), S(117)}, "Ctrl+Left/Right/Home/End"},
    {"\x1b[5;5~\x1b[6;5~", false, {S(132), S(118)}, "Ctrl+PgUp/PgDn"},
    {"\x1b[5D\x1b[5C", false, {S(115), S(116)}, "old CSI mod X form"},
    {"\x1b[1;2D\x1b[3;2~", false, {S(75), S(83)}, "Shift leaves cursor keys as they are"},
    {"\x1b[1;2P\x1b[1;5Q\x1b[1;3R", false, {S(84), S(95), S(106)}, "Shift+F1 Ctrl+F2 Alt+F3"},
    {"\x1b[15;5~\x1b[21;2~\x1b[21;3~", false, {S(98), S(93), S(113)}, "Ctrl+F5 Shift+F10 Alt+F10"},
    {"\x1b[23;2~\x1b[24;5~\x1b[24;3~", false, {S(135), S(138), S(140)}, "Shift+F11 Ctrl+F12 Alt+F12"},
    {"\x1b[1;7P\x1b[1;6P\x1b[1;9P", false, {S(104), S(94), S(104)}, "Alt beats Ctrl beats Shift; Meta is Alt"},
    {"\x1bO2P\x1bO5S", false, {S(84), S(97)}, "SS3 mod X (konsole)"},
    // rxvt's own forms.
    {"\x1bOd\x1bOc", false, {S(115), S(116)}, "rxvt Ctrl+Left/Right"},
    {"\x1b[7^\x1b[8^\x1b[5^\x1b[6^", false, {S(119), S(117), S(132), S(118)}, "rxvt Ctrl+Home/End/PgUp/PgDn"},
    {"\x1b[11^\x1b[25~\x1b[34~\x1b[23$", false, {S(94), S(86), S(93), S(135)}, "rxvt Ctrl+F1, Shift+F3, Shift+F10, Shift+F11"},
    {"\x1b[a\x1b[d", false, {S(72), S(75)}, "rxvt Shift+arrows"},
    // Alt with a letter or digit.
    {"\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm", false, {S(16), S(25), S(30), S(38), S(44), S(50)}, "Alt+letters, row ends"},
    {"\x1bQ\x1b" "1\x1b" "9\x1b" "0", false, {S(16), S(120), S(128), S(129)}, "Alt+Shift+Q, Alt+1, Alt+9, Alt+0"},
    {"\x1b-\x1b=", false, {S(130), S(131)}, "Alt+minus, Alt+equals"},
    {"\x1bO", true, {S(24)}, "ESC O then silence: Alt+Shift+O"},
    // Keypad in application mode types characters.
    {"\x1bOq\x1bOn\x1bOM", false, {C('1'), C('.'), C('\r')}, "keypad 1 . Enter"},
    // Single bytes.
    {"\x7f\x08", false, {C(8), C(8)}, "Backspace as DEL or BS"},
    {"\r\n\t", false, {C(13), C(10), C(9)}, "Enter, Ctrl+J, Tab"},
    {"\x03", false, {Key::Break()}, "Ctrl+C is the break"},
    {"\x13\x11\x1a\x1c\x1d", false, {C(19), C(17), C(26), C(28), C(29)}, "Ctrl+S Q Z \\ ] as characters"},
    {"\x1b", true, {C(27)}, "lone Esc after the timeout"},
    {"\x1b\x1b", true, {C(27), C(27)}, "Esc twice"},
    {"a1 ~", false, {C('a'), C('1'), C(' '), C('~')}, "printable ASCII"},
    // Dropped: unknown and cut-off sequences never reach the program as text.
    {"\x1b[99~x", false, {C('x')}, "unknown tilde number"},
    {"\x1b[1;99Q\x1b[1;0A", false, {}, "modifier no terminal sends"},
    {"\x1b[3;5~\x1b[1;5A\x1b[1;3D", false, {}, "Ctrl+Del, Ctrl+Up, Alt+Left: no PC code"},
    {"\x1b[I\x1b[O", false, {}, "focus in and out"},
    {"\x1b[[Z", false, {}, "Linux console form with an unknown letter"},
    {"\x1b[200~12.5\x1b[201~", false, {C('1'), C('2'), C('.'), C('5')}, "bracketed paste: markers dropped, text typed"},
    {"\x1b[<0;10;5M\x1b[<0;10;5m", false, {}, "SGR mouse press and release"},
    {"\x1b[M !!z", false, {C('z')}, "X10 mouse report takes three raw bytes"},
    {"\x1b[?1;2c\x1b[12;40R", false, {}, "terminal reports"},
    {"\x1b]11;rgb:0000/0000/0000\x07" "a", false, {C('a')}, "OSC report ended by BEL"},
    {"\x1b]11;rgb:0000/0000/0000\x1b\\b", false, {C('b')}, "OSC report ended by ST"},
    {"\x1b[1;", true, {}, "cut-off sequence"},
    {"\x1b[1\x03", false, {Key::Break()}, "a control byte cuts a sequence; the byte counts"},
    {"\x1b[!1;5Ax\x1bO2+;3Py", false, {C('x'), C('y')}, "bytes out of place run on to the final byte, all dropped"},
    {"\x1b[!1\x03", false, {Key::Break()}, "a control byte cuts a malformed sequence too"},
    {"\x1b!\x1b\r", false, {}, "Alt with keys the PC has no Alt code for"},
    // UTF-8.
    {"\xc3\xa9\xc3\x87\xe2\x96\x91\xcf\x80", false, {C(130), C(128), C(176), C(227)}, "e acute, C cedilla, light shade, pi"},
    {"\xc2\xa0\xe2\x82\xac\xf0\x9f\x98\x80x", false, {C(255), C('x')}, "no-break space; euro and emoji dropped"},
    {"\xe2\x99\xaa\xe2\x98\xba", false, {}, "glyphs of control codes would act as keys: dropped"},
    {"\x80\xbf\xff\xc0\xafy", false, {C('y')}, "stray continuations, invalid leads, overlong"},
    {"\xe0\x80\xaf\xed\xa0\x80z", false, {C('z')}, "overlong three-byte and surrogate"},
    {"\xc3" "a", false, {C('a')}, "a broken character does not eat the next key"},
    {"\xe2\x96", true, {}, "cut-off character"},
};

TEST(KeyDecoderTest, Table) {
  for (const Case& c : kCases) {
    KeyDecoder d;
    EXPECT_EQ(Decode(d, c.bytes, c.timeout), c.keys) << c.what;
    EXPECT_FALSE(d.Pending()) << c.what;
  }
}

// Rows that end on a whole key decode the same one after another, with or
// without quiet spells between them: nothing of one sequence leaks into the
// next.
TEST(KeyDecoderTest, RowsDecodeTheSameInAnyOrder) {
  std::mt19937 rng(20031231);
  std::vector<const Case*> rows;
  for (const Case& c : kCases) {
    if (!c.timeout) rows.push_back(&c);
  }
  KeyDecoder d;
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    Keys expected;
    for (int i = 0; i < 8; ++i) {
      const Case& c = *rows[rng() % rows.size()];
      bytes += c.bytes;
      expected.insert(expected.end(), c.keys.begin(), c.keys.end());
    }
    EXPECT_EQ(Decode(d, bytes, rng() % 2 == 0), expected) << "round " << round;
    EXPECT_FALSE(d.Pending());
  }
}

// Random bytes rich in sequence parts: the decoder never hands out an end
// of input, and after a quiet spell it holds nothing back.
TEST(KeyDecoderTest, RandomBytes) {
  std::mt19937 rng(1);
  static constexpr char kAlphabet[] =
      "\x1b\x1b\x1b[[[OOO;;;~~~0123456789ABCDHFPQRSZMabcd^$@]\x07\\\r\x03\x7f\xc3\xa9\xe2\x96\x80\xff\xf0";
  const std::string_view alphabet(kAlphabet, sizeof kAlphabet - 1);
  KeyDecoder d;
  for (int round = 0; round < 2000; ++round) {
    const int n = 1 + static_cast<int>(rng() % 24);
    for (int i = 0; i < n; ++i) d.Add(static_cast<uint8_t>(alphabet[rng() % alphabet.size()]));
    d.Timeout(KeyDecoder::kEscapeTimeoutMs);
    EXPECT_FALSE(d.Pending());
    for (const Key& k : Drain(d)) EXPECT_NE(k.kind, Key::Kind::kEnd);
  }
}

// A key whose bytes come in two parts with a quiet gap between them, as over
// a slow remote link: up to the escape timeout the parts make one key; after
// it the first part is taken alone and the second decodes on its own.
struct SplitCase {
  std::string_view first;
  int gap_ms;
  std::string_view rest;
  Keys keys;
  const char* what;
};

const SplitCase kSplitCases[] = {
    {"\x1b", 0, "[D", {S(75)}, "Left at once"},
    {"\x1b", 30, "[D", {S(75)}, "Left, 30 ms between ESC and the rest"},
    {"\x1b", 99, "[D", {S(75)}, "Left, 99 ms between ESC and the rest"},
    {"\x1b", 101, "[D", {C(27), C('['), C('D')}, "101 ms: Esc, then '[' and 'D' typed"},
    {"\x1b[1;", 30, "5C", {S(116)}, "Ctrl+Right cut after its parameter"},
    {"\x1b[1;", 99, "5C", {S(116)}, "Ctrl+Right cut, 99 ms"},
    {"\x1b[1;", 101, "5C", {C('5'), C('C')}, "101 ms: the cut-off sequence dropped"},
    {"\x1bO", 99, "P", {S(59)}, "SS3 F1, 99 ms"},
    {"\x1bO", 101, "P", {S(24), C('P')}, "101 ms: Alt+Shift+O, then 'P'"},
    {"\xe2\x96", 99, "\x88", {C(219)}, "a UTF-8 character in two parts"},
    {"\xe2\x96", 101, "\x88", {}, "101 ms: both parts dropped"},
    {"\x1b", 99, "", {}, "a lone ESC still held at 99 ms"},
    {"\x1b", 101, "", {C(27)}, "a lone ESC is Esc at 101 ms"},
};

TEST(KeyDecoderTest, KeysSplitByAQuietGap) {
  for (const SplitCase& c : kSplitCases) {
    KeyDecoder d;
    Keys got = Decode(d, c.first, false);
    d.Timeout(c.gap_ms);
    const Keys more = Drain(d);
    got.insert(got.end(), more.begin(), more.end());
    const Keys after = Decode(d, c.rest, false);
    got.insert(got.end(), after.begin(), after.end());
    EXPECT_EQ(got, c.keys) << c.what;
    EXPECT_EQ(d.Pending(), c.rest.empty() && c.gap_ms < KeyDecoder::kEscapeTimeoutMs) << c.what;
  }
}

TEST(KeyDecoderTest, WaitsForTheRestOfASequence) {
  KeyDecoder d;
  // Each prefix of a sequence holds the bytes without a key.
  for (char c : std::string_view("\x1b[15;5")) {
    d.Add(static_cast<uint8_t>(c));
    EXPECT_TRUE(d.Pending());
    EXPECT_EQ(d.Next(), std::nullopt);
  }
  d.Add('~');
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(Drain(d), Keys{S(98)});

  // The Esc key is only known once the terminal stays quiet.
  d.Add(0x1b);
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(d.Next(), std::nullopt);
  d.Timeout(KeyDecoder::kEscapeTimeoutMs);
  EXPECT_EQ(Drain(d), Keys{C(27)});
  d.Add('a');  // after the timeout, a plain 'a'
  EXPECT_EQ(Drain(d), Keys{C('a')});

  // A timeout with nothing pending does nothing.
  d.Timeout(KeyDecoder::kEscapeTimeoutMs);
  EXPECT_EQ(Drain(d), Keys{});

  // A cut-off sequence is dropped at the timeout; what follows decodes.
  EXPECT_EQ(Decode(d, "\x1b[1;", true), Keys{});
  EXPECT_EQ(Decode(d, "\x1b[B", false), Keys{S(80)});

  // A UTF-8 character split over two reads.
  EXPECT_EQ(Decode(d, "\xe2", false), Keys{});
  EXPECT_TRUE(d.Pending());
  EXPECT_EQ(Decode(d, "\x96\x88", false), Keys{C(219)});
}

TEST(KeyDecoderTest, AddedSequencesTakePrecedence) {
  KeyDecoder d;
  // A terminal whose description says F1 is "ESC [ 1 1 ~" is the default
  // anyway; one that says "ESC O P" is Home (and later entries win).
  d.AddSequence("\x1bOP", S(62));
  d.AddSequence("\x1bOP", S(71));
  // A string the built-in table does not know, and one that is a prefix of
  // nothing built in.
  d.AddSequence("\x1b[99~", S(83));
  d.AddSequence("\x1bZZ", S(59));
  EXPECT_EQ(Decode(d, "\x1bOP\x1b[99~\x1b[A", false), (Keys{S(71), S(83), S(72)}));
  // "ESC Z" alone would be Alt+Z; the added "ESC Z Z" holds it until the
  // next byte decides.
  EXPECT_EQ(Decode(d, "\x1bZ", false), Keys{});
  EXPECT_EQ(Decode(d, "Z", false), Keys{S(59)});
  EXPECT_EQ(Decode(d, "\x1bZ", true), Keys{S(44)});
  EXPECT_FALSE(d.Pending());
}

}  // namespace
}  // namespace console
