// SPDX-License-Identifier: GPL-3.0-or-later
// The chart options of the command line (--plot, --size, --color, --log
// and the gnuplot format), checked against the sweep, and the writer they
// ask for.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cmdline/bands.h"
#include "cmdline/chart.h"
#include "cmdline/gnuplot.h"
#include "cmdline/row.h"
#include "cmdline/values.h"

namespace cmdline {

// The chart options as given.
struct PlotArguments {
  std::optional<std::string> plot;    // --plot KEYS
  std::optional<std::string> size;    // --size COLSxROWS
  std::optional<std::string> colour;  // --color auto|always|never
  bool log = false;                   // --log
  bool gnuplot = false;               // --format gnuplot
  bool other_format = false;          // --format csv or json
  bool columns = false;               // --columns given
};

// What the chart's look depends on, read once at the start of a run.
struct PlotEnvironment {
  bool terminal = false;        // standard output is a terminal
  int columns = 0, rows = 0;    // its size; 0 when unknown
  const char* lc_all = nullptr;
  const char* lc_ctype = nullptr;
  const char* lang = nullptr;
  const char* term = nullptr;
  const char* no_color = nullptr;
};

// The environment of this process, for output on `out`.
PlotEnvironment ReadPlotEnvironment(std::FILE* out);

// What to draw and how.
struct PlotSetup {
  PlotRequest request;
  ChartStyle style;
  bool gnuplot = false;
};

// Checks the chart options against the program, its results (with what the
// command line adds to them) and the values of each
// input. Returns nullopt with `error` empty when no chart is asked for, and
// nullopt with the usage error in `error` when the options are wrong: an
// unknown key or one that is not a numeric result, a sweep that varies no
// input or more than one (the abscissa is the one it varies), a size too
// small for the charts, an option that needs --plot without it.
std::optional<PlotSetup> SetUpPlot(const PlotArguments& arguments, const PlotEnvironment& environment,
                                   const Program& program, std::span<const Column> results,
                                   std::span<const ValueList> lists, std::string* error);

// The bands to mark on the frequency axis: with a band plan its bands, else
// every band of `region` that meets the sweep's range, lowest first; none
// on the axis of another input.
std::vector<BandMark> BandMarks(const BandPlan* plan, int region, const PlotRequest& request);

std::unique_ptr<Writer> MakePlotWriter(const PlotSetup& setup, Output& output);

// "COLSxROWS" (--size) as two numbers; false when it is anything else.
bool ParseChartSize(std::string_view text, int* columns, int* rows);

}  // namespace cmdline
