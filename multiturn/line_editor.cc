// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/line_editor.h"

#include <algorithm>

#include "console/keys.h"
#include "multiturn/arith.h"
#include "multiturn/fault_stop.h"

namespace multiturn {
namespace {

using console::Key;
namespace scan = console::scan;

// Control characters that act as editing keys: the PC's twins of the keys
// with scan codes, and the few controls of their own.
enum Control : uint8_t {
  kCtrlB = 2,   // Ctrl+Left
  kCtrlC = 3,   // break
  kCtrlE = 5,   // Ctrl+End
  kCtrlF = 6,   // Ctrl+Right
  kCtrlG = 7,   // refused
  kCtrlH = 8,   // Backspace
  kCtrlI = 9,   // Tab
  kCtrlJ = 10,  // ignored
  kCtrlK = 11,  // Home
  kCtrlL = 12,  // refused
  kCtrlM = 13,  // Enter
  kCtrlN = 14,  // End
  kCtrlR = 18,  // Ins
  kCtrlT = 20,  // function-key line
  kCtrlU = 21,  // Esc
  kEscape = 27,
  kCtrlBackslash = 28,  // Right
  kCtrlBracket = 29,    // Left
};

// What a key does in the editor, after the control twins are folded into
// the keys they stand for.
enum class Action {
  kTake,       // the character goes into the line
  kEnter,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,
  kWordRight,
  kDeleteToEnd,
  kDeleteLine,
  kTab,
  kInsert,
  kKeyLine,
  kBreak,
  kRefuseMove,  // an arrow that goes nowhere: insert mode off, then a beep
  kRefuse,      // a beep
  kIgnoreMove,  // Ctrl+J: insert mode off, nothing else
  kIgnore,
  kInputEnd,
};

Action ActionOfChar(uint8_t c) {
  switch (c) {
    case kCtrlB: return Action::kWordLeft;
    case kCtrlC: return Action::kBreak;
    case kCtrlE: return Action::kDeleteToEnd;
    case kCtrlF: return Action::kWordRight;
    case kCtrlG: return Action::kRefuse;
    case kCtrlH: return Action::kBackspace;
    case kCtrlI: return Action::kTab;
    case kCtrlJ: return Action::kIgnoreMove;
    case kCtrlK: return Action::kHome;
    case kCtrlL: return Action::kRefuse;
    case kCtrlM: return Action::kEnter;
    case kCtrlN: return Action::kEnd;
    case kCtrlR: return Action::kInsert;
    case kCtrlT: return Action::kKeyLine;
    case kCtrlU: return Action::kDeleteLine;
    case kEscape: return Action::kDeleteLine;
    case kCtrlBackslash: return Action::kRight;
    case kCtrlBracket: return Action::kLeft;
    default: return Action::kTake;
  }
}

bool InRange(uint8_t code, uint8_t first, uint8_t last) { return code >= first && code <= last; }

Action ActionOfScan(uint8_t s) {
  switch (s) {
    case scan::kLeft: return Action::kLeft;
    case scan::kRight: return Action::kRight;
    case scan::kHome: return Action::kHome;
    case scan::kEnd: return Action::kEnd;
    case scan::kCtrlLeft: return Action::kWordLeft;
    case scan::kCtrlRight: return Action::kWordRight;
    case scan::kCtrlEnd: return Action::kDeleteToEnd;
    case scan::kIns: return Action::kInsert;
    case scan::kDel: return Action::kDelete;
    case scan::kUp:
    case scan::kDown: return Action::kRefuseMove;
    case scan::kPgUp:
    case scan::kPgDn:
    case scan::kShiftTab:
    case scan::kCtrlHome:
    case scan::kCtrlPgUp:
    case scan::kCtrlPgDn:
    case scan::kCtrlPrtSc: return Action::kRefuse;
    default: break;
  }
  // Function keys with Shift, Ctrl or Alt; Alt with a letter or a digit.
  if (InRange(s, scan::kShiftF1, scan::kAltF1 + 9) || InRange(s, scan::kShiftF11, scan::kAltF12) ||
      InRange(s, scan::kAltQ, scan::kAltQ + 9) || InRange(s, scan::kAltA, scan::kAltA + 8) ||
      InRange(s, scan::kAltZ, scan::kAltZ + 6) || InRange(s, scan::kAlt1, scan::kAlt1 + 9))
    return Action::kRefuse;
  // F1 to F12 and every other key without a character of its own.
  return Action::kIgnore;
}

Action ActionOf(const Key& key) {
  switch (key.kind) {
    case Key::Kind::kChar: return ActionOfChar(key.code);
    case Key::Kind::kScan: return ActionOfScan(key.code);
    case Key::Kind::kBreak: return Action::kBreak;
    case Key::Kind::kEnd: return Action::kInputEnd;
  }
  return Action::kIgnore;
}

// The keys that move the cursor or end the entry leave insert mode before
// they act; the others keep it.
bool EndsInsertMode(Action action) {
  switch (action) {
    case Action::kEnter:
    case Action::kLeft:
    case Action::kRight:
    case Action::kHome:
    case Action::kEnd:
    case Action::kWordLeft:
    case Action::kWordRight:
    case Action::kDeleteToEnd:
    case Action::kDeleteLine:
    case Action::kBreak:
    case Action::kRefuseMove:
    case Action::kIgnoreMove: return true;
    default: return false;
  }
}

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

class LineEditor {
 public:
  explicit LineEditor(Session& session) : session_(session), con_(session.console) {
    start_ = (con_.CursorRow() - 1) * console::kColumns + (con_.CursorCol() - 1);
    SetInsert(false);
  }

  std::string Run() {
    for (;;) {
      const Key key = con_.ReadKey();
      const Action action = ActionOf(key);
      if (EndsInsertMode(action)) SetInsert(false);
      switch (action) {
        case Action::kTake: Put(static_cast<char>(key.code)); break;
        case Action::kEnter:
          MoveTo(line_.size());
          con_.TakeEntry(line_);
          return line_;
        case Action::kBackspace: Backspace(); break;
        case Action::kDelete: DeleteAt(cursor_, 1); break;
        case Action::kLeft: MoveTo(cursor_ > 0 ? cursor_ - 1 : 0); break;
        case Action::kRight: Right(); break;
        case Action::kHome: MoveTo(0); break;
        case Action::kEnd: MoveTo(line_.size()); break;
        case Action::kWordLeft: MoveTo(WordLeft()); break;
        case Action::kWordRight: MoveTo(WordRight()); break;
        case Action::kDeleteToEnd: DeleteAt(cursor_, line_.size() - cursor_); break;
        case Action::kDeleteLine: DeleteAt(0, line_.size()); break;
        case Action::kTab: Tab(); break;
        case Action::kInsert: SetInsert(!insert_); break;
        case Action::kKeyLine: ToggleKeyLine(session_); break;
        case Action::kBreak: Break(); break;
        case Action::kRefuseMove:
        case Action::kRefuse: con_.Bell(); break;
        case Action::kIgnoreMove:
        case Action::kIgnore: break;
        case Action::kInputEnd: InputEnd(key.status); break;
      }
      con_.ShowEntry(line_, cursor_);
    }
  }

 private:
  // Screen positions are counted in cells from the top-left of the text
  // area, so that a wrapped line is one run of cells; start_ is the cell of
  // the line's first character.
  static constexpr int kAreaCells = console::kColumns * kTextRows;

  void SetInsert(bool on) {
    insert_ = on;
    con_.SetCursorShape(on ? console::CursorShape::kBlock : console::CursorShape::kUnderline);
  }

  // Puts the console cursor on character `index` of the line.
  void MoveTo(size_t index) {
    cursor_ = index;
    const int cell = start_ + static_cast<int>(index);
    // The line is never longer than the text area, and the area scrolls as
    // the line grows, so the cell is on the screen; clip all the same.
    const int clipped = std::clamp(cell, 0, kAreaCells - 1);
    con_.MoveCursor(clipped % console::kColumns + 1, clipped / console::kColumns + 1);
  }

  // Writes the line from character `from` to its end, then `erase` blanks
  // over the cells a shorter line no longer covers, and puts the cursor back
  // on the editing position.
  void Redraw(size_t from, size_t erase) {
    MoveTo(from);
    std::string text = line_.substr(from);
    text.append(erase, ' ');
    con_.WriteEcho(text);
    // Writing into the last cell of row 24 scrolls the area: every row the
    // text went past the area's end moves the line's start up by one row.
    const int end_row = (start_ + static_cast<int>(from + text.size())) / console::kColumns;
    if (end_row >= kTextRows) start_ -= (end_row - kTextRows + 1) * console::kColumns;
  }

  // Redraws after a change at `from` that left the line `old_size` long
  // before, and puts the cursor on `new_cursor`.
  void Show(size_t from, size_t old_size, size_t new_cursor) {
    const size_t erase = old_size > line_.size() ? old_size - line_.size() : 0;
    Redraw(from, erase);
    MoveTo(new_cursor);
  }

  // A character typed at the cursor, overwriting or inserting; false (after
  // a beep) when it would make the line longer than allowed.
  bool Put(char c) {
    const size_t old_size = line_.size();
    const bool lengthens = insert_ || cursor_ == line_.size();
    if (lengthens && line_.size() >= kMaxLineLength) {
      con_.Bell();
      return false;
    }
    if (insert_) line_.insert(cursor_, 1, c);
    else if (cursor_ < line_.size()) line_[cursor_] = c;
    else line_.push_back(c);
    // Overwriting changes one cell; inserting moves the rest of the line.
    const size_t from = cursor_;
    if (!insert_ && from + 1 < line_.size()) {
      MoveTo(from);
      con_.WriteEcho(std::string_view(&line_[from], 1));
      MoveTo(from + 1);
    } else {
      Show(from, old_size, from + 1);
    }
    return true;
  }

  void Tab() {
    const size_t blanks = 8 - cursor_ % 8;
    for (size_t i = 0; i < blanks; ++i)
      if (!Put(' ')) return;
  }

  void Right() {
    if (cursor_ < line_.size()) {
      MoveTo(cursor_ + 1);
    } else if (line_.size() >= kMaxLineLength) {
      con_.Bell();
    } else {
      line_.push_back(' ');
      Show(cursor_, line_.size() - 1, cursor_ + 1);
    }
  }

  void Backspace() {
    if (cursor_ > 0) DeleteAt(cursor_ - 1, 1);
    else DeleteAt(0, 1);  // at the start it takes the character under the cursor
  }

  // Deletes `count` characters from `at` (fewer at the end of the line) and
  // leaves the cursor at `at`.
  void DeleteAt(size_t at, size_t count) {
    if (at >= line_.size()) {
      MoveTo(std::min(at, line_.size()));
      return;
    }
    const size_t old_size = line_.size();
    line_.erase(at, count);
    Show(at, old_size, at);
  }

  size_t WordLeft() const {
    size_t i = cursor_;
    while (i > 0 && !IsWordChar(line_[i - 1])) --i;
    while (i > 0 && IsWordChar(line_[i - 1])) --i;
    return i;
  }

  size_t WordRight() const {
    size_t i = cursor_;
    while (i < line_.size() && IsWordChar(line_[i])) ++i;
    while (i < line_.size() && !IsWordChar(line_[i])) ++i;
    return i;
  }

  [[noreturn]] void Break() {
    MoveTo(line_.size());
    con_.TakeEntry(line_);
    con_.DiscardKeys();
    BreakStop(session_);
  }

  [[noreturn]] void InputEnd(int status) {
    // What was typed of the line stays in a stream's text too.
    con_.TakeEntry(line_);
    if (status == 0 && con_.InputRedirected())
      FaultStop(session_, FaultMessage(Fault::kInputPastEndOfFile), FaultLocation(site::kInputEnd));
    // Nobody is left to type: a finished script, a signal, a lost terminal.
    con_.StopTone();
    con_.Present();
    throw ProgramEnd{status};
  }

  Session& session_;
  console::Console& con_;
  std::string line_;
  size_t cursor_ = 0;
  bool insert_ = false;
  int start_ = 0;
};

}  // namespace

std::string EditLine(Session& session) { return LineEditor(session).Run(); }

}  // namespace multiturn
