// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line mode shared by both programs: options, the sweep over
// every combination of the values, and the chosen writer.
#pragma once

#include <cstdio>
#include <span>
#include <string_view>

#include "cmdline/row.h"

namespace cmdline {

// Exit codes of the command-line mode.
inline constexpr int kExitOk = 0;        // every row evaluated (results or a verdict)
inline constexpr int kExitFault = 1;     // a row met a fault, or the output failed
inline constexpr int kExitUsage = 2;     // the command line is wrong; nothing written

// At most this many rows in one run.
inline constexpr long long kMaxRows = 1000000;

// The version every program reports.
std::string_view Version();

// What a caller may change about a run: the fuzz targets lower the row
// limit, so that a run stays short, and count the rows.
struct RunLimits {
  long long max_rows = kMaxRows;
  long long* rows_written = nullptr;  // when set, the rows handed to the writer
};

// Runs the command-line mode on `args` (the arguments after the program
// name): results on `out`, messages on `err`. Returns the exit code. A
// usage error writes one line on `err` and nothing on `out`; an output
// closed by its reader ends quietly.
int RunCommandLine(Program& program, std::span<const char* const> args, std::FILE* out,
                   std::FILE* err, const RunLimits& limits = {});

}  // namespace cmdline
