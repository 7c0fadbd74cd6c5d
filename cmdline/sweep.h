// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep: every value of every input checked before any row, then every
// combination evaluated and written as it comes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cmdline/bands.h"
#include "cmdline/ratings.h"
#include "cmdline/row.h"
#include "cmdline/summary.h"
#include "cmdline/values.h"
#include "cmdline/writer.h"

namespace cmdline {

// The values of each input, or the usage error's text.
struct ExpandedInputs {
  std::vector<ValueList> lists;
  std::string error;
};

// Every value of every input (`arguments`, one text per input), expanded
// and checked as the dialogue would take it, the row count first; with a
// band plan the frequency's values are its edges and centres.
ExpandedInputs ExpandInputs(const Program& program, const std::vector<std::string>& arguments,
                            const BandPlan* bands, long long max_rows);

// The band summary each row of a band plan joins.
struct BandRows {
  BandSummary* summary;
  // The ratings of the band lines from the loop without the added losses.
  bool ratings_without_losses = false;
};

// Begins `writer` with `layout`, walks every combination (each row with
// its ratings after the program's results), the last input of the order fastest, and
// writes each row as it is evaluated (with no writer, the rows only join
// the band summary). Returns the rows' exit code: kExitFault once a row met
// a fault. A reader that closes the output early ends the sweep quietly;
// any other failed write throws OutputFailed.
//
// With `jobs` above 1 (and a program that gives workers) the rows are
// evaluated on that many threads, each with a worker of its own, and
// written by this one in the same order: a bounded window of rows is in
// flight, so memory does not grow with the sweep.
int Sweep(Program& program, const std::vector<ValueList>& lists, Writer* writer, const Layout& layout,
          const Ratings* ratings, const BandRows* bands, long long* rows_written, int jobs = 1);

}  // namespace cmdline
