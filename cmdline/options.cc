// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>

#include <CLI/CLI.hpp>

#include "cmdline/losses.h"
#include "cmdline/values.h"

namespace cmdline {
namespace {

using Kind = OptionRule::Kind;

constexpr OptionRule kRegionRules[] = {
    {Kind::kNeeds, "bands plot capacitor", "--region goes with --bands or --plot"},
};
constexpr OptionRule kSummaryRules[] = {
    {Kind::kExcludes, "capacitor", "--summary goes with --bands, not with --capacitor"},
    {Kind::kNeeds, "bands", "--summary goes with --bands"},
    {Kind::kExcludes, "plot", "--summary writes the band lines alone; --plot draws the rows"},
};
constexpr OptionRule kBandsRules[] = {
    {Kind::kExcludes, "frequency", "--bands and --frequency: give one of them"},
};
constexpr OptionRule kColumnsRules[] = {
    {Kind::kExcludes, "capacitor", "--columns chooses the results of rows; --capacitor writes none"},
};
constexpr OptionRule kPlotRules[] = {
    {Kind::kExcludes, "capacitor", "--plot and its options draw rows; --capacitor writes none"},
};
constexpr OptionRule kSizeRules[] = {
    {Kind::kExcludes, "capacitor", "--plot and its options draw rows; --capacitor writes none"},
    {Kind::kNeeds, "plot", "--size goes with --plot"},
};
constexpr OptionRule kColorRules[] = {
    {Kind::kExcludes, "capacitor", "--plot and its options draw rows; --capacitor writes none"},
    {Kind::kNeeds, "plot", "--color goes with --plot"},
};
constexpr OptionRule kLogRules[] = {
    {Kind::kExcludes, "capacitor", "--plot and its options draw rows; --capacitor writes none"},
    {Kind::kNeeds, "plot", "--log goes with --plot"},
};
constexpr OptionRule kRatingRules[] = {
    {Kind::kExcludes, "capacitor", "--capacitor-rating rates the rows; --capacitor writes none"},
};
constexpr OptionRule kMarginRules[] = {
    {Kind::kNeeds, "capacitor-rating", "--margin goes with --capacitor-rating: it is on the rated voltage"},
};
constexpr OptionRule kCurrentRules[] = {
    {Kind::kExcludes, "capacitor", "--capacitor-current rates the rows; --capacitor writes none"},
};
constexpr OptionRule kSplitStatorRules[] = {
    {Kind::kExcludes, "capacitor",
     "--split-stator with --capacitor: give half of one section's MIN and MAX as the capacitor's instead"},
};

constexpr OptionRule kCapacitorRules[] = {
    {Kind::kExcludes, "frequency", "--frequency with --capacitor: the search sets the frequency"},
};

// Continuation lines of a help text start under the first one's text.
constexpr std::array<OptionEntry, kSharedOptionCount> kShared = {{
    {"bands",
     0,
     "LIST",
     "in place of --frequency: rows at the lower edge,\n"
     "                          centre and upper edge of each band named, comma\n"
     "                          separated: 2200m 630m 160m 80m 60m 40m 30m 20m\n"
     "                          17m 15m 12m 10m 6m, hf (160m to 10m) or all",
     "rows at the edges and centres of bands (40m,20m; hf)",
     R"roff(\fIlist\fR)roff",
     R"roff(In place of
.BR \-\-frequency :
three rows for each band named, at its lower edge, its centre and its
upper edge, comma separated:
.BR 2200m ", " 630m ", " 160m ", " 80m ", " 60m ", " 40m ", " 30m ,
.BR 20m ", " 17m ", " 15m ", " 12m ", " 10m ", " 6m ,
.B hf
(160 m to 10 m) or
.BR all .
A band plan is for one loop: every other input takes one value.
The table ends with a line per band and the capacitor the loop needs
over all of them (see
.BR NOTES ).
The edges are the IARU allocations' edges, not anyone's licence.
With
.BR \-\-capacitor ,
the bands whose coverage is reported (the default is
.BR hf );
no rows are written then.)roff",
     Unit::kNone, {},
     kBandsRules},
    {"region",
     0,
     "N",
     "the IARU region whose band edges are taken:\n"
     "                          1, 2 or 3 (default 2)",
     {},
     R"roff(\fIN\fR)roff",
     R"roff(The IARU region whose band edges
.B \-\-bands
takes, that a chart of a frequency sweep marks, and whose bands
.B \-\-capacitor
reports: 1, 2 or 3; the default is 2.)roff",
     Unit::kNone, {},
     kRegionRules},
    {"summary",
     0,
     {},
     "one line per band and the capacitor, no rows",
     "with --bands: the band lines and the capacitor alone",
     {},
     R"roff(With
.BR \-\-bands ,
the per\-band lines and the capacitor alone, without the rows: a table,
CSV with one row per band, or JSON.)roff",
     Unit::kNone, {},
     kSummaryRules},
    {"format",
     0,
     "FORMAT",
     "table (default), csv, json, or gnuplot with --plot",
     "table (default), csv, json, or gnuplot with --plot",
     R"roff(\fIformat\fR)roff",
     R"roff(.B table
(the default), readable on an 80\-column terminal,
.B csv
(RFC 4180: a header row of the keys below, one row per loop, plain
decimal numbers with a
.RB \(lq . \(rq
in full precision) or
.B json
(one document, written while the rows are computed); with
.BR \-\-plot ,
.B gnuplot
(a complete gnuplot script with the rows inline, which sets no terminal
of its own: see
.BR EXAMPLES ).)roff"},
    {"columns",
     0,
     "KEYS",
     "the results a table shows: all, or keys\n"
     "                          separated by commas, of these:",
     {},
     R"roff(\fIkeys\fR)roff",
     R"roff(The results that the table shows:
.B all
or a comma\-separated list of the keys below.)roff",
     Unit::kNone, {},
     kColumnsRules},
    {"plot",
     0,
     "KEYS",
     "draw these results (comma separated) against the\n"
     "                          one input the sweep varies instead of the table:\n"
     "                          a range or list of the frequency (or --bands), a\n"
     "                          size, the power or another number; on a frequency\n"
     "                          axis the bands of --region marked",
     "charts of these results against the input that varies",
     R"roff(\fIkeys\fR)roff",
     R"roff(Instead of the table, draw these results (comma\-separated result keys,
below) against the one input the sweep varies, one chart above the other,
sharing that input's axis in its unit: a range or list of the frequency
(or
.BR \-\-bands ),
a size, the power or any other numeric input; every other
input takes one value, and two inputs that vary are refused.
Against the frequency the bands in the sweep's range are marked under
the axis; another input is named there.
A row that is too big, over half a wavelength or faulted leaves a gap.
The curves are drawn from the stored values, not from the rounded texts.
In a UTF\-8 locale the chart is drawn in braille dots
(block elements on the Linux console), otherwise in ASCII.)roff",
     Unit::kNone, {},
     kPlotRules},
    {"size",
     0,
     "COLSxROWS",
     "the chart's size (default the terminal's, else\n"
     "                          80x24; at least 40x12, 8 rows a chart)",
     {},
     R"roff(\fIcols\fBx\fIrows\fR)roff",
     R"roff(The chart's size in characters; the default is the terminal's (one line
less, for the prompt) when the output is one, else 80x24.
At least 40x12, and 8 rows for each chart.)roff",
     Unit::kNone, {},
     kSizeRules},
    {"color",
     0,
     "WHEN",
     "auto (default: on a terminal, unless NO_COLOR is\n"
     "                          set), always or never",
     {},
     R"roff(\fIwhen\fR)roff",
     R"roff(.B auto
(the default: colour only on a terminal and while
.B NO_COLOR
is unset or empty),
.B always
or
.BR never .)roff",
     Unit::kNone, {},
     kColorRules},
    {"log",
     0,
     {},
     "logarithmic value axes (a result spanning more\n"
     "                          than two decades gets one by itself)",
     {},
     {},
     R"roff(Logarithmic value axes.
A result whose values are all above 0 and span more than two decades
gets one by itself; the axis says so.
Values of 0 and below are not drawn on one.)roff",
     Unit::kNone, {},
     kLogRules},
    {"help",
     'h',
     {},
     "this help",
     {},
     {},
     R"roff(Print a summary of the options with worked examples, and exit.)roff"},
    {"version",
     0,
     {},
     "the version",
     {},
     {},
     R"roff(Print the program's name and version, and exit.)roff"},
    {"capacitor",
     0,
     "MIN:MAX",
     "the capacitor's own MIN and MAX, pF: the lowest and\n"
     "                          highest frequency it tunes, searched on a 0.1 kHz\n"
     "                          grid from 1 kHz up to the loop's limit",
     "what a capacitor of MIN to MAX pF tunes, and the bands",
     R"roff(\fIMIN\fB:\fIMAX\fR)roff",
     R"roff(In place of
.BR \-\-frequency :
the lowest and the highest frequency at which the loop's own tuning
capacitance lies within a capacitor of
.I MIN
to
.I MAX
pF, each plus
.BR \-\-stray ,
searched by bisection on a grid of 0.1 kHz from 1 kHz up to the loop's
@
or
.BR grid ),
and how much of each band of
.B \-\-bands
the range covers
.RB ( full ", " part " or " none ).
Both ends above 0, MIN below MAX; every other input takes one value.
@
For a butterfly or split\-stator capacitor, whose two sections are in
series across the gap, give half of one section's minimum and maximum.
Not with
.B \-\-plot
and its options, nor with the loss options
.RB ( \-\-capacitor\-q ", " \-\-extra\-loss ", " \-\-measured\-bandwidth ", " \-\-measured\-swr ):
no loss changes the tuning capacitance, so none would change the range.)roff",
     Unit::kNone, {},
     kCapacitorRules,
     Feature::kTuning},
    {"stray",
     0,
     "PF",
     "capacitance across the gap besides the capacitor's\n"
     "                          own, pF (default 0); for a butterfly or split-stator\n"
     "                          capacitor give half of one section's MIN and MAX",
     {},
     R"roff(\fIpF\fR)roff",
     R"roff(Capacitance across the gap besides the capacitor's own, @;
the default is 0.)roff",
     Unit::kNone,
     {ValueBound::Kind::kAtLeast, 0, "must not be below 0 pF"},
     {},
     Feature::kTuning},
    {"capacitor-rating", 0, "VOLTS",
     "the peak voltage the capacitor is rated for (5000,\n"
     "                          5kV): max_power_w, the largest power it holds",
     "the rated peak voltage: the power it holds",
     R"roff(\fIvolts\fR)roff",
     R"roff(The peak voltage the tuning capacitor is rated for, in V or with a unit
.RB ( 5kV ).
Each row adds
.BR max_power_w ,
the largest power at which the peak voltage across the capacitor stays
within the rating divided by
.BR \-\-margin :
for a loop matched to its feed line the voltage grows as the square root of
the power, so that power is P\(md(V_rated/(margin\(mdV_peak))\(ha2, whatever
power is given; and
.BR max_power_limit ,
which rating sets it.
A band line gives the band's lowest and says where the capacitor cannot
hold the power given.)roff",
     Unit::kVolt, {ValueBound::Kind::kAbove, 0, "must be above 0"}, kRatingRules, Feature::kAll, false, true},
    {"margin", 0, "X",
     "the rated voltage over the voltage allowed, at\n"
     "                          least 1 (default 1.5)",
     {},
     R"roff(\fIx\fR)roff",
     R"roff(The safety margin on the rated voltage: the peak voltage allowed is the
rating divided by it; at least 1, the default is 1.5.)roff",
     Unit::kNone, {ValueBound::Kind::kAtLeast, 1, "must be at least 1"}, kMarginRules, Feature::kAll, false, true},
    {"capacitor-current", 0, "AMPS",
     "the RMS current the capacitor is rated for;\n"
     "                          max_power_w is then the lower of the two limits",
     {},
     R"roff(\fIamps\fR)roff",
     R"roff(The RMS current the tuning capacitor is rated for, in A.
The current through it is the loop current less what flows beside it
@; the largest power at which it stays within the rating is
P\(md(I_rated/I)\(ha2, and
.B max_power_w
is the lower of this and the voltage's limit, if both are given.)roff",
     Unit::kAmpere, {ValueBound::Kind::kAbove, 0, "must be above 0"}, kCurrentRules, Feature::kAll, false, true},
    {"split-stator", 0, {},
     "the capacitor is two sections in series across the\n"
     "                          gap (a butterfly or split-stator): each section's\n"
     "                          capacitance and peak voltage",
     {},
     {},
     R"roff(The tuning capacitor is two sections in series across the gap, a
butterfly or split\-stator capacitor: each section needs twice the gap's
capacitance
.RB ( section_capacitance_pf )
and holds half its peak voltage, so
.B peak_voltage_v
and the voltage rating apply per section.)roff",
     Unit::kNone, {}, kSplitStatorRules},
    {"jobs", 0, "N",
     "threads that evaluate a sweep's rows, 1 to 1024\n"
     "                          (default 1); the rows come in the same order with\n"
     "                          the same digits whatever N",
     {},
     R"roff(\fIN\fR)roff",
     R"roff(The threads that evaluate the rows of a sweep, a whole number from 1 to
1024; the default is 1.
The rows are written in the order and with the digits they have on one
thread, whatever
.IR N ,
and still as they come: only a few rows per thread are held at a time.
Worth it where a row costs much (a loop over a ground, a long sweep).
The search of
.B \-\-capacitor
is one loop's, on one thread whatever is given.)roff",
     Unit::kNone, {}, {}, Feature::kAll, false, true},
}};

bool TakesValue(const OptionEntry& entry) { return !entry.value_name.empty(); }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// An argument that stands where an option's value should: another option,
// not a negative number.
bool LooksLikeOption(std::string_view arg) {
  return arg.starts_with("--") || (arg.size() > 1 && arg[0] == '-' && std::isalpha(static_cast<unsigned char>(arg[1])));
}

// The edit distance of two names, with a swap of neighbours as one edit.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The one long option a mistyped name most likely meant: the only one it
// begins, or else the only nearest within two edits. None when two are
// equally likely.
std::optional<std::string_view> Suggestion(std::string_view typed, const std::vector<TableEntry>& table) {
  std::vector<std::string_view> starts;
  for (const TableEntry& t : table) {
    if (typed.size() >= 3 && t.entry->long_name.starts_with(typed)) starts.push_back(t.entry->long_name);
  }
  if (starts.size() == 1) return starts[0];
  if (!starts.empty()) return std::nullopt;
  std::size_t best = 3;
  std::vector<std::string_view> nearest;
  for (const TableEntry& t : table) {
    const std::size_t d = Distance(typed, t.entry->long_name);
    if (d < best) {
      best = d;
      nearest = {t.entry->long_name};
    } else if (d == best) {
      nearest.push_back(t.entry->long_name);
    }
  }
  if (nearest.size() == 1 && best < typed.size()) return nearest[0];
  return std::nullopt;
}

std::string UnknownOption(std::string_view name, const std::vector<TableEntry>& table) {
  std::string text = "unknown option " + std::string(name);
  if (name.starts_with("--")) {
    if (const std::optional<std::string_view> like = Suggestion(name.substr(2), table)) {
      text += "; did you mean --" + std::string(*like) + "?";
    }
  }
  return text;
}

// One option found among the arguments.
struct Found {
  std::size_t entry;  // into the table
  std::string value;
};

struct Scan {
  std::vector<std::optional<std::string>> values;  // per table entry
  std::string error;
};

// Walks the arguments once: every option known and given once, each value
// in its place, no words left over.
Scan ScanArguments(const std::vector<TableEntry>& table, std::span<const char* const> args,
                   const Program& program) {
  Scan scan;
  scan.values.resize(table.size());
  std::map<std::string, std::size_t, std::less<>> names;
  for (std::size_t t = 0; t < table.size(); ++t) {
    names.emplace(LongName(*table[t].entry), t);
    if (table[t].entry->short_name) names.emplace(std::string{'-', table[t].entry->short_name}, t);
  }
  std::vector<std::string> strays;
  std::size_t last_flag = kNone;  // the short flag just before a stray word
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--") {
      scan.error = "'--': there are no arguments besides the options";
      return scan;
    }
    std::string_view name;
    std::optional<std::string_view> attached;
    if (arg.starts_with("--")) {
      const std::size_t eq = arg.find('=');
      name = arg.substr(0, eq);
      if (eq != std::string_view::npos) attached = arg.substr(eq + 1);
    } else if (LooksLikeOption(arg)) {
      name = arg.substr(0, 2);
      if (arg.size() > 2) attached = arg.substr(2);
    } else {
      if (strays.empty() && last_flag != kNone) {
        // A flag whose letter in the other case takes a value: "-h 1"
        // meant the height.
        const OptionEntry& flag = *table[last_flag].entry;
        const char other = std::isupper(static_cast<unsigned char>(flag.short_name))
                               ? static_cast<char>(std::tolower(static_cast<unsigned char>(flag.short_name)))
                               : static_cast<char>(std::toupper(static_cast<unsigned char>(flag.short_name)));
        for (const TableEntry& t : table) {
          if (t.entry->short_name == other && TakesValue(*t.entry)) {
            scan.error = "-" + std::string(1, flag.short_name) + " is " + std::string(flag.long_name) + "; the " +
                         std::string(t.entry->long_name) + " is -" + std::string(1, other);
            return scan;
          }
        }
      }
      strays.emplace_back(arg);
      continue;
    }
    last_flag = kNone;
    const auto at = names.find(name);
    if (at == names.end()) {
      scan.error = UnknownOption(name, table);
      return scan;
    }
    const std::size_t t = at->second;
    const OptionEntry& entry = *table[t].entry;
    if (scan.values[t]) {
      scan.error = LongName(entry) + ": given more than once";
      return scan;
    }
    if (!TakesValue(entry)) {
      if (attached) {
        scan.error = LongName(entry) + " takes no value";
        return scan;
      }
      scan.values[t] = "";
      if (entry.short_name && name.size() == 2) last_flag = t;
      continue;
    }
    if (attached) {
      scan.values[t] = std::string(*attached);
      continue;
    }
    if (i + 1 == args.size()) {
      scan.error = LongName(entry) + " needs a value";
      return scan;
    }
    if (LooksLikeOption(args[i + 1])) {
      scan.error = LongName(entry) + " needs a value before " + Quoted(args[i + 1]);
      return scan;
    }
    scan.values[t] = std::string(args[++i]);
  }
  if (!strays.empty()) {
    std::string words;
    for (const std::string& w : strays) words += (words.empty() ? "" : " ") + w;
    // An example with the frequency's option, which every program has.
    const auto inputs = program.Inputs();
    const std::size_t f = program.Standard().frequency_input;
    std::string example;
    const char first = strays.front()[0];
    if (f < inputs.size() && inputs[f].option.short_name && (std::isdigit(static_cast<unsigned char>(first)) || first == '.')) {
      example = ", as in -" + std::string(1, inputs[f].option.short_name) + " " + strays.front();
    }
    scan.error = Quoted(words) + " without an option: each value needs its option's name before it" + example;
  }
  return scan;
}

// The rules between the options given, in the table's order.
std::string CheckRules(const std::vector<TableEntry>& table, const std::vector<std::optional<std::string>>& values) {
  auto given = [&](std::string_view long_name) {
    for (std::size_t t = 0; t < table.size(); ++t) {
      if (table[t].entry->long_name == long_name && values[t]) return true;
    }
    return false;
  };
  for (std::size_t t = 0; t < table.size(); ++t) {
    if (!values[t]) continue;
    for (const OptionRule& rule : table[t].entry->rules) {
      bool any = false;
      std::string_view others = rule.others;
      while (!others.empty()) {
        const std::size_t blank = others.find(' ');
        any = any || given(others.substr(0, blank));
        others = blank == std::string_view::npos ? std::string_view() : others.substr(blank + 1);
      }
      if (rule.kind == Kind::kNeeds ? !any : any) return std::string(rule.text);
    }
  }
  return {};
}

}  // namespace

std::span<const OptionEntry> SharedOptions() { return kShared; }

bool KeepsBound(const ValueBound& bound, std::optional<Decimal> value) {
  if (bound.kind == ValueBound::Kind::kNone || !value) return true;
  const int c = Compare(*value, Decimal{bound.limit, 0});
  return bound.kind == ValueBound::Kind::kAbove ? c > 0 : c >= 0;
}

std::string BoundRefusal(const ValueBound& bound, std::string_view text) {
  return KeepsBound(bound, ParseDecimal(text)) ? std::string() : std::string(bound.refusal);
}

int ReadJobs(const GivenOptions& given, int by_default, std::string* error) {
  if (!given.Has(kJobsOption)) return by_default;
  const std::string& text = *given.shared[kJobsOption];
  int jobs = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  if (ec != std::errc() || end != text.data() + text.size() || jobs < 1 || jobs > kMaxJobs) {
    *error = "--jobs " + Quoted(text) + ": give a whole number, 1 to " + std::to_string(kMaxJobs);
    return 0;
  }
  return jobs;
}

std::string ResultKeyList(std::span<const Column> results) {
  std::string text;
  for (const Column& c : results) text += (text.empty() ? "" : ", ") + std::string(c.key);
  return text;
}

std::string LongName(const OptionEntry& entry) { return "--" + std::string(entry.long_name); }

std::vector<TableEntry> OptionTable(const Program& program) {
  std::vector<TableEntry> table;
  const auto inputs = program.Inputs();
  for (std::size_t i = 0; i < inputs.size(); ++i) table.push_back({TableEntry::Group::kInput, i, &inputs[i].option});
  if (program.Takes(Feature::kLosses)) {
    const auto losses = LossSettings();
    for (std::size_t i = 0; i < losses.size(); ++i) table.push_back({TableEntry::Group::kLoss, i, &losses[i]});
  }
  for (std::size_t i = 0; i < kShared.size(); ++i) {
    if (program.Takes(kShared[i].feature)) table.push_back({TableEntry::Group::kShared, i, &kShared[i]});
  }
  return table;
}

ReadOptions ParseArguments(const Program& program, std::span<const char* const> args) {
  ReadOptions read;
  GivenOptions& given = read.given;
  given.inputs.resize(program.Inputs().size());
  given.losses.resize(LossSettings().size());
  given.shared.resize(kShared.size());
  const std::vector<TableEntry> table = OptionTable(program);
  Scan scan = ScanArguments(table, args, program);
  if (!scan.error.empty()) {
    read.error = std::move(scan.error);
    return read;
  }

  // The arguments are known to be well formed; the parser takes the values.
  CLI::App app{std::string(program.Summary()), std::string(program.Name())};
  app.set_help_flag();
  std::vector<std::string> texts(table.size());
  std::vector<CLI::Option*> options(table.size());
  for (std::size_t t = 0; t < table.size(); ++t) {
    const OptionEntry& e = *table[t].entry;
    std::string names = LongName(e);
    if (e.short_name) names = "-" + std::string(1, e.short_name) + "," + names;
    options[t] = TakesValue(e) ? app.add_option(names, texts[t]) : app.add_flag(names);
  }
  std::vector<const char*> argv{program.Name().data()};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError&) {
    read.error = "the options could not be read";
    return read;
  }
  std::vector<std::optional<std::string>> values(table.size());
  for (std::size_t t = 0; t < table.size(); ++t) {
    if (options[t]->count() == 0) continue;
    values[t] = texts[t];
    std::vector<std::optional<std::string>>* group = table[t].group == TableEntry::Group::kInput  ? &given.inputs
                                                     : table[t].group == TableEntry::Group::kLoss ? &given.losses
                                                                                                  : &given.shared;
    (*group)[table[t].index] = texts[t];
  }
  // Help and the version answer whatever else was asked.
  if (given.Has(kHelpOption) || given.Has(kVersionOption)) return read;
  read.error = CheckRules(table, values);
  for (std::size_t t = 0; t < table.size() && read.error.empty(); ++t) {
    if (table[t].entry->one_value && values[t] && values[t]->find_first_of(",:") != std::string::npos) {
      // A comma typed for a decimal point is said as such.
      std::string why;
      if (ExpandValues(*values[t], table[t].entry->unit, 2, &why) || why.find("comma") == std::string::npos) {
        why = "takes one value, not a list or a range";
      }
      read.error = LongName(*table[t].entry) + " " + Quoted(*values[t]) + ": " + why;
    }
  }
  return read;
}

}  // namespace cmdline
