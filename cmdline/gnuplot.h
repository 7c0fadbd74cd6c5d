// SPDX-License-Identifier: GPL-3.0-or-later
// A sweep over frequency as a complete gnuplot script: the rows inline as a
// data block, written as they come, then the axes, band marks, title and
// one plot per result. It sets no terminal, so that the reader's gnuplot
// decides where the picture goes.
#pragma once

#include <memory>

#include "cmdline/plot.h"
#include "cmdline/writer.h"

namespace cmdline {

std::unique_ptr<Writer> MakeGnuplotWriter(Output& output, PlotRequest request);

}  // namespace cmdline
