// SPDX-License-Identifier: GPL-3.0-or-later
// Rows and a writer run for the chart tests: a two-result layout, rows
// built from numbers, and the fixed sweep of the golden charts.
#pragma once

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmdline/chart.h"
#include "cmdline/tests/run_capture.h"

namespace cmdline::testing {

inline const InputOption kInputs[] = {
    {{"metal", "Metal", "metal", "", 6}, {"metal", 'm', {}, {}, {}, {}, {}, Unit::kNone}, "", true},
    {{"frequency_mhz", "Frequency", "freq", "MHz", 6}, {"frequency", 'f', {}, {}, {}, {}, {}, Unit::kMegahertz}, ""},
};
inline const Column kResults[] = {
    {"voltage_v", "Voltage at capacitor", "V", "V", 6},
    {"capacitance_pf", "Tuning capacitor", "C", "pF", 8},
};

inline std::string Shortest(double v) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// A row at `mhz` whose results hold `values`; no values: a loop too big.
// The shown texts are deliberately not the values: the chart must draw
// from the values.
inline Row MakeRow(double mhz, std::vector<double> values) {
  Row row;
  row.Reset(2, 2);
  row.inputs[0] = {true, "copper", "copper"};
  row.inputs[1] = {true, Shortest(mhz), "shown " + Shortest(mhz)};
  if (values.empty()) {
    row.outcome = Outcome::kTooBig;
    row.message = "loop too big";
  }
  for (std::size_t k = 0; k < values.size(); ++k) row.results[k] = {true, Shortest(values[k]), "?"};
  return row;
}

inline std::string Draw(const std::vector<Row>& rows, const PlotRequest& request, const ChartStyle& style) {
  const Layout layout{"prog", "9.9", kInputs, kResults, {1}, {}, rows.size(), 1};
  return testing::WriteRows([&](Output& out) { return MakeChartWriter(out, request, style); }, layout, rows);
}

// The fixed sweep of the golden charts: 3.5 to 30 MHz in steps of 0.5, a
// voltage rising as 100 f, a capacitance falling as 100000 / f^3 (more than
// two decades: a logarithmic axis), a loop too big at 14.5 MHz, and the
// bands of the range.
inline std::vector<Row> GoldenRows() {
  std::vector<Row> rows;
  for (int i = 35; i <= 300; i += 5) {
    const double f = i / 10.0;
    if (i == 145) rows.push_back(MakeRow(f, {}));
    else rows.push_back(MakeRow(f, {100 * f, 100000 / (f * f * f)}));
  }
  return rows;
}

inline PlotRequest GoldenRequest(std::vector<std::size_t> keys) {
  PlotRequest request;
  request.keys = std::move(keys);
  request.low = 3.5;
  request.high = 30;
  request.marks = {{"80m", 3.5, 4.0},     {"60m", 5.3515, 5.3665}, {"40m", 7.0, 7.3},     {"30m", 10.1, 10.15},
                {"20m", 14.0, 14.35},  {"17m", 18.068, 18.168}, {"15m", 21.0, 21.45},  {"12m", 24.89, 24.99},
                {"10m", 28.0, 29.7},   {"6m", 50, 54}};
  return request;
}

}  // namespace cmdline::testing
