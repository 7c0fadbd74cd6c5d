// SPDX-License-Identifier: GPL-3.0-or-later
// What a chart on the terminal and a gnuplot script share: the request
// (which results, against which input over which range, with which bands
// marked on a frequency axis), the
// value axes with ticks at round values, and the title naming the loop.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/row.h"
#include "cmdline/writer.h"

namespace cmdline {

// A band marked on the frequency axis.
struct BandMark {
  std::string name;  // "40m"
  double low_mhz = 0, high_mhz = 0;
};

// What to draw, known before the first row.
struct PlotRequest {
  std::vector<std::size_t> keys;  // the results drawn, as given, by index
  // The input along the abscissa, among the program's inputs: the one the
  // sweep varies. kNone: the frequency (a band plan's too).
  std::size_t axis_input = kNone;
  // Its key, its name with its unit, and its unit alone.
  std::string axis_key = "frequency_mhz";
  std::string axis_label = "Frequency (MHz)";
  std::string axis_unit = "MHz";
  double low = 0, high = 0;     // the sweep's range of that input, low < high
  bool log = false;             // every value axis logarithmic (--log)
  std::vector<BandMark> marks;  // on a frequency axis, bands that meet the range, lowest first
  bool ascending = true;        // the rows come in rising values of that input
};

// The index among `layout`'s inputs of the input `request` draws along.
std::size_t AxisInput(const PlotRequest& request, const Layout& layout);

// The number a cell stores, read from its value text; nullopt for an
// absent cell, a word or a value that is not finite.
std::optional<double> CellNumber(const Cell& cell);

// One tick of an axis: where, and its label in plain decimal.
struct Tick {
  double value;
  std::string label;
};

// A value axis: its ends (round values holding every value drawn), whether
// it is logarithmic, and its ticks from the lowest up.
struct ValueAxis {
  bool log = false;
  double low = 0, high = 1;
  std::vector<Tick> ticks;
};

// Whether a key's values call for a logarithmic axis by themselves: all
// above zero and spanning more than two decades.
bool SpansDecades(double min, double max);

// The axis for values from `min` to `max` (`any` false: no value at all),
// logarithmic when `log` (then min > 0), with at most `max_intervals`
// intervals between ticks. A single value gets a range around it.
ValueAxis MakeValueAxis(double min, double max, bool any, bool log, int max_intervals);

// Ticks at round values inside [low, high] (low < high) for an axis `room`
// cells long: the smallest round step that keeps the labels at least two
// blanks apart. For the frequency axis, whose ends are the sweep's own.
std::vector<Tick> InnerTicks(double low, double high, int room);

// The decimal of k * 10^e: plain where that takes at most 8 characters
// ("0.25", "1500"), else the digits with a power of ten ("2e-9", "1.5e9").
std::string DecimalLabel(long long k, int e);

// A result's name with its unit: "Tuning capacitor (pF)".
std::string KeyLabel(const Column& column);

// The loop a sweep is for: the program's name and every input that is not
// the abscissa's `axis` (among the layout's inputs) or a band's, as
// "heading shown unit", from a row.
std::string LoopTitle(const Layout& layout, const Row& row, std::size_t axis);

// The index of the input with `key` in `inputs`, or inputs.size().
std::size_t FindInput(std::span<const InputOption> inputs, std::string_view key);

}  // namespace cmdline
