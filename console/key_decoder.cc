// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/key_decoder.h"

#include <array>
#include <vector>

#include "console/glyphs.h"

namespace console {
namespace {

// The keys a terminal reports by escape sequence, before modifiers apply.
enum class Base : uint8_t {
  kUp, kDown, kRight, kLeft, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kBackTab,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
};

// Modifier bits as xterm encodes them in a parameter: 1 + the sum of these.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

// The final letter of "CSI X", "CSI 1 ; mod X" and "SS3 X" (the SS3 form is
// what terminals send in application cursor mode, and konsole and old
// xterms send "SS3 mod X" for modified F1..F4).
struct LetterKey { char final; Base base; };
constexpr LetterKey kLetterKeys[] = {
    {'A', Base::kUp},   {'B', Base::kDown}, {'C', Base::kRight}, {'D', Base::kLeft},
    {'H', Base::kHome}, {'F', Base::kEnd},  {'P', Base::kF1},    {'Q', Base::kF2},
    {'R', Base::kF3},   {'S', Base::kF4},   {'Z', Base::kBackTab},
};

// The number of "CSI n ~" and "CSI n ; mod ~". 1/4 and 7/8 are Home/End as
// the Linux console, screen, tmux (1/4) and rxvt (7/8) send them; 11..15 are
// rxvt's F1..F5; 25..34 are what rxvt and the Linux console send for
// Shift+F3..Shift+F10 (their Shift+F1/F2 send F11/F12's codes).
struct TildeKey { int number; Base base; int modifiers; };
constexpr TildeKey kTildeKeys[] = {
    {1, Base::kHome, 0},      {2, Base::kIns, 0},       {3, Base::kDel, 0},
    {4, Base::kEnd, 0},       {5, Base::kPgUp, 0},      {6, Base::kPgDn, 0},
    {7, Base::kHome, 0},      {8, Base::kEnd, 0},       {11, Base::kF1, 0},
    {12, Base::kF2, 0},       {13, Base::kF3, 0},       {14, Base::kF4, 0},
    {15, Base::kF5, 0},       {17, Base::kF6, 0},       {18, Base::kF7, 0},
    {19, Base::kF8, 0},       {20, Base::kF9, 0},       {21, Base::kF10, 0},
    {23, Base::kF11, 0},      {24, Base::kF12, 0},      {25, Base::kF3, kShift},
    {26, Base::kF4, kShift},  {28, Base::kF5, kShift},  {29, Base::kF6, kShift},
    {31, Base::kF7, kShift},  {32, Base::kF8, kShift},  {33, Base::kF9, kShift},
    {34, Base::kF10, kShift},
};

// Fixed sequences without parameters. A row without a key is recognised and
// dropped.
struct FixedSequence { std::string_view bytes; std::optional<Key> key; };
const FixedSequence kFixedSequences[] = {
    // Linux console F1..F5.
    {"\x1b[[A", Key::Scan(scan::kF1)}, {"\x1b[[B", Key::Scan(scan::kF1 + 1)},
    {"\x1b[[C", Key::Scan(scan::kF1 + 2)}, {"\x1b[[D", Key::Scan(scan::kF1 + 3)},
    {"\x1b[[E", Key::Scan(scan::kF1 + 4)},
    // rxvt: Ctrl with the arrows (the PC has no code for Ctrl+Up/Down).
    {"\x1bOa", std::nullopt}, {"\x1bOb", std::nullopt},
    {"\x1bOc", Key::Scan(scan::kCtrlRight)}, {"\x1bOd", Key::Scan(scan::kCtrlLeft)},
    // rxvt: Shift with the arrows, which the PC does not tell from the arrows.
    {"\x1b[a", Key::Scan(scan::kUp)}, {"\x1b[b", Key::Scan(scan::kDown)},
    {"\x1b[c", Key::Scan(scan::kRight)}, {"\x1b[d", Key::Scan(scan::kLeft)},
    // The numeric keypad in application mode types its characters.
    {"\x1bOM", Key::Char('\r')}, {"\x1bOX", Key::Char('=')}, {"\x1bOj", Key::Char('*')},
    {"\x1bOk", Key::Char('+')}, {"\x1bOl", Key::Char(',')}, {"\x1bOm", Key::Char('-')},
    {"\x1bOn", Key::Char('.')}, {"\x1bOo", Key::Char('/')}, {"\x1bOp", Key::Char('0')},
    {"\x1bOq", Key::Char('1')}, {"\x1bOr", Key::Char('2')}, {"\x1bOs", Key::Char('3')},
    {"\x1bOt", Key::Char('4')}, {"\x1bOu", Key::Char('5')}, {"\x1bOv", Key::Char('6')},
    {"\x1bOw", Key::Char('7')}, {"\x1bOx", Key::Char('8')}, {"\x1bOy", Key::Char('9')},
    // Keypad 5 without Num Lock has no PC code of its own here.
    {"\x1bOE", std::nullopt},
};

// What the front of the pending bytes is: a whole key (or a whole sequence to
// drop, when `key` is empty) of `length` bytes, or the start of one.
struct Match {
  bool more = false;
  size_t length = 0;
  std::optional<Key> key;
};

constexpr Match NeedMore() { return {true, 0, std::nullopt}; }
constexpr Match Yes(size_t length, std::optional<Key> key) { return {false, length, key}; }
constexpr Match Drop(size_t length) { return {false, length, std::nullopt}; }

// The PC key for a terminal key with xterm modifier bits. As on the PC, Alt
// wins over Ctrl and Ctrl over Shift; Shift leaves the cursor keys as they
// are. Combinations the PC keyboard gives no code for are dropped.
std::optional<Key> ApplyModifiers(Base base, int bits) {
  const bool alt = (bits & (kAlt | kMeta)) != 0;
  const bool ctrl = (bits & kCtrl) != 0;
  const bool shift = (bits & kShift) != 0;
  if (base >= Base::kF1) {
    const int n = static_cast<int>(base) - static_cast<int>(Base::kF1);  // 0..11
    if (n < 10) {
      const uint8_t first = alt ? scan::kAltF1 : ctrl ? scan::kCtrlF1 : shift ? scan::kShiftF1 : scan::kF1;
      return Key::Scan(static_cast<uint8_t>(first + n));
    }
    const uint8_t first = alt ? scan::kAltF11 : ctrl ? scan::kCtrlF11 : shift ? scan::kShiftF11 : scan::kF11;
    return Key::Scan(static_cast<uint8_t>(first + (n - 10)));
  }
  if (alt) return std::nullopt;
  if (base == Base::kBackTab) {
    if (ctrl) return std::nullopt;
    return Key::Scan(scan::kShiftTab);
  }
  if (ctrl) {
    switch (base) {
      case Base::kLeft: return Key::Scan(scan::kCtrlLeft);
      case Base::kRight: return Key::Scan(scan::kCtrlRight);
      case Base::kHome: return Key::Scan(scan::kCtrlHome);
      case Base::kEnd: return Key::Scan(scan::kCtrlEnd);
      case Base::kPgUp: return Key::Scan(scan::kCtrlPgUp);
      case Base::kPgDn: return Key::Scan(scan::kCtrlPgDn);
      default: return std::nullopt;
    }
  }
  switch (base) {
    case Base::kUp: return Key::Scan(scan::kUp);
    case Base::kDown: return Key::Scan(scan::kDown);
    case Base::kRight: return Key::Scan(scan::kRight);
    case Base::kLeft: return Key::Scan(scan::kLeft);
    case Base::kHome: return Key::Scan(scan::kHome);
    case Base::kEnd: return Key::Scan(scan::kEnd);
    case Base::kPgUp: return Key::Scan(scan::kPgUp);
    case Base::kPgDn: return Key::Scan(scan::kPgDn);
    case Base::kIns: return Key::Scan(scan::kIns);
    case Base::kDel: return Key::Scan(scan::kDel);
    default: return std::nullopt;
  }
}

// Modifier bits from an xterm modifier parameter (1 + bits; absent = 1), or
// -1 for a value no terminal sends.
int ModifierBits(int parameter) {
  if (parameter < 0) return 0;
  if (parameter < 1 || parameter > 16) return -1;
  return parameter - 1;
}

std::optional<Base> LetterBase(char final) {
  for (const auto& k : kLetterKeys) {
    if (k.final == final) return k.base;
  }
  return std::nullopt;
}

std::optional<Key> TildeKeyFor(int number, int bits) {
  if (bits < 0) return std::nullopt;
  for (const auto& k : kTildeKeys) {
    if (k.number == number) return ApplyModifiers(k.base, bits | k.modifiers);
  }
  return std::nullopt;
}

// Splits "n;m" into numbers; an empty field is -1 (the default). Returns
// false for anything but digits and semicolons (private markers, colon
// sub-parameters: reports and modes the programs do not use).
bool ParseParameters(std::string_view text, std::vector<int>* out) {
  out->clear();
  int value = -1;
  for (char c : text) {
    if (c == ';') {
      out->push_back(value);
      value = -1;
    } else if (c >= '0' && c <= '9') {
      value = value < 0 ? c - '0' : (value > 9999 ? value : value * 10 + (c - '0'));
    } else {
      return false;
    }
  }
  if (!text.empty()) out->push_back(value);
  return true;
}

// The key of a whole control sequence "CSI params intermediates final".
std::optional<Key> InterpretCsi(std::string_view params, std::string_view intermediates, char final) {
  std::vector<int> p;
  if (!ParseParameters(params, &p)) return std::nullopt;
  if (final == '$' || final == '^' || final == '@') {
    // rxvt's modified editing and function keys: "CSI n $" Shift,
    // "CSI n ^" Ctrl, "CSI n @" Ctrl+Shift.
    if (p.size() != 1 || !intermediates.empty()) return std::nullopt;
    const int bits = final == '$' ? kShift : final == '^' ? kCtrl : kCtrl | kShift;
    return TildeKeyFor(p[0], bits);
  }
  if (!intermediates.empty()) return std::nullopt;
  if (final == '~') {
    if (p.empty() || p.size() > 2) return std::nullopt;
    return TildeKeyFor(p[0], ModifierBits(p.size() == 2 ? p[1] : -1));
  }
  const std::optional<Base> base = LetterBase(final);
  if (!base) return std::nullopt;
  int bits = 0;
  if (p.size() == 1) {
    bits = ModifierBits(p[0]);  // the old "CSI mod X" form
  } else if (p.size() == 2) {
    if (p[0] != -1 && p[0] != 1) return std::nullopt;
    bits = ModifierBits(p[1]);
  } else if (p.size() > 2) {
    return std::nullopt;
  }
  if (bits < 0) return std::nullopt;
  return ApplyModifiers(*base, bits);
}

// The PC Alt scan code for Esc followed by this byte (the way terminals send
// Alt with a key), if the PC has one.
std::optional<Key> AltKey(uint8_t c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr uint8_t kRowStart[] = {scan::kAltQ, scan::kAltA, scan::kAltZ};
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  for (int r = 0; r < 3; ++r) {
    const size_t at = kRows[r].find(static_cast<char>(c));
    if (at != std::string_view::npos) return Key::Scan(static_cast<uint8_t>(kRowStart[r] + at));
  }
  if (c >= '1' && c <= '9') return Key::Scan(static_cast<uint8_t>(scan::kAlt1 + (c - '1')));
  if (c == '0') return Key::Scan(scan::kAlt1 + 9);
  if (c == '-') return Key::Scan(scan::kAltMinus);
  if (c == '=') return Key::Scan(scan::kAltEquals);
  return std::nullopt;
}

// Longest control sequence taken before it is given up as noise.
constexpr size_t kMaxSequence = 64;
// Longest operating system command (a terminal's report) before it is
// given up.
constexpr size_t kMaxOsc = 512;

bool IsFinalByte(uint8_t c) { return c >= 0x40 && c <= 0x7E; }
bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }

// A sequence with a printable byte out of place at `i` (a parameter byte
// after an intermediate one, say): it still runs on to its final byte and
// is dropped whole, so that none of its bytes is typed. A control byte cuts
// it off there and is decoded anew.
Match DropMalformed(std::string_view s, size_t i) {
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x3F) ++i;
  if (i == s.size()) return s.size() >= kMaxSequence ? Drop(s.size()) : NeedMore();
  return IsFinalByte(static_cast<uint8_t>(s[i])) ? Drop(i + 1) : Drop(i);
}

// s starts with "ESC [".
Match MatchCsi(std::string_view s) {
  if (s.size() < 3) return NeedMore();
  if (s[2] == '[') {
    // The Linux console's "ESC [ [ letter"; the known letters are in the
    // fixed table, any other is dropped with its letter.
    return s.size() < 4 ? NeedMore() : Drop(4);
  }
  if (s[2] == 'M') {
    // X10 mouse report: three raw bytes follow.
    return s.size() < 6 ? NeedMore() : Drop(6);
  }
  size_t i = 2;
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
  const size_t params_end = i;
  const std::string_view params = s.substr(2, params_end - 2);
  const bool plain_number = !params.empty() && params.find_first_not_of("0123456789") == std::string_view::npos;
  while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) {
    // rxvt ends a Shift key's sequence with '$', an intermediate byte in
    // the grammar; after a single number it is taken as the final byte.
    if (s[i] == '$' && plain_number && i == params_end) {
      return Yes(i + 1, InterpretCsi(params, {}, '$'));
    }
    ++i;
  }
  if (i == s.size()) return s.size() >= kMaxSequence ? Drop(s.size()) : NeedMore();
  const auto c = static_cast<uint8_t>(s[i]);
  // A control byte cuts the sequence off and is decoded anew.
  if (!IsFinalByte(c)) return IsPrintable(c) ? DropMalformed(s, i) : Drop(i);
  return Yes(i + 1, InterpretCsi(params, s.substr(params_end, i - params_end), static_cast<char>(c)));
}

// s starts with "ESC O".
Match MatchSs3(std::string_view s) {
  if (s.size() < 3) return NeedMore();
  size_t i = 2;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == s.size()) return s.size() >= kMaxSequence ? Drop(s.size()) : NeedMore();
  const auto c = static_cast<uint8_t>(s[i]);
  if (!IsFinalByte(c)) {
    // "ESC O" then a control byte: Alt+Shift+O followed by another key.
    if (i == 2) return Yes(2, AltKey('o'));
    return IsPrintable(c) ? DropMalformed(s, i) : Drop(i);
  }
  const std::optional<Base> base = LetterBase(static_cast<char>(c));
  if (!base) return Drop(i + 1);
  int bits = 0;
  if (i > 2) {
    std::vector<int> p;
    ParseParameters(s.substr(2, i - 2), &p);
    bits = ModifierBits(p[0]);
    if (bits < 0) return Drop(i + 1);
  }
  return Yes(i + 1, ApplyModifiers(*base, bits));
}

// s starts with "ESC ]": a terminal's report, ended by BEL or ESC \.
Match MatchOsc(std::string_view s) {
  for (size_t i = 2; i < s.size(); ++i) {
    if (s[i] == '\a') return Drop(i + 1);
    if (s[i] == '\x1b') {
      if (i + 1 == s.size()) return NeedMore();
      return Drop(s[i + 1] == '\\' ? i + 2 : i);
    }
  }
  return s.size() >= kMaxOsc ? Drop(s.size()) : NeedMore();
}

// s starts with ESC.
Match MatchEscape(std::string_view s) {
  if (s.size() < 2) return NeedMore();
  bool more = false;
  for (const auto& f : kFixedSequences) {
    if (s.starts_with(f.bytes)) return Yes(f.bytes.size(), f.key);
    if (f.bytes.starts_with(s)) more = true;
  }
  if (more) return NeedMore();
  const auto c = static_cast<uint8_t>(s[1]);
  if (c == '[') return MatchCsi(s);
  if (c == 'O') return MatchSs3(s);
  if (c == ']') return MatchOsc(s);
  // Esc pressed twice quickly: the first is the Esc key.
  if (c == 0x1b) return Yes(1, Key::Char(27));
  // Alt with a key the PC has no Alt code for is dropped with its key.
  return Yes(2, AltKey(c));
}

// s starts with a byte of 0x80 or above.
Match MatchUtf8(std::string_view s) {
  const auto lead = static_cast<uint8_t>(s[0]);
  int need;
  char32_t cp;
  uint8_t low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return Drop(1);  // a stray continuation byte or an invalid lead byte
  }
  for (int k = 1; k <= need; ++k) {
    if (static_cast<size_t>(k) >= s.size()) return NeedMore();
    const auto c = static_cast<uint8_t>(s[k]);
    const uint8_t lo = k == 1 ? low : 0x80;
    const uint8_t hi = k == 1 ? high : 0xBF;
    // The byte that breaks the character is decoded anew.
    if (c < lo || c > hi) return Drop(k);
    cp = (cp << 6) | (c & 0x3F);
  }
  // A glyph of a control code (a typed ♪ is code 13) would act as that
  // control key (Enter); such characters are dropped instead.
  const std::optional<uint8_t> code = PcCodeForUnicode(cp);
  if (!code || *code < 0x20) return Drop(need + 1);
  return Yes(need + 1, Key::Char(*code));
}

// A single byte below 0x80 other than Esc.
Key ByteKey(uint8_t b) {
  switch (b) {
    case 0: return Key::Scan(3);  // Ctrl+@ (Ctrl+2): the PC gives it scan code 3
    case 3: return Key::Break();  // the interrupt key is the break here
    case 8:
    case 0x7F: return Key::Char(8);  // Backspace, whichever the terminal sends
    // LF stays Ctrl+J (Char 10), which the programs ignore: a terminal sends
    // it only for Ctrl+J itself, Enter being CR in raw mode.
    default: return Key::Char(b);
  }
}

}  // namespace

void KeyDecoder::AddSequence(std::string_view bytes, Key key) {
  if (bytes.empty()) return;
  extra_.push_back({std::string(bytes), key});
}

void KeyDecoder::Add(uint8_t byte) {
  pending_.push_back(static_cast<char>(byte));
  Decode(false);
}

void KeyDecoder::Timeout(int elapsed_ms) {
  if (elapsed_ms >= kEscapeTimeoutMs) Decode(true);
}

std::optional<Key> KeyDecoder::Next() {
  if (ready_.empty()) return std::nullopt;
  Key key = ready_.front();
  ready_.pop_front();
  return key;
}

void KeyDecoder::Decode(bool timed_out) {
  while (!pending_.empty()) {
    const std::string_view s = pending_;
    // Added sequences first: the longest one that matches, the later of
    // equals; a longer one that might still match holds the bytes.
    const Entry* best = nullptr;
    bool extra_more = false;
    for (auto it = extra_.rbegin(); it != extra_.rend(); ++it) {
      if (s.starts_with(it->bytes)) {
        if (best == nullptr || it->bytes.size() > best->bytes.size()) best = &*it;
      } else if (std::string_view(it->bytes).starts_with(s)) {
        extra_more = true;
      }
    }
    Match m;
    if (extra_more && !timed_out) return;
    if (best != nullptr) {
      m = Yes(best->bytes.size(), best->key);
    } else {
      const auto b = static_cast<uint8_t>(s[0]);
      m = b == 0x1b ? MatchEscape(s) : b >= 0x80 ? MatchUtf8(s) : Yes(1, ByteKey(b));
    }
    if (m.more) {
      if (!timed_out) return;
      // Nothing more came: a lone Esc is the Esc key, "ESC O" is Alt+Shift+O,
      // anything else cut off is dropped.
      if (s == "\x1b") {
        m = Yes(1, Key::Char(27));
      } else if (s == "\x1bO") {
        m = Yes(2, AltKey('o'));
      } else {
        m = Drop(s.size());
      }
    }
    if (m.key) ready_.push_back(*m.key);
    pending_.erase(0, m.length);
  }
}

}  // namespace console
