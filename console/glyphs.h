// SPDX-License-Identifier: GPL-3.0-or-later
// PC character codes and the Unicode characters that show their glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

// The UTF-8 text that shows the PC glyph of `code` (code page 437), for every
// code 0..255: 0 is a plain blank (U+0020, so it shares its glyph with 32),
// 1..31 the symbols (smileys, arrows...), 127 the house, 255 the no-break
// space. One character each, never a control byte.
std::string_view GlyphUtf8(uint8_t code);

// The PC code whose glyph is the Unicode character `cp`, if there is one
// (for typed non-ASCII characters): the inverse of GlyphUtf8 for codes
// 1..255, plus a few look-alikes keyboards produce (Greek beta for the sharp
// s, the micro and ohm signs...). ASCII 32..126 map to themselves; control
// characters (C0, DEL, C1) have no PC code.
std::optional<uint8_t> PcCodeForUnicode(char32_t cp);

}  // namespace console
