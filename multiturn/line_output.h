// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogue's teletype output: texts and numbers written at the cursor,
// scrolling in rows 1 to 24, and the function-key line on row 25.
#pragma once

#include <string>
#include <string_view>

#include "multiturn/session.h"

namespace multiturn {

// The scrolling text area of the dialogue. Row 25 lies outside it: line
// output never reaches that row, which belongs to the function-key line.
inline constexpr int kTextRows = 24;

// Makes rows 1 to 24 the console's window, so that the console's own
// wrapping and scrolling are the dialogue's.
void UseTextArea(Session& session);

// Fills all 25 rows with blanks in the current colours and puts the cursor
// at the top-left corner; a shown function-key line is drawn again.
void ClearScreen(Session& session);

// Writes `text` at the cursor. A text that does not fit in the rest of the
// row moves to the next row first, unless the cursor is in column 1 (where
// moving would gain nothing).
void PrintText(Session& session, std::string_view text);
// PrintText, then a line end. The empty text gives an empty line.
void PrintTextLine(Session& session, std::string_view text);
// The free number format of `value`, one blank and a line end; the number
// with its blank moves to the next row as a whole when it does not fit.
void PrintNumberLine(Session& session, float value);
// Cursor to column 1 of the next row, scrolling rows 1 to 24 on row 24.
void LineEnd(Session& session);

// The function-key line: the labels of the ten function keys, one every
// eight columns. The keys carry no texts in this program.
std::string FunctionKeyLine();
// Shows or hides the function-key line on row 25, leaving the cursor where
// it was. On a plain stream there is no bottom row and nothing is written.
void ToggleKeyLine(Session& session);

}  // namespace multiturn
