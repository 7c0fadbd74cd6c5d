// SPDX-License-Identifier: GPL-3.0-or-later
// The gnuplot script on fixed rows: the data block as the rows came, a
// break in the line at every row without results and between bands, the
// axes, marks and title; and the script run through gnuplot to SVG.
#include "cmdline/gnuplot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmdline/tests/run_capture.h"

namespace cmdline {
namespace {

// A band plan's rows carry the band first.
const InputOption kInputs[] = {
    {{"band", "Band", "band", "", 5}, {"band", 0, {}, {}, {}, {}, {}, Unit::kNone}, "", true},
    {{"metal", "Metal", "metal", "", 6}, {"metal", 'm', {}, {}, {}, {}, {}, Unit::kNone}, "", true},
    {{"frequency_mhz", "Frequency", "freq", "MHz", 6}, {"frequency", 'f', {}, {}, {}, {}, {}, Unit::kMegahertz}, ""},
};
const Column kResults[] = {
    {"capacitance_pf", "Tuning capacitor", "C", "pF", 8},
    {"q", "Q", "Q", "", 5},
};

Row MakeRow(std::string band, std::string mhz, std::string c, std::string q) {
  Row row;
  row.Reset(3, 2);
  row.inputs[0] = {true, band, band};
  row.inputs[1] = {true, "copper", "copper"};
  row.inputs[2] = {true, mhz, mhz};
  if (c.empty()) {
    row.outcome = Outcome::kTooBig;
    row.message = "loop too big";
  } else {
    row.results[0] = {true, c, "shown"};
    row.results[1] = {true, q, "shown"};
  }
  return row;
}

std::string Script(const std::vector<Row>& rows, const PlotRequest& request) {
  const Layout layout{"prog", "9.9", kInputs, kResults, {0, 2}, {}, rows.size(), 2, 0, kNone};
  return testing::WriteRows([&](Output& out) { return MakeGnuplotWriter(out, request); }, layout, rows);
}

// Three bands of three rows, the last row of 20 m too big.
const std::vector<Row> kBandRows = {
    MakeRow("80m", "3.5", "1200", "900"),  MakeRow("80m", "3.75", "1050", "880"),
    MakeRow("80m", "4", "930", "860"),     MakeRow("40m", "7", "300", "640"),
    MakeRow("40m", "7.15", "290", "630"),  MakeRow("40m", "7.3", "280", "620"),
    MakeRow("20m", "14", "7.05", "300"),    MakeRow("20m", "14.175", "6.875", "290"),
    MakeRow("20m", "14.35", "", ""),
};

PlotRequest BandRequest() {
  PlotRequest request;
  request.keys = {0, 1};
  request.low = 3.5;
  request.high = 14.35;
  request.marks = {{"80m", 3.5, 4}, {"40m", 7, 7.3}, {"20m", 14, 14.35}};
  return request;
}

TEST(GnuplotTest, DataBlockJoinsPointsWithinABandOnly) {
  const std::string script = Script(kBandRows, BandRequest());
  const std::string data = script.substr(script.find("$loop << EOD\n"), script.find("\nEOD\n") - script.find("$loop << EOD\n"));
  EXPECT_EQ(data,
            "$loop << EOD\n"
            "# frequency_mhz capacitance_pf q\n"
            "3.5 1200 900\n3.75 1050 880\n4 930 860\n"
            "\n"
            "7 300 640\n7.15 290 630\n7.3 280 620\n"
            "\n"
            "14 7.05 300\n14.175 6.875 290\n14.35 NaN NaN");
  // Two stacked plots over the sweep's range, the capacitance (6.875 to
  // 1200 pF, more than two decades) on a logarithmic axis, Q on a linear one.
  for (const char* line : {
           "set multiplot layout 2,1 title 'prog: metal copper' noenhanced\n",
           "set xrange [3.5:14.35]\n",
           "set xlabel 'Frequency (MHz)'\n",
           "set ylabel 'Tuning capacitor (pF), log scale' noenhanced\nset logscale y\nset yrange [1:10000]\n",
           "set ylabel 'Q' noenhanced\nunset logscale y\nset yrange [200:900]\n",
           "plot $loop using 1:2 with linespoints",
           "plot $loop using 1:3 with linespoints",
           "set object 2 rectangle from 7, graph 0 to 7.3, graph 1 behind",
           "set label 3 '20m' at 14.175, graph 0.97 rotate by 90 right front noenhanced\n",
           "unset multiplot\n",
       }) {
    EXPECT_NE(script.find(line), std::string::npos) << line << "\n" << script;
  }
  EXPECT_EQ(script.find("\nset term"), std::string::npos);
  EXPECT_EQ(script.find("\nset output"), std::string::npos);
}

TEST(GnuplotTest, OneKeyHasItsTitleAndForcedLogLeavesOutWhatItCannotDraw) {
  PlotRequest request = BandRequest();
  request.keys = {1};
  request.log = true;
  request.marks.clear();
  request.ascending = false;
  std::vector<Row> rows = {MakeRow("", "7", "1", "-3"), MakeRow("", "3.5", "1", "0"), MakeRow("", "14", "1", "250")};
  const std::string script = Script(rows, request);
  EXPECT_NE(script.find("\n7 NaN\n3.5 NaN\n14 250\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\nset title 'prog: metal copper' noenhanced\n"), std::string::npos) << script;
  EXPECT_EQ(script.find("multiplot"), std::string::npos);
  EXPECT_EQ(script.find("set object"), std::string::npos);
  EXPECT_NE(script.find("set logscale y\nset yrange [100:1000]\n"), std::string::npos) << script;
  // Out of frequency order: points, not lines back and forth.
  EXPECT_NE(script.find("using 1:2 with points"), std::string::npos) << script;
  // A quote in a title is doubled inside gnuplot's single quotes.
  rows[0].inputs[1].shown = "it's";
  EXPECT_NE(Script(rows, request).find("set title 'prog: metal it''s'"), std::string::npos);
}

TEST(GnuplotTest, GnuplotDrawsTheScriptWithoutAWord) {
  // The band rows, and a key without a single value.
  std::vector<Row> none = {MakeRow("", "7", "", ""), MakeRow("", "8", "", "")};
  PlotRequest empty = BandRequest();
  empty.low = 7;
  empty.high = 8;
  for (const std::string& script : {Script(kBandRows, BandRequest()), Script(none, empty)}) {
    const std::string path = ::testing::TempDir() + "/gnuplot_test.gp";
    std::ofstream(path) << script;
    const testing::Captured got = testing::RunBinary(
        "/bin/sh", {"-c", std::string(GNUPLOT) + " -e \"set term svg; set output '/dev/null'\" - < " + path});
    EXPECT_EQ(got.code, 0) << script;
    EXPECT_EQ(got.err, "") << script;
  }
}

}  // namespace
}  // namespace cmdline
