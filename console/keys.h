// SPDX-License-Identifier: GPL-3.0-or-later
// One key as the programs see it: a PC character code, a PC scan code for a
// key without a character, the break, or the end of the input.
#pragma once

#include <cstdint>

namespace console {

struct Key {
  enum class Kind : uint8_t {
    kChar,   // code is the PC character code 0..255
    kScan,   // code is the PC scan code of a key without a character
    kBreak,  // Ctrl+Break (on a Linux terminal: Ctrl+C or SIGINT)
    kEnd,    // no more keys will come; status says why
  };

  Kind kind = Kind::kChar;
  uint8_t code = 0;
  // For kEnd only: 0 when the input simply ended (end of a redirected file,
  // end of a test script); otherwise the exit code Linux conventions give for
  // what ended it (128 + signal number for SIGHUP, SIGTERM, SIGQUIT; 129 for
  // a terminal that went away).
  int status = 0;

  static constexpr Key Char(uint8_t c) { return {Kind::kChar, c, 0}; }
  static constexpr Key Scan(uint8_t s) { return {Kind::kScan, s, 0}; }
  static constexpr Key Break() { return {Kind::kBreak, 0, 0}; }
  static constexpr Key End(int status = 0) { return {Kind::kEnd, 0, status}; }

  constexpr bool IsChar(uint8_t c) const { return kind == Kind::kChar && code == c; }
  constexpr bool IsScan(uint8_t s) const { return kind == Kind::kScan && code == s; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// PC scan codes of the keys without a character that the programs name.
namespace scan {
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kAltQ = 16;   // Alt+Q..Alt+P are 16..25
inline constexpr uint8_t kAltA = 30;   // Alt+A..Alt+L are 30..38
inline constexpr uint8_t kAltZ = 44;   // Alt+Z..Alt+M are 44..50
inline constexpr uint8_t kF1 = 59;     // F1..F10 are 59..68
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
inline constexpr uint8_t kShiftF1 = 84;  // Shift+F1..F10 are 84..93
inline constexpr uint8_t kCtrlF1 = 94;   // Ctrl+F1..F10 are 94..103
inline constexpr uint8_t kAltF1 = 104;   // Alt+F1..F10 are 104..113
inline constexpr uint8_t kCtrlPrtSc = 114;
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
inline constexpr uint8_t kCtrlEnd = 117;
inline constexpr uint8_t kCtrlPgDn = 118;
inline constexpr uint8_t kCtrlHome = 119;
inline constexpr uint8_t kAlt1 = 120;    // Alt+1..Alt+9, Alt+0 are 120..129
inline constexpr uint8_t kAltMinus = 130;
inline constexpr uint8_t kAltEquals = 131;
inline constexpr uint8_t kCtrlPgUp = 132;
inline constexpr uint8_t kF11 = 133;
inline constexpr uint8_t kF12 = 134;
inline constexpr uint8_t kShiftF11 = 135;
inline constexpr uint8_t kShiftF12 = 136;
inline constexpr uint8_t kCtrlF11 = 137;
inline constexpr uint8_t kCtrlF12 = 138;
inline constexpr uint8_t kAltF11 = 139;
inline constexpr uint8_t kAltF12 = 140;
}  // namespace scan

}  // namespace console
