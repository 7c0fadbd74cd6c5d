// SPDX-License-Identifier: GPL-3.0-or-later
// The prompted entries of the dialogue: a prompt, "? ", a line typed with
// the line editor, and the conversion of that line. A line that does not
// convert is answered with "Redo from start" and asked again, so the caller
// only ever receives a good value.
#pragma once

#include <string>
#include <string_view>

#include "multiturn/line_output.h"

namespace multiturn {

// Asks for a number; an empty line gives 0.
float ReadNumberEntry(Session& session, std::string_view prompt);

// Asks for a text (at most 255 characters): quoted, or up to the end of the
// line without its trailing blanks; an empty line gives the empty text.
std::string ReadTextEntry(Session& session, std::string_view prompt);

}  // namespace multiturn
