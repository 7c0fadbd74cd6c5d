// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleturn/line_input.h"

#include <optional>

#include "singleturn/fault_stop.h"
#include "singleturn/real_text.h"

namespace singleturn {
namespace {

constexpr char kBackspace = 8;
constexpr char kEnter = 13;
constexpr char kEsc = 27;
constexpr char kCtrlA = 1;
constexpr char kCtrlD = 4;
constexpr char kCtrlF = 6;
constexpr char kCtrlS = 19;

}  // namespace

void LineInput::Append(char ch) {
  if (typed_ >= kMaxLine) return;
  buffer_[typed_++] = ch;
  console_.Write(std::string_view(&ch, 1));
}

// Back one column, a blank, back again. The cursor never goes back past the
// window's first column: once a long line has wrapped, what stood before
// the wrap has scrolled away and stays gone from the screen.
void LineInput::RubOut() {
  if (typed_ == 0) return;
  --typed_;
  const int row = console_.CursorRow();
  const int col = console_.CursorCol() > 1 ? console_.CursorCol() - 1 : 1;
  console_.MoveCursor(col, row);
  console_.Write(" ");
  console_.MoveCursor(col, row);
}

void LineInput::ReadTypedLine() {
  typed_ = 0;
  for (;;) {
    const console::Key key = ReadKeyOrStop(console_);
    // Keys without a character of their own take no part in a typed line.
    if (key.kind != console::Key::Kind::kChar) continue;
    const char ch = static_cast<char>(key.code);
    if (key.code >= 32) {
      Append(ch);
      continue;
    }
    switch (ch) {
      case kBackspace:
      case kCtrlS:
        RubOut();
        break;
      case kEsc:
      case kCtrlA:
        while (typed_ > 0) RubOut();
        break;
      case kCtrlD:
        if (typed_ < previous_) Append(buffer_[typed_]);
        break;
      case kCtrlF:
        while (typed_ < previous_ && typed_ < kMaxLine) Append(buffer_[typed_]);
        break;
      case kEnter:
        console_.LineEnd();
        buffer_[typed_] = '\r';
        buffer_[typed_ + 1] = '\n';
        previous_ = typed_;
        end_ = typed_ + 2;
        read_ = 0;
        return;
      default:
        // Every other control character, Ctrl+C and Ctrl+Z among them, is
        // ignored; only the break key stops the line.
        break;
    }
  }
}

Real LineInput::ReadReal(int fault_site) {
  for (;;) {
    if (read_ >= end_) {
      ReadTypedLine();
    } else if (static_cast<unsigned char>(buffer_[read_]) <= 32) {
      ++read_;
    } else {
      break;
    }
  }
  // The line's CR LF stops every token, so the scan stays inside the line.
  const size_t start = read_;
  while (static_cast<unsigned char>(buffer_[read_]) > 32) ++read_;
  const size_t length = std::min(read_ - start, kMaxToken);
  const std::optional<Real> value = TextToReal(std::string_view(buffer_.data() + start, length));
  if (!value) FaultStop(console_, kFaultNotANumber, fault_site);
  return *value;
}

std::string_view LineInput::Pending() const {
  return std::string_view(buffer_.data() + read_, end_ - read_);
}

}  // namespace singleturn
