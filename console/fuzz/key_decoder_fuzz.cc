// SPDX-License-Identifier: GPL-3.0-or-later
// The key decoder under any byte stream, with the escape timeout at any
// point. The input comes in groups of nine bytes: a control byte, whose bit
// k says "the timeout passes after data byte k", then eight data bytes. The
// first control byte's bit 7 also adds terminfo-style sequences, as the
// terminal backend does.
//
// Checked: every key is one the programs can be given (a character other
// than the break's Ctrl+C, a known PC scan code, the break; never the end);
// a quiet spell just short of the timeout changes nothing; after a timeout
// nothing is held; and bytes of an escape sequence never come
// out as typed characters. For that last one the decoder is watched over
// "stretches": the bytes from one that leaves bytes held to the next point
// where nothing is held. In a stretch that starts with Esc, holds only Esc
// and printable ASCII and sees no timeout, everything held begins with Esc,
// so a printable character key out of it is a piece of an escape sequence,
// typed as garbage (the application keypad's "Esc O j" for '*' and the like
// are keys, not garbage). The one exception is "Esc O" followed by a byte that
// cannot end a sequence: that is Alt+Shift+O and then that key.
// A stretch that gives no key holds all its bytes, so its length bounds what
// the decoder holds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/fuzz/fuzz_support.h"
#include "console/key_decoder.h"

namespace {

using console::Key;
using fuzzing::Check;
using fuzzing::Fail;

// The longest a decoder may hold an unfinished sequence: the longest report
// it waits for and a little more.
constexpr size_t kMaxHeld = 520;

bool IsKnownScan(uint8_t s) {
  namespace scan = console::scan;
  return s == 3 || s == scan::kShiftTab || (s >= scan::kAltQ && s <= scan::kAltQ + 9) ||
         (s >= scan::kAltA && s <= scan::kAltA + 8) || (s >= scan::kAltZ && s <= scan::kAltZ + 6) ||
         (s >= scan::kF1 && s <= scan::kF10) || (s >= scan::kHome && s <= scan::kPgUp) ||
         s == scan::kLeft || s == scan::kRight || (s >= scan::kEnd && s <= scan::kAltF12);
}

void CheckKey(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kChar:
      Check(key.code != 3, "Ctrl+C came out as a character rather than the break");
      Check(key.code != 0, "a character key of code 0 (Ctrl+@ is a scan code)");
      break;
    case Key::Kind::kScan:
      Check(IsKnownScan(key.code), "an unknown scan code", std::to_string(key.code));
      break;
    case Key::Kind::kBreak:
      break;
    case Key::Kind::kEnd:
      Fail("the decoder gave the end of the input");
    default:
      Fail("a key of no kind");
  }
}

constexpr uint8_t kAltO = console::scan::kAltQ + 8;

struct Stretch {
  bool open = false;
  bool simple = false;  // starts with Esc; only Esc and printable ASCII since
  size_t length = 0;
  bool gave_key = false;
};

class Driver {
 public:
  void Feed(uint8_t b) {
    const bool held_before = decoder_.Pending();
    if (!held_before) stretch_ = {true, b == 0x1b, 0, false};
    ++stretch_.length;
    if (b != 0x1b && (b < 0x20 || b > 0x7e)) stretch_.simple = false;
    decoder_.Add(b);
    Drain(stretch_.simple && b != 0x1b ? b : -1);
    if (!decoder_.Pending()) {
      stretch_.open = false;
    } else if (stretch_.simple && !stretch_.gave_key) {
      Check(stretch_.length <= kMaxHeld, "the decoder holds an ever longer sequence");
    }
  }

  void Timeout() {
    // Just short of the timeout the rest of a key may still come.
    const bool held = decoder_.Pending();
    decoder_.Timeout(console::KeyDecoder::kEscapeTimeoutMs - 1);
    Check(decoder_.Pending() == held, "a quiet spell shorter than the timeout changed what is held");
    Check(!decoder_.Next().has_value(), "a quiet spell shorter than the timeout gave a key");
    decoder_.Timeout(console::KeyDecoder::kEscapeTimeoutMs);
    Drain(-1);
    Check(!decoder_.Pending(), "bytes still held after the timeout");
    stretch_.open = false;
  }

  void AddTerminfoSequences() {
    decoder_.AddSequence("\x1bOP", Key::Scan(console::scan::kF1));
    decoder_.AddSequence("\x1b[11~", Key::Scan(console::scan::kF1));
    decoder_.AddSequence("\x1b[1~", Key::Scan(console::scan::kHome));
    decoder_.AddSequence("\x1b[4~", Key::Scan(console::scan::kEnd));
    decoder_.AddSequence("\x1b[Z", Key::Scan(console::scan::kShiftTab));
    decoder_.AddSequence("\x1b[[A", Key::Scan(console::scan::kF1));
  }

 private:
  // `fed` is the byte just added in a simple stretch, else -1. A sequence
  // that a byte breaks off is dropped and the byte decoded anew, so garbage
  // would be that very byte as a character (the application keypad's
  // characters differ from the bytes that end their sequences).
  void Drain(int fed) {
    bool after_alt_o = false;
    while (const auto key = decoder_.Next()) {
      CheckKey(*key);
      stretch_.gave_key = true;
      if (fed >= 0 && key->kind == Key::Kind::kChar && key->code == fed && !after_alt_o) {
        Fail("a byte of an escape sequence came out as a typed character",
             std::string(1, static_cast<char>(key->code)));
      }
      after_alt_o = key->kind == Key::Kind::kScan && key->code == kAltO;
    }
  }

  console::KeyDecoder decoder_;
  Stretch stretch_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Driver driver;
  if (size > 0 && (data[0] & 0x80) != 0) driver.AddTerminfoSequences();
  for (size_t group = 0; group < size; group += 9) {
    const uint8_t control = data[group];
    for (size_t k = 0; k < 8 && group + 1 + k < size; ++k) {
      driver.Feed(data[group + 1 + k]);
      if ((control >> k) & 1) driver.Timeout();
    }
  }
  driver.Timeout();
  return 0;
}
