// Turns the bytes a terminal sends into PC keys. A pure function of the bytes
// and of elapsed time: no file descriptor and no clock inside. Sequences live
// in a table; each answers "is this", "is not" or "needs more".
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
  // How long a lone Esc (or a cut-off sequence) waits for the rest.
  static constexpr int kEscapeTimeoutMs = 25;

  // Extra sequences from the terminal's own description (terminfo key
  // strings), added to the built-in xterm/VT table. Later ones win.
  void AddSequence(std::string_view bytes, Key key);

  // Feeds one byte.
  void Add(uint8_t byte);
  // Tells the decoder that no byte came for kEscapeTimeoutMs: a pending lone
  // Esc becomes the Esc key; a pending cut-off sequence is dropped.
  void Timeout();
  // Whether bytes are held waiting for more (the caller then waits at most
  // kEscapeTimeoutMs before calling Timeout).
  bool Pending() const { return !pending_.empty(); }
  // The next decoded key, if any.
  std::optional<Key> Next();

 private:
  void Decode(bool timed_out);
  std::string pending_;
  std::deque<Key> ready_;
  // Table of added sequences; see key_decoder.cc for the built-in one.
  struct Entry { std::string bytes; Key key; };
  std::deque<Entry> extra_;
  // UTF-8 continuation state for typed non-ASCII characters.
  char32_t utf8_cp_ = 0;
  int utf8_left_ = 0;
};

}  // namespace console
