// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/run.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cmdline/bands.h"
#include "cmdline/help.h"
#include "cmdline/losses.h"
#include "cmdline/options.h"
#include "cmdline/plot_options.h"
#include "cmdline/ratings.h"
#include "cmdline/summary_output.h"
#include "cmdline/sweep.h"
#include "cmdline/tuning_output.h"
#include "cmdline/values.h"
#include "cmdline/writer.h"
#include "common/escape.h"
#include "magloop/version.h"

namespace cmdline {
namespace {

// A usage error: the whole message line without the program's name.
struct UsageError {
  std::string text;
};

[[noreturn]] void Refuse(std::string text) { throw UsageError{std::move(text)}; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// What the options ask for, checked against each other.
struct Request {
  std::vector<std::string> arguments;  // per input, the text given or the default
  std::vector<std::optional<std::string>> losses;  // per loss option, the text if given
  Format format = Format::kTable;
  std::string columns;
  bool help = false, short_help = false, version = false;
  std::optional<BandPlan> bands;  // with --bands
  bool summary = false;
  int region = kDefaultRegion;
  PlotArguments plot;
  std::optional<std::string> capacitor;  // MIN:MAX in pF: the tuning search instead of rows
  std::string stray = "0";
  std::optional<BandPlan> tuning_bands;  // the bands whose coverage it reports
  RatingRequest ratings;
  int jobs = 1;  // threads for the rows
};

// The two inputs a band plan's rows carry before the program's own.
constexpr InputOption kBandInputs[] = {
    {{"band", "Band", "band", "", 5}, {"band", 0, {}, {}}, "", true},
    {{"edge", "Edge of band", "edge", "", 6}, {"edge", 0, {}, {}}, "", true},
};

Format ReadFormat(const std::string& format, PlotArguments& plot) {
  if (format == "table") return Format::kTable;
  if (format == "csv") return Format::kCsv;
  if (format == "json") return Format::kJson;
  if (format == "gnuplot") {
    plot.gnuplot = true;
    return Format::kTable;
  }
  Refuse("--format " + Quoted(format) + ": give table, csv, json or gnuplot");
}

int ReadRegion(const std::string& region) {
  if (region.size() != 1 || region[0] < '0' + kFirstRegion || region[0] > '0' + kLastRegion) {
    Refuse("--region " + Quoted(region) + ": give 1, 2 or 3");
  }
  return region[0] - '0';
}

BandPlan ReadBands(const std::string& bands, int region) {
  std::string reason;
  std::optional<BandPlan> plan = BandPlan::Parse(bands, region, &reason);
  if (!plan) Refuse("--bands " + Quoted(bands) + ": " + reason);
  return std::move(*plan);
}

// One number of a shared option that takes one, in its unit, within its
// bound as typed.
double ReadNumber(SharedOption option, const std::string& text) {
  const OptionEntry& entry = SharedOptions()[option];
  const std::string where = LongName(entry) + " " + Quoted(text) + ": ";
  std::string why;
  const std::optional<Decimal> value = ReadOneValue(text, entry.unit, &why);
  if (!value) Refuse(where + why);
  if (!KeepsBound(entry.bound, value)) Refuse(where + std::string(entry.bound.refusal));
  return std::strtod(DecimalText(*value).c_str(), nullptr);
}

RatingRequest ReadRatings(const GivenOptions& given) {
  RatingRequest r;
  const auto& shared = given.shared;
  if (shared[kCapacitorRatingOption]) r.voltage_v = ReadNumber(kCapacitorRatingOption, *shared[kCapacitorRatingOption]);
  if (shared[kMarginOption]) r.margin = ReadNumber(kMarginOption, *shared[kMarginOption]);
  if (shared[kCapacitorCurrentOption]) {
    r.current_a = ReadNumber(kCapacitorCurrentOption, *shared[kCapacitorCurrentOption]);
  }
  r.split_stator = given.Has(kSplitStatorOption);
  r.capacitor_loss = kCapacitorQSetting < given.losses.size() && given.losses[kCapacitorQSetting].has_value();
  return r;
}

Request ParseOptions(const Program& program, std::span<const char* const> args) {
  ReadOptions read = ParseArguments(program, args);
  if (!read.error.empty()) Refuse(read.error);
  const GivenOptions& given = read.given;
  Request request;
  // -h alone is the short help; --help the whole.
  request.help = given.Has(kHelpOption);
  if (request.help) {
    request.short_help = true;
    for (const char* arg : args) request.short_help = request.short_help && std::string_view(arg) != "--help";
  }
  request.version = given.Has(kVersionOption);
  if (request.help || request.version) return request;

  const auto& shared = given.shared;
  request.losses = given.losses;
  request.format = ReadFormat(shared[kFormatOption].value_or("table"), request.plot);
  request.columns = shared[kColumnsOption].value_or("");
  request.summary = given.Has(kSummaryOption);
  request.plot.log = given.Has(kLogOption);
  request.plot.other_format = request.format != Format::kTable;
  request.plot.columns = !request.columns.empty();
  request.plot.plot = shared[kPlotOption];
  request.plot.size = shared[kSizeOption];
  request.plot.colour = shared[kColorOption];
  if (given.Has(kRegionOption)) request.region = ReadRegion(*shared[kRegionOption]);
  request.capacitor = shared[kCapacitorOption];
  if (given.Has(kStrayOption)) request.stray = *shared[kStrayOption];
  request.ratings = ReadRatings(given);
  std::string jobs_error;
  request.jobs = ReadJobs(given, 1, &jobs_error);
  if (!jobs_error.empty()) Refuse(jobs_error);

  const auto inputs = program.Inputs();
  const std::size_t frequency = program.Standard().frequency_input;
  if (request.capacitor) {
    if (request.plot.gnuplot) Refuse("--plot and its options draw rows; --capacitor writes none");
    // The bands only choose what coverage is reported.
    request.tuning_bands = ReadBands(shared[kBandsOption].value_or("hf"), request.region);
  } else if (given.Has(kBandsOption)) {
    request.bands = ReadBands(*shared[kBandsOption], request.region);
  }
  request.arguments.resize(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (given.inputs[i]) {
      request.arguments[i] = *given.inputs[i];
    } else if (i == frequency && request.capacitor) {
      // A value the entry takes, in the frequency's place until the search
      // sets it.
      request.arguments[i] = "1";
    } else if (i == frequency && request.bands) {
      continue;
    } else if (inputs[i].default_text.empty()) {
      Refuse(LongName(inputs[i].option) + " is missing");
    } else {
      request.arguments[i] = inputs[i].default_text;
    }
  }
  return request;
}

// An option that belongs to one frequency, given with a band plan or a list
// or range of frequencies (even one that holds one value: it is still
// asked for as several).
void RefuseSeveralFrequencies(const Program& program, const Request& request) {
  const auto losses = LossSettings();
  const std::size_t f = program.Standard().frequency_input;
  for (std::size_t i = 0; i < losses.size() && i < request.losses.size(); ++i) {
    if (!losses[i].one_frequency || !request.losses[i]) continue;
    const std::string name = LongName(losses[i]);
    if (request.bands) Refuse(name + " is for one frequency: --bands gives several");
    if (f < request.arguments.size() && request.arguments[f].find_first_of(",:") != std::string::npos) {
      Refuse(name + " is for one frequency: --frequency " + Quoted(request.arguments[f]) + " gives a list or a range");
    }
  }
}

// The results a table shows: the program's default ones, all, or the keys
// asked for.
std::vector<std::size_t> ShownResults(const Program& program, const Ratings& ratings, std::span<const Column> results,
                                      const std::string& columns) {
  std::vector<std::size_t> shown;
  if (columns.empty()) {
    // The ratings stand where the program's own voltage and current would:
    // the figures a capacitor is bought by.
    const StandardColumns s = program.Standard();
    const std::size_t own = program.Results().size();
    for (std::size_t r = 0; r < results.size(); ++r) {
      if (r == s.peak_voltage.index) shown.push_back(ratings.peak_voltage());
      else if (r == s.rms_current.index) shown.push_back(ratings.rms_current());
      else if (r >= own && (r == ratings.peak_voltage() || r == ratings.rms_current())) continue;
      else if (results[r].by_default) shown.push_back(r);
    }
    return shown;
  }
  if (columns == "all") {
    for (std::size_t r = 0; r < results.size(); ++r) shown.push_back(r);
    return shown;
  }
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = columns.find(',', pos);
    const std::string key = columns.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    std::size_t r = 0;
    while (r < results.size() && results[r].key != key) ++r;
    if (r == results.size()) Refuse("--columns " + Quoted(key) + ": not a result key; give all or " + ResultKeyList(results));
    shown.push_back(r);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return shown;
}

// The tuning search's request: the capacitor, the bands, the format, and
// one text per input.
TuningRequest TuningOf(const Program& program, const Request& request, const std::vector<ValueList>& lists,
                       std::vector<std::string>& texts) {
  CapacitorParse capacitor = ParseCapacitor(*request.capacitor, request.stray);
  if (!capacitor.request) Refuse(capacitor.why);
  TuningRequest tuning;
  static_cast<CapacitorRequest&>(tuning) = *capacitor.request;
  tuning.format = request.format;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (lists[i].size() != 1) {
      Refuse(LongName(program.Inputs()[i].option) + " " + Quoted(request.arguments[i]) +
             ": with --capacitor each input takes one value");
    }
    texts.push_back(lists[i].Text(0));
  }
  const BandPlan& plan = *request.tuning_bands;
  for (std::size_t b = 0; b < plan.size(); ++b) {
    tuning.bands.push_back({std::string(plan.band(b).name), *ParseDecimal(plan.FrequencyText(b, Edge::kLow)),
                            *ParseDecimal(plan.FrequencyText(b, Edge::kHigh))});
  }
  return tuning;
}

// Writes `text` whole; a reader that stops early (| head -1) is no error.
int WriteText(const std::string& text, const std::string& name, std::FILE* out, std::FILE* err) {
  // The help is longer than a pipe's first write: a reader that stops
  // early must not kill the program, and a failed write is said, as for
  // the rows.
  std::signal(SIGPIPE, SIG_IGN);
  errno = 0;
  const bool written = std::fputs(text.c_str(), out) >= 0;
  if (std::fflush(out) == 0 && written && !std::ferror(out)) return kExitOk;
  const int error = errno != 0 ? errno : EIO;
  if (error == EPIPE) return kExitOk;
  std::fprintf(err, "%s: cannot write the output: %s\n", name.c_str(), std::strerror(error));
  return kExitFault;
}

// How wide every column may make a table: the terminal's width on one,
// else COLUMNS when it is set; 0, no limit.
std::size_t TableWidth(const PlotEnvironment& environment) {
  if (environment.terminal && environment.columns > 0) return static_cast<std::size_t>(environment.columns);
  const char* columns = std::getenv("COLUMNS");
  if (!columns || !*columns) return 0;
  char* end = nullptr;
  const long n = std::strtol(columns, &end, 10);
  return *end == '\0' && n > 0 ? static_cast<std::size_t>(n) : 0;
}

// Everything the run needs, known before the first row is evaluated.
struct Plan {
  Request request;
  std::vector<ValueList> lists;
  Layout layout;
  std::optional<PlotSetup> plot;
  std::vector<InputOption> band_inputs;  // a band plan's inputs, then the program's
  std::optional<TuningRequest> tuning;
  std::vector<std::string> tuning_texts;
  std::optional<Ratings> ratings;
  std::vector<Column> results;  // the program's, then the ratings'
};

// Reads and checks everything; throws UsageError.
void MakePlan(Program& program, std::FILE* out, long long max_rows, Plan& plan) {
  Request& request = plan.request;
  RefuseSeveralFrequencies(program, request);
  if (std::optional<std::string> why = program.Configure(request.losses)) Refuse(*why);
  ExpandedInputs expanded =
      ExpandInputs(program, request.arguments, request.bands ? &*request.bands : nullptr, max_rows);
  if (!expanded.error.empty()) Refuse(expanded.error);
  plan.lists = std::move(expanded.lists);
  if (std::optional<std::string> why = program.CheckTogether(plan.lists)) Refuse(*why);
  if (request.capacitor) plan.tuning = TuningOf(program, request, plan.lists, plan.tuning_texts);
  Layout& layout = plan.layout;
  const StandardColumns standard = program.Standard();
  plan.ratings.emplace(program, request.ratings);
  plan.results.assign(program.Results().begin(), program.Results().end());
  plan.results.insert(plan.results.end(), plan.ratings->Columns().begin(), plan.ratings->Columns().end());
  layout.program = program.Name();
  layout.version = Version();
  layout.inputs = program.Inputs();
  layout.results = plan.results;
  layout.program_results = program.Results().size();
  layout.shown_results = ShownResults(program, *plan.ratings, plan.results, request.columns);
  layout.frequency_input = standard.frequency_input;
  for (const std::optional<std::string>& loss : request.losses) layout.budget = layout.budget || loss.has_value();
  layout.rows = 1;
  for (std::size_t i = 0; i < plan.lists.size(); ++i) {
    layout.rows *= plan.lists[i].size();
    if (plan.lists[i].size() > 1) layout.varying.push_back(i);
  }
  if (request.bands) {
    if (std::optional<std::string> why = BandSummary::Refusal(program)) Refuse(*why);
    plan.band_inputs.assign(std::begin(kBandInputs), std::end(kBandInputs));
    plan.band_inputs.insert(plan.band_inputs.end(), program.Inputs().begin(), program.Inputs().end());
    layout.inputs = plan.band_inputs;
    layout.frequency_input = std::size(kBandInputs) + standard.frequency_input;
    layout.band_input = 0;
    layout.edge_input = 1;
    layout.varying = {0, 1, layout.frequency_input};
  }
  const PlotEnvironment environment = ReadPlotEnvironment(out);
  if (request.columns == "all") layout.table_width = TableWidth(environment);
  layout.line_width = TableWidth(environment);
  std::string plot_error;
  plan.plot = SetUpPlot(request.plot, environment, program, plan.results, plan.lists, &plot_error);
  if (!plot_error.empty()) Refuse(plot_error);
  if (plan.plot) {
    plan.plot->request.marks =
        BandMarks(request.bands ? &*request.bands : nullptr, request.region, plan.plot->request);
  }
}

// The rows, the band lines or the tuning search, written; the exit code.
int Execute(Program& program, Plan& plan, std::FILE* out, long long* rows_written) {
  const Request& request = plan.request;
  Output output(out);
  if (plan.tuning) return RunTuning(program, std::move(plan.tuning_texts), *plan.tuning, Version(), output);
  std::unique_ptr<BandSummary> summary;
  std::optional<BandRows> band_rows;
  if (request.bands) {
    summary = std::make_unique<BandSummary>(*request.bands, program, *plan.ratings);
    // With added losses the band lines rate the capacitor for the loop
    // without them: the highest voltage it may see.
    bool losses = false;
    for (std::size_t i = 0; i < request.losses.size(); ++i) {
      losses = losses || (request.losses[i] && (i == kCapacitorQSetting || i == kExtraLossSetting));
    }
    summary->set_ratings_without_losses(losses);
    band_rows = BandRows{summary.get(), losses};
    plan.layout.bands = summary.get();
  }
  std::unique_ptr<Writer> writer = request.summary ? nullptr
                                   : plan.plot     ? MakePlotWriter(*plan.plot, output)
                                                   : MakeWriter(request.format, output);
  const BandRows* bands = band_rows ? &*band_rows : nullptr;
  int code = Sweep(program, plan.lists, writer.get(), plan.layout, &*plan.ratings, bands, rows_written, request.jobs);
  try {
    if (!writer) WriteBandSummary(*summary, request.format, output, program.Name(), Version());
    output.Flush();
  } catch (const OutputFailed& failure) {
    if (failure.error != EPIPE) throw;
  }
  return code;
}

}  // namespace

std::string_view Version() { return magloop::kVersion; }

int RunCommandLine(Program& program, std::span<const char* const> args, std::FILE* out,
                   std::FILE* err, const RunLimits& limits) {
  const std::string name(program.Name());
  Plan plan;
  try {
    plan.request = ParseOptions(program, args);
    if (plan.request.help) {
      return WriteText(plan.request.short_help ? ShortHelp(program) : HelpText(program), name, out, err);
    }
    if (plan.request.version) return WriteText(name + " " + std::string(Version()) + "\n", name, out, err);
    MakePlan(program, out, limits.max_rows, plan);
  } catch (const UsageError& e) {
    // The message quotes what was typed; a control character in it must
    // not act on the user's terminal.
    std::fprintf(err, "%s: %s (see %s --help)\n", name.c_str(), common::EscapeText(e.text).c_str(), name.c_str());
    return kExitUsage;
  }
  // A reader that closes the pipe early ends the run through a failed
  // write, not through the signal.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return Execute(program, plan, out, limits.rows_written);
  } catch (const OutputFailed& failure) {
    std::fprintf(err, "%s: cannot write the output: %s\n", name.c_str(), std::strerror(failure.error));
    return kExitFault;
  }
}

}  // namespace cmdline
