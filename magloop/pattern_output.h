// SPDX-License-Identifier: GPL-3.0-or-later
// `magloop --pattern`: one loop's elevation pattern, the gain from 0 to 90
// degrees of elevation in 1 degree steps, at one or two azimuths (by
// default in the loop's plane and across it), as a table, CSV, JSON, a
// polar chart on the terminal (--plot gain_dbi) or a gnuplot script of the
// same polar plot (--format gnuplot). The gains are the rows' gain_dbi.
#pragma once

#include <cstdio>
#include <span>

#include "magloop/loop_row.h"

namespace magloop {

// Whether the arguments ask for the pattern.
bool AsksForPattern(std::span<const char* const> args);

// Writes the pattern; the exit code: 0 when written, 1 when the loop has
// none (a verdict or a fault, said on `err`) or the output fails, 2 on a
// usage error.
int WritePattern(MagloopProgram& program, std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace magloop
