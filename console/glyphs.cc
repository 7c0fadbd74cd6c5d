// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/glyphs.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace console {
namespace {

// Code page 437 as Unicode. Code 0 shows as a blank (U+0020): the PC draws
// nothing there, and a space is what a reader of copied text expects. Code
// 255 is the PC's other blank, the no-break space.
constexpr std::array<char32_t, 256> kCp437 = [] {
  std::array<char32_t, 256> t{};
  constexpr char32_t kLow[32] = {
      U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
      U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
      U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
      U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
  constexpr char32_t kHigh[128] = {
      // 128..143
      U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
      U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
      // 144..159
      U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
      U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
      // 160..175
      U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
      U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
      // 176..191
      U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
      U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
      // 192..207
      U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
      U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
      // 208..223
      U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
      U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
      // 224..239
      U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
      U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
      // 240..255
      U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
      U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};
  for (int i = 0; i < 32; ++i) t[i] = kLow[i];
  for (int i = 32; i < 127; ++i) t[i] = static_cast<char32_t>(i);
  t[127] = U'\u2302';
  for (int i = 0; i < 128; ++i) t[128 + i] = kHigh[i];
  return t;
}();

// Characters that look like a PC glyph and that keyboards and input methods
// produce instead of the one the table holds: Greek beta for the sharp s,
// micro and ohm signs, the n-ary sum, the empty set and element-of signs.
constexpr std::pair<char32_t, uint8_t> kAliases[] = {
    {U'\u03B2', 225}, {U'\u03BC', 230}, {U'\u2126', 234}, {U'\u2211', 228},
    {U'\u2205', 237}, {U'\u03D5', 237}, {U'\u2208', 238}, {U'\u2218', 248},
};

struct Utf8 {
  char bytes[4];
  uint8_t size;
};

Utf8 EncodeUtf8(char32_t cp) {
  Utf8 out{};
  if (cp < 0x80) {
    out.bytes[0] = static_cast<char>(cp);
    out.size = 1;
  } else if (cp < 0x800) {
    out.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    out.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 2;
  } else {
    // Every glyph of the table lies in the Basic Multilingual Plane.
    out.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    out.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    out.size = 3;
  }
  return out;
}

const std::array<Utf8, 256>& Utf8Table() {
  static const std::array<Utf8, 256> table = [] {
    std::array<Utf8, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = EncodeUtf8(kCp437[i]);
    return t;
  }();
  return table;
}

// The inverse table, sorted by code point, for the non-ASCII glyphs.
const std::vector<std::pair<char32_t, uint8_t>>& InverseTable() {
  static const std::vector<std::pair<char32_t, uint8_t>> table = [] {
    std::vector<std::pair<char32_t, uint8_t>> t;
    for (int i = 1; i < 256; ++i) {
      if (kCp437[i] >= 0x80) t.emplace_back(kCp437[i], static_cast<uint8_t>(i));
    }
    for (const auto& alias : kAliases) t.push_back(alias);
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

}  // namespace

std::string_view GlyphUtf8(uint8_t code) {
  const Utf8& g = Utf8Table()[code];
  return {g.bytes, g.size};
}

std::optional<uint8_t> PcCodeForUnicode(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  if (cp < 0xA0) return std::nullopt;  // C0, DEL and C1 controls
  const auto& table = InverseTable();
  auto it = std::lower_bound(table.begin(), table.end(), std::pair<char32_t, uint8_t>{cp, 0});
  if (it == table.end() || it->first != cp) return std::nullopt;
  return it->second;
}

}  // namespace console
