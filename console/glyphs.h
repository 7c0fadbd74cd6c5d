// PC character codes and the Unicode characters that show their glyphs.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

// The UTF-8 text that shows the PC glyph of `code` (code page 437), for every
// code 0..255: 0 is a blank, 1..31 the symbols (smileys, arrows...), 127 the
// house. Never a control byte.
std::string_view GlyphUtf8(uint8_t code);

// The PC code whose glyph is the Unicode character `cp`, if there is one.
// ASCII 32..126 map to themselves; control characters have no PC code here.
std::optional<uint8_t> PcCodeForUnicode(char32_t cp);

}  // namespace console
