// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the bytes a terminal sends into PC keys. A pure function of the bytes
// and of elapsed time: no file descriptor and no clock inside. Sequences live
// in a table; each answers "is this", "is not" or "needs more".
//
// What comes out:
// - escape sequences of xterm-compatible terminals (xterm, VTE, konsole,
//   tmux and screen, the Linux console, rxvt) as PC scan codes, modifiers
//   in CSI parameters parsed generally; combinations the PC keyboard has no
//   code for (Ctrl+Up, Alt+Left...) and unknown, cut-off or report
//   sequences (mouse, focus, paste markers) are dropped, never typed;
// - Esc followed by a letter or digit as the PC Alt scan code;
// - Ctrl+C (byte 3) as the break; 127 and 8 as Backspace (Char 8); CR as
//   Enter; LF as Ctrl+J (Char 10), which the programs ignore; the other
//   bytes 1..31 as those control characters; byte 0 as Scan(3), the PC's
//   Ctrl+@;
// - UTF-8 characters as their PC code where code page 437 has one (and the
//   code is not a control code); invalid UTF-8 is dropped.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys.h"

namespace console {

class KeyDecoder {
 public:
  // How long a lone Esc (or a cut-off sequence) waits for the rest. Over a
  // busy remote link the bytes of one key can arrive tens of milliseconds
  // apart; a shorter wait would split an arrow key into Esc (which clears
  // an entry) and typed characters.
  static constexpr int kEscapeTimeoutMs = 100;

  // Extra sequences from the terminal's own description (terminfo key
  // strings), added to the built-in xterm/VT table. Later ones win.
  void AddSequence(std::string_view bytes, Key key);

  // Feeds one byte.
  void Add(uint8_t byte);
  // Tells the decoder that no byte came for `elapsed_ms` since the last one.
  // Below kEscapeTimeoutMs nothing changes: the rest may still come. From
  // then on a pending lone Esc becomes the Esc key, a pending "ESC O" Alt+O
  // (what Alt+Shift+O sends); any other cut-off sequence or character is
  // dropped.
  void Timeout(int elapsed_ms);
  // Whether bytes are held waiting for more (the caller then waits until
  // kEscapeTimeoutMs have passed since the last byte before calling
  // Timeout).
  bool Pending() const { return !pending_.empty(); }
  // The next decoded key, if any.
  std::optional<Key> Next();

 private:
  // Decodes as many keys from the front of pending_ as it holds whole.
  void Decode(bool timed_out);
  // Bytes received and not yet decoded: the start of an escape sequence, of
  // an added sequence, or of a UTF-8 character.
  std::string pending_;
  std::deque<Key> ready_;
  // Added sequences, searched before the built-in decoding.
  struct Entry { std::string bytes; Key key; };
  std::deque<Entry> extra_;
};

}  // namespace console
