// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/run.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cmdline/bands.h"
#include "cmdline/plot_options.h"
#include "cmdline/summary.h"
#include "cmdline/tuning_output.h"
#include "cmdline/values.h"
#include "cmdline/writer.h"
#include "magloop/version.h"

namespace cmdline {
namespace {

// A usage error: the whole message line without the program's name.
struct UsageError {
  std::string text;
};

[[noreturn]] void Refuse(std::string text) { throw UsageError{std::move(text)}; }

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string OptionName(const InputOption& in) { return "--" + std::string(in.long_name); }

std::string HelpText(const Program& program) {
  std::string text = "Usage: " + std::string(program.Name()) + " [OPTION]...\n";
  text += program.Summary();
  text += "\nWithout options the program runs interactively, as always.\n\nInputs:\n";
  for (const InputOption& in : program.Inputs()) {
    std::string names = "  -" + std::string(1, in.short_name) + ", --" + std::string(in.long_name);
    names += in.words ? " WORD" : " VALUE";
    if (names.size() < 26) names.resize(26, ' ');
    else names += "\n" + std::string(26, ' ');
    text += names + std::string(in.help);
    if (!in.default_text.empty()) text += " (default " + std::string(in.default_text) + ")";
    text += "\n";
  }
  if (!program.Settings().empty()) {
    text += "\nLosses and a measurement (one value each, no list or range):\n";
    for (const Setting& setting : program.Settings()) {
      std::string names = "  --" + std::string(setting.long_name) + " " + std::string(setting.value_name);
      if (names.size() < 26) names.resize(26, ' ');
      else names += "\n" + std::string(26, ' ');
      text += names + std::string(setting.help) + "\n";
    }
    text += program.SettingsNote();
  }
  text +=
      "\nA numeric input takes one value, a comma list (7.0,7.1,7.2) or an inclusive\n"
      "range START:STOP:STEP (3.5:4.0:0.1), formed in decimal; lists and ranges\n"
      "mix (1,2:4:1). The rows are every combination, the frequency varying\n"
      "fastest. A value may carry a unit: Hz kHz MHz, mm cm m in ft, W kW.\n"
      "Each value is read as the dialogue reads a typed entry; a value the\n"
      "dialogue refuses is an error here. A word input takes a comma list too.\n"
      "\nBand plan:\n"
      "  --bands LIST            in place of --frequency: rows at the lower edge,\n"
      "                          centre and upper edge of each band named, comma\n"
      "                          separated: 2200m 630m 160m 80m 60m 40m 30m 20m\n"
      "                          17m 15m 12m 10m 6m, hf (160m to 10m) or all\n"
      "  --region N              the IARU region whose band edges are taken:\n"
      "                          1, 2 or 3 (default 2)\n"
      "  --summary               one line per band and the capacitor, no rows\n"
      "A band plan is for one loop. The table ends with a line per band and the\n"
      "capacitor the loop needs over all of them: its capacitance range, the peak\n"
      "voltage across it and the RMS loop current, for a loop matched to its feed\n"
      "line at the given power taken as PEP, with no safety margin; JSON carries\n"
      "the same as band_summary and capacitor. bandwidth_swr2_khz is the matched\n"
      "loop's bandwidth between the frequencies where its SWR rises to 2.\n"
      "\nOutput:\n"
      "  --format FORMAT         table (default), csv, json, or gnuplot with --plot\n"
      "  --columns KEYS          the results a table shows: all, or keys\n"
      "                          separated by commas, of these:\n";
  std::string line = "   ";
  for (const Column& column : program.Results()) {
    if (line.size() + 1 + column.key.size() > 78) {
      text += line + "\n";
      line = "   ";
    }
    line += " " + std::string(column.key);
  }
  text += line + "\n";
  text +=
      "  --plot KEYS             draw these results (comma separated) against the\n"
      "                          frequency instead of the table: a sweep of one\n"
      "                          loop over a frequency range or list, or --bands;\n"
      "                          the bands of --region marked\n"
      "  --size COLSxROWS        the chart's size (default the terminal's, else\n"
      "                          80x24; at least 40x12, 8 rows a chart)\n"
      "  --color WHEN            auto (default: on a terminal, unless NO_COLOR is\n"
      "                          set), always or never\n"
      "  --log                   logarithmic value axes (a result spanning more\n"
      "                          than two decades gets one by itself)\n"
      "  -h, --help              this help\n"
      "  --version               the version\n";
  if (dynamic_cast<const Tunable*>(&program)) {
    text +=
        "\nWhat a capacitor tunes (in place of --frequency; one value per input):\n"
        "  --capacitor MIN:MAX     the capacitor's own MIN and MAX, pF: the lowest and\n"
        "                          highest frequency it tunes, searched on a 0.1 kHz\n"
        "                          grid from 1 kHz up to the loop's limit\n"
        "  --stray PF              capacitance across the gap besides the capacitor's\n"
        "                          own, pF (default 0); for a butterfly or split-stator\n"
        "                          capacitor give half of one section's MIN and MAX\n"
        "With --capacitor, --bands (default hf) and --region choose the bands whose\n"
        "coverage is reported (full, part or none); no rows are written.\n";
    if (!program.Settings().empty()) {
      text +=
          "The loss options are refused with --capacitor: no loss changes the tuning\n"
          "capacitance, so none would change the range or the bands.\n";
    }
  }
  text +=
      "\nExit status: 0 every row evaluated, 1 a row met an arithmetic fault (or a\n"
      "fault at a frequency the tuning search reports) or the output could not be\n"
      "written, 2 a usage error (nothing is written then).\n\nExamples:\n";
  text += program.Examples();
  return text;
}

struct Parsed {
  std::vector<std::string> arguments;  // per input, the text given or the default
  std::vector<std::optional<std::string>> settings;  // per setting, the text if given
  Format format = Format::kTable;
  std::string columns;
  bool help = false;
  bool version = false;
  std::optional<BandPlan> bands;  // with --bands
  bool summary = false;
  int region = kDefaultRegion;
  PlotArguments plot;
  std::string capacitor;  // MIN:MAX in pF: the tuning search instead of rows
  std::string stray = "0";
  bool tuning = false;
  std::optional<BandPlan> tuning_bands;  // the bands whose coverage it reports
};

// The program's tuning model, when it has one.
const Tunable* TuningOf(const Program& program) { return dynamic_cast<const Tunable*>(&program); }

// The input whose values a band plan gives.
std::size_t FrequencyInput(const Program& program) {
  const auto inputs = program.Inputs();
  std::size_t i = 0;
  while (i < inputs.size() && inputs[i].column.key != "frequency_mhz") ++i;
  return i;
}

// The two inputs a band plan's rows carry before the program's own.
constexpr InputOption kBandInputs[] = {
    {{"band", "Band", "band", "", 5}, 0, "band", Unit::kNone, "", "", true},
    {{"edge", "Edge of band", "edge", "", 6}, 0, "edge", Unit::kNone, "", "", true},
};

// The parser takes whatever follows an option as its value, which is what
// lets "-H -1" through; an option in that place means the value was left
// out, and saying so is clearer than the parser's complaint about the
// argument after it.
void CheckValuesPresent(const Program& program, std::span<const char* const> args) {
  std::vector<std::pair<std::string, std::string>> names;  // as typed, long form
  for (const InputOption& in : program.Inputs()) {
    names.emplace_back("-" + std::string(1, in.short_name), OptionName(in));
    names.emplace_back(OptionName(in), OptionName(in));
  }
  names.emplace_back("--format", "--format");
  names.emplace_back("--columns", "--columns");
  for (const char* chart : {"--plot", "--size", "--color"}) names.emplace_back(chart, chart);
  if (TuningOf(program)) {
    names.emplace_back("--capacitor", "--capacitor");
    names.emplace_back("--stray", "--stray");
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--") Refuse("'--': there are no arguments besides the options");
    for (const auto& [typed, long_name] : names) {
      if (arg != typed) continue;
      if (i + 1 == args.size()) Refuse(long_name + " needs a value");
      const std::string_view next = args[i + 1];
      const bool option = next.starts_with("--") ||
                          (next.size() > 1 && next[0] == '-' && std::isalpha(static_cast<unsigned char>(next[1])));
      if (option) Refuse(long_name + " needs a value before " + Quoted(next));
      ++i;
      break;
    }
  }
}

Parsed ParseOptions(const Program& program, std::span<const char* const> args) {
  CheckValuesPresent(program, args);
  CLI::App app{std::string(program.Summary()), std::string(program.Name())};
  app.set_help_flag();
  Parsed parsed;
  const auto inputs = program.Inputs();
  parsed.arguments.resize(inputs.size());
  std::vector<CLI::Option*> options;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string names = "-" + std::string(1, inputs[i].short_name) + ",--" +
                              std::string(inputs[i].long_name);
    options.push_back(app.add_option(names, parsed.arguments[i]));
  }
  const auto settings = program.Settings();
  std::vector<std::string> setting_texts(settings.size());
  std::vector<CLI::Option*> setting_options;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    setting_options.push_back(app.add_option("--" + std::string(settings[i].long_name), setting_texts[i]));
  }
  std::string format = "table";
  app.add_option("--format", format);
  app.add_option("--columns", parsed.columns);
  app.add_flag("-h,--help", parsed.help);
  app.add_flag("--version", parsed.version);
  std::string bands, region;
  CLI::Option* bands_option = app.add_option("--bands", bands);
  CLI::Option* region_option = app.add_option("--region", region);
  app.add_flag("--summary", parsed.summary);
  std::string plot, size, colour;
  CLI::Option* plot_option = app.add_option("--plot", plot);
  CLI::Option* size_option = app.add_option("--size", size);
  CLI::Option* colour_option = app.add_option("--color", colour);
  app.add_flag("--log", parsed.plot.log);
  CLI::Option* capacitor = nullptr;
  if (TuningOf(program)) {
    capacitor = app.add_option("--capacitor", parsed.capacitor);
    app.add_option("--stray", parsed.stray);
  }

  std::vector<const char*> argv{program.Name().data()};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    for (char& c : what) {
      if (c == '\n') c = ' ';
    }
    // CLI11 words a repeated option as a count mismatch; say it plainly.
    const std::string::size_type at_most = what.find(": At Most 1 required");
    if (at_most != std::string::npos) Refuse(what.substr(0, at_most) + ": given more than once");
    Refuse(what);
  }
  if (parsed.help || parsed.version) return parsed;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    parsed.settings.push_back(setting_options[i]->count() ? std::optional<std::string>(setting_texts[i])
                                                          : std::nullopt);
  }
  if (format == "table") parsed.format = Format::kTable;
  else if (format == "csv") parsed.format = Format::kCsv;
  else if (format == "json") parsed.format = Format::kJson;
  else if (format == "gnuplot") parsed.plot.gnuplot = true;
  else Refuse("--format " + Quoted(format) + ": give table, csv, json or gnuplot");
  parsed.plot.other_format = parsed.format != Format::kTable;
  parsed.plot.columns = !parsed.columns.empty();
  if (plot_option->count() > 0) parsed.plot.plot = plot;
  if (size_option->count() > 0) parsed.plot.size = size;
  if (colour_option->count() > 0) parsed.plot.colour = colour;
  const std::size_t frequency = FrequencyInput(program);
  parsed.tuning = capacitor && capacitor->count() > 0;
  if (region_option->count() > 0) {
    // A chart of a frequency sweep marks the bands of a region too, and the
    // tuning search reports the bands of one.
    if (bands_option->count() == 0 && !parsed.plot.plot && !parsed.tuning) {
      Refuse("--region goes with --bands or --plot");
    }
    if (region.size() != 1 || region[0] < '0' + kFirstRegion || region[0] > '0' + kLastRegion) {
      Refuse("--region " + Quoted(region) + ": give 1, 2 or 3");
    }
    parsed.region = region[0] - '0';
  }
  if (parsed.tuning) {
    // The bands only choose what coverage is reported.
    if (parsed.summary) Refuse("--summary goes with --bands, not with --capacitor");
    if (!parsed.columns.empty()) Refuse("--columns chooses the results of rows; --capacitor writes none");
    if (parsed.plot.plot || parsed.plot.gnuplot || size_option->count() > 0 || colour_option->count() > 0 ||
        parsed.plot.log) {
      Refuse("--plot and its options draw rows; --capacitor writes none");
    }
    if (options[frequency]->count() > 0) Refuse("--frequency with --capacitor: the search sets the frequency");
    // The losses change no capacitance, so they would change nothing the
    // search reports: said plainly rather than taken and ignored.
    const auto loss_settings = program.Settings();
    for (std::size_t i = 0; i < loss_settings.size(); ++i) {
      if (parsed.settings[i]) {
        Refuse("--" + std::string(loss_settings[i].long_name) +
               " with --capacitor: the search uses the tuning capacitance alone, which no loss changes");
      }
    }
    if (bands_option->count() == 0) bands = "hf";
    std::string reason;
    parsed.tuning_bands = BandPlan::Parse(bands, parsed.region, &reason);
    if (!parsed.tuning_bands) Refuse("--bands " + Quoted(bands) + ": " + reason);
    // A value the entry takes, in the frequency's place until the search
    // sets it.
    parsed.arguments[frequency] = "1";
  } else if (bands_option->count() > 0) {
    if (frequency < inputs.size() && options[frequency]->count() > 0) {
      Refuse("--bands and --frequency: give one of them");
    }
    std::string reason;
    parsed.bands = BandPlan::Parse(bands, parsed.region, &reason);
    if (!parsed.bands) Refuse("--bands " + Quoted(bands) + ": " + reason);
  } else if (parsed.summary) {
    Refuse("--summary goes with --bands");
  }
  if (parsed.summary && parsed.plot.plot) Refuse("--summary writes the band lines alone; --plot draws the rows");
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if ((parsed.bands || parsed.tuning) && i == frequency) continue;
    if (options[i]->count() == 0) {
      if (inputs[i].default_text.empty()) Refuse(OptionName(inputs[i]) + " is missing");
      parsed.arguments[i] = inputs[i].default_text;
    }
  }
  return parsed;
}

// A setting that belongs to one frequency, given with a band plan or a list
// or range of frequencies (even one that holds one value: it is still
// asked for as several).
void RefuseSeveralFrequencies(const Program& program, const Parsed& parsed) {
  const auto settings = program.Settings();
  for (std::size_t i = 0; i < settings.size() && i < parsed.settings.size(); ++i) {
    if (!settings[i].one_frequency || !parsed.settings[i]) continue;
    const std::string name = "--" + std::string(settings[i].long_name);
    if (parsed.bands) Refuse(name + " is for one frequency: --bands gives several");
    const std::size_t f = FrequencyInput(program);
    if (f < parsed.arguments.size() && parsed.arguments[f].find_first_of(",:") != std::string::npos) {
      Refuse(name + " is for one frequency: --frequency " + Quoted(parsed.arguments[f]) + " gives a list or a range");
    }
  }
}

// Beyond this a count is only "more than".
constexpr unsigned __int128 kHugeRows = 1000000000000000000u;

// Every value of every input, checked as the dialogue would take it.
std::vector<ValueList> ExpandInputs(const Program& program, const Parsed& parsed, long long max_rows) {
  const auto inputs = program.Inputs();
  std::vector<ValueList> lists;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& argument = parsed.arguments[i];
    std::string reason;
    std::optional<ValueList> list;
    if (parsed.bands && i == FrequencyInput(program)) {
      list = parsed.bands->Frequencies();
    } else if (inputs[i].words) {
      list.emplace();
      std::size_t pos = 0;
      for (;;) {
        const std::size_t comma = argument.find(',', pos);
        std::string word = argument.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        const std::string given = word;
        if (std::optional<std::string> why = program.Check(i, word)) {
          Refuse(OptionName(inputs[i]) + " " + Quoted(given) + ": " + *why);
        }
        list->AddText(std::move(word));
        if (comma == std::string::npos) break;
        pos = comma + 1;
      }
    } else {
      list = ExpandValues(argument, inputs[i].unit, 1000000000000000000LL, &reason);
      if (!list) Refuse(OptionName(inputs[i]) + " " + Quoted(argument) + ": " + reason);
    }
    // A band plan's summary is the capacitor of one loop.
    if (parsed.bands && i != FrequencyInput(program) && list->size() != 1) {
      Refuse(OptionName(inputs[i]) + " " + Quoted(argument) + ": a band plan is for one loop; give one value");
    }
    lists.push_back(std::move(*list));
  }
  // The count first, so that a huge sweep is refused before any value of it
  // is looked at.
  unsigned __int128 rows = 1;
  for (const ValueList& list : lists) {
    rows *= list.size();
    if (rows > kHugeRows) break;
  }
  if (rows > static_cast<unsigned __int128>(max_rows)) {
    const std::string count = rows > kHugeRows ? "more than 10^18"
                                               : std::to_string(static_cast<unsigned long long>(rows));
    Refuse(count + " rows asked for; at most " + std::to_string(max_rows));
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (inputs[i].words) continue;
    for (std::size_t k = 0; k < lists[i].size(); ++k) {
      std::string text = lists[i].Text(k);
      const std::string given = text;
      if (std::optional<std::string> why = program.Check(i, text)) {
        const bool band = parsed.bands && i == FrequencyInput(program);
        std::string where = band ? "--bands" : OptionName(inputs[i]) + " " + Quoted(parsed.arguments[i]);
        if (given != parsed.arguments[i]) where += ": value " + Quoted(given);
        Refuse(where + ": " + *why);
      }
    }
  }
  return lists;
}

std::vector<std::size_t> ShownResults(const Program& program, const std::string& columns) {
  const auto results = program.Results();
  std::vector<std::size_t> shown;
  if (columns.empty()) {
    for (std::size_t r = 0; r < results.size(); ++r) {
      if (results[r].by_default) shown.push_back(r);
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
    if (r == results.size()) Refuse("--columns " + Quoted(key) + ": not a result key");
    shown.push_back(r);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return shown;
}

// With a band plan: the summary each row joins, and the frequency input
// whose value index gives the row's band and edge.
struct BandRows {
  BandSummary* summary;
  std::size_t frequency_input;
};

// Walks every combination, the last input of the order fastest, and
// writes each row as it is evaluated (with no writer, the rows only join
// the band summary). `code` becomes kExitFault at the first row with a
// fault, so that it holds the rows' code also when a write fails.
void Sweep(Program& program, const std::vector<ValueList>& lists, Writer* writer, const BandRows* bands,
           long long* rows_written, int& code) {
  const auto order = program.Order();
  const std::size_t n = lists.size();
  std::vector<std::size_t> index(n, 0);
  std::vector<std::string> texts(n);
  std::vector<const std::string*> pointers(n);
  for (std::size_t i = 0; i < n; ++i) {
    texts[i] = lists[i].Text(0);
    pointers[i] = &texts[i];
  }
  Row row;
  for (;;) {
    program.Evaluate(pointers, row);
    if (row.outcome == Outcome::kFault) code = kExitFault;
    if (bands) {
      const std::size_t k = index[bands->frequency_input];
      bands->summary->Add(BandPlan::BandOf(k), BandPlan::EdgeOf(k), row);
      if (writer) {
        const std::string band(bands->summary->BandName(BandPlan::BandOf(k)));
        const std::string edge(EdgeName(BandPlan::EdgeOf(k)));
        row.inputs.insert(row.inputs.begin(), {Cell{true, band, band}, Cell{true, edge, edge}});
      }
    }
    if (writer) writer->WriteRow(row);
    if (rows_written) ++*rows_written;
    // Next combination: count up from the fastest input.
    std::size_t k = order.size();
    while (k > 0) {
      const std::size_t i = order[k - 1];
      if (++index[i] < lists[i].size()) {
        texts[i] = lists[i].Text(index[i]);
        break;
      }
      index[i] = 0;
      texts[i] = lists[i].Text(0);
      --k;
    }
    if (k == 0) return;
  }
}

}  // namespace

std::string_view Version() { return magloop::kVersion; }

int RunCommandLine(Program& program, std::span<const char* const> args, std::FILE* out,
                   std::FILE* err, const RunLimits& limits) {
  const std::string name(program.Name());
  Parsed parsed;
  std::vector<ValueList> lists;
  Layout layout;
  std::optional<PlotSetup> plot;
  std::vector<InputOption> band_inputs;  // a band plan's inputs, then the program's
  TuningRequest tuning;
  std::vector<std::string> tuning_texts;
  try {
    parsed = ParseOptions(program, args);
    if (parsed.help || parsed.version) {
      const std::string text =
          parsed.help ? HelpText(program) : name + " " + std::string(Version()) + "\n";
      // The help is longer than a pipe's first write: a reader that stops
      // early (| head -1) must not kill the program, and a failed write is
      // said, as for the rows.
      std::signal(SIGPIPE, SIG_IGN);
      errno = 0;
      const bool written = std::fputs(text.c_str(), out) >= 0;
      if (std::fflush(out) == 0 && written && !std::ferror(out)) return kExitOk;
      const int error = errno != 0 ? errno : EIO;
      if (error == EPIPE) return kExitOk;
      std::fprintf(err, "%s: cannot write the output: %s\n", name.c_str(), std::strerror(error));
      return kExitFault;
    }
    RefuseSeveralFrequencies(program, parsed);
    if (std::optional<std::string> why = program.Configure(parsed.settings, parsed.arguments)) Refuse(*why);
    lists = ExpandInputs(program, parsed, limits.max_rows);
    if (parsed.tuning) {
      if (std::optional<std::string> why = ParseCapacitor(parsed.capacitor, parsed.stray, tuning.capacitor,
                                                          tuning.min, tuning.max, tuning.stray)) {
        Refuse(*why);
      }
      tuning.format = parsed.format;
      for (std::size_t i = 0; i < lists.size(); ++i) {
        if (lists[i].size() != 1) {
          Refuse(OptionName(program.Inputs()[i]) + " " + Quoted(parsed.arguments[i]) +
                 ": with --capacitor each input takes one value");
        }
        tuning_texts.push_back(lists[i].Text(0));
      }
      const BandPlan& plan = *parsed.tuning_bands;
      for (std::size_t b = 0; b < plan.size(); ++b) {
        tuning.bands.push_back({std::string(plan.band(b).name), *ParseDecimal(plan.FrequencyText(b, Edge::kLow)),
                                *ParseDecimal(plan.FrequencyText(b, Edge::kHigh))});
      }
    }
    layout.program = program.Name();
    layout.version = Version();
    layout.inputs = program.Inputs();
    layout.results = program.Results();
    layout.shown_results = ShownResults(program, parsed.columns);
    layout.rows = 1;
    for (std::size_t i = 0; i < lists.size(); ++i) {
      layout.rows *= lists[i].size();
      if (lists[i].size() > 1) layout.varying.push_back(i);
    }
    if (parsed.bands) {
      band_inputs.assign(std::begin(kBandInputs), std::end(kBandInputs));
      band_inputs.insert(band_inputs.end(), program.Inputs().begin(), program.Inputs().end());
      layout.inputs = band_inputs;
      layout.varying = {0, 1, std::size(kBandInputs) + FrequencyInput(program)};
    }
    std::string plot_error;
    plot = SetUpPlot(parsed.plot, ReadPlotEnvironment(out), program, lists, &plot_error);
    if (!plot_error.empty()) Refuse(plot_error);
    if (plot) plot->request.marks = BandMarks(parsed.bands ? &*parsed.bands : nullptr, parsed.region, plot->request);
  } catch (const UsageError& e) {
    std::fprintf(err, "%s: %s (see %s --help)\n", name.c_str(), e.text.c_str(), name.c_str());
    return kExitUsage;
  }

  // A reader that closes the pipe early ends the run through a failed
  // write, not through the signal.
  std::signal(SIGPIPE, SIG_IGN);
  Output output(out);
  if (parsed.tuning) {
    int code = kExitOk;
    try {
      RunTuning(program, dynamic_cast<Tunable&>(program), std::move(tuning_texts), tuning, Version(), output,
                code);
      output.Flush();
    } catch (const OutputFailed& failure) {
      if (failure.error == EPIPE) return code;
      std::fprintf(err, "%s: cannot write the output: %s\n", name.c_str(), std::strerror(failure.error));
      return kExitFault;
    }
    return code;
  }
  std::unique_ptr<BandSummary> summary;
  std::optional<BandRows> band_rows;
  if (parsed.bands) {
    summary = std::make_unique<BandSummary>(*parsed.bands, program.Inputs(), program.Results(), program.Ratings());
    band_rows = BandRows{summary.get(), FrequencyInput(program)};
    layout.bands = summary.get();
  }
  std::unique_ptr<Writer> writer = parsed.summary ? nullptr
                                   : plot         ? MakePlotWriter(*plot, output)
                                                  : MakeWriter(parsed.format, output);
  const BandRows* bands = band_rows ? &*band_rows : nullptr;
  int code = kExitOk;
  try {
    if (writer) {
      writer->Begin(layout);
      Sweep(program, lists, writer.get(), bands, limits.rows_written, code);
      writer->End();
    } else {
      Sweep(program, lists, nullptr, bands, limits.rows_written, code);
      summary->WriteAlone(parsed.format, output, program.Name(), Version());
    }
    output.Flush();
  } catch (const OutputFailed& failure) {
    if (failure.error == EPIPE) return code;
    std::fprintf(err, "%s: cannot write the output: %s\n", name.c_str(), std::strerror(failure.error));
    return kExitFault;
  }
  return code;
}

}  // namespace cmdline
