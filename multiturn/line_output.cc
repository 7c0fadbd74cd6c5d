// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/line_output.h"

#include "multiturn/format_free.h"

namespace multiturn {
namespace {

constexpr int kKeyRow = 25;

// Redraws row 25 as the key-line state says. The row is a one-row window of
// its own while it is drawn, so nothing of it can spill into the text area.
void DrawKeyRow(Session& session) {
  console::Console& con = session.console;
  if (con.PlainOutput()) return;
  const int col = con.CursorCol();
  const int row = con.CursorRow();
  con.SetWindow(1, kKeyRow, console::kColumns, kKeyRow);
  con.Clear();
  // Trailing blanks are not written: the 80th character would wrap the
  // one-row window and blank it again.
  if (session.key_line_shown) {
    std::string labels = FunctionKeyLine();
    labels.erase(labels.find_last_not_of(' ') + 1);
    con.Write(labels);
  }
  UseTextArea(session);
  con.MoveCursor(col, row);
}

}  // namespace

void UseTextArea(Session& session) { session.console.SetWindow(1, 1, console::kColumns, kTextRows); }

void ClearScreen(Session& session) {
  console::Console& con = session.console;
  con.SetWindow(1, 1, console::kColumns, console::kRows);
  con.Clear();
  UseTextArea(session);
  if (session.key_line_shown) DrawKeyRow(session);
}

void PrintText(Session& session, std::string_view text) {
  console::Console& con = session.console;
  const int room = console::kColumns - con.CursorCol() + 1;
  if (static_cast<int>(text.size()) > room && con.CursorCol() != 1) con.LineEnd();
  con.Write(text);
}

void PrintTextLine(Session& session, std::string_view text) {
  PrintText(session, text);
  session.console.LineEnd();
}

void PrintNumberLine(Session& session, float value) {
  std::string text = FormatFree(value);
  text += ' ';
  PrintTextLine(session, text);
}

void LineEnd(Session& session) { session.console.LineEnd(); }

std::string FunctionKeyLine() {
  std::string line;
  for (int key = 1; key <= 10; ++key) {
    std::string label = std::to_string(key);
    label.resize(8, ' ');
    line += label;
  }
  return line;
}

void ToggleKeyLine(Session& session) {
  session.key_line_shown = !session.key_line_shown;
  DrawKeyRow(session);
}

}  // namespace multiturn
