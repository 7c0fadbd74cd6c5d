// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/plot_options.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>

#include "cmdline/decimal.h"
#include "cmdline/options.h"

namespace cmdline {
namespace {

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted += text;
  quoted += '\'';
  return quoted;
}

// "COLSxROWS" as two numbers; false when it is anything else.
bool ParseSize(std::string_view text, int* columns, int* rows) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos || x == 0 || x + 1 == text.size()) return false;
  auto number = [](std::string_view digits, int* value) {
    if (digits.size() > 6) return false;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
    }
    const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *value);
    return ec == std::errc() && ptr == digits.data() + digits.size();
  };
  return number(text.substr(0, x), columns) && number(text.substr(x + 1), rows);
}

// The double nearest a decimal option value, or nullopt when the text is
// not a plain decimal (a form only the program's own reader takes).
std::optional<double> DecimalNumber(const std::string& text) {
  const std::optional<Decimal> d = ParseDecimal(text);
  if (!d) return std::nullopt;
  const std::string plain = DecimalText(*d);
  double v = 0;
  const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  if (ec != std::errc() || ptr != plain.data() + plain.size()) return std::nullopt;
  return v;
}

}  // namespace

PlotEnvironment ReadPlotEnvironment(std::FILE* out) {
  PlotEnvironment env;
  const int fd = fileno(out);
  env.terminal = fd >= 0 && isatty(fd);
  if (env.terminal) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      env.columns = size.ws_col;
      env.rows = size.ws_row;
    }
  }
  env.lc_all = std::getenv("LC_ALL");
  env.lc_ctype = std::getenv("LC_CTYPE");
  env.lang = std::getenv("LANG");
  env.term = std::getenv("TERM");
  env.no_color = std::getenv("NO_COLOR");
  return env;
}

namespace {

// The keys to draw: numeric results only. The usage error, or empty.
std::string ReadPlotKeys(const std::string& keys, const Program& program, std::span<const Column> results,
                         PlotRequest& request) {
  const auto inputs = program.Inputs();
  std::size_t pos = 0;
  for (;;) {
    const std::size_t comma = keys.find(',', pos);
    const std::string key = keys.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    std::size_t r = 0;
    while (r < results.size() && results[r].key != key) ++r;
    if (r < results.size() && results[r].word) {
      return "--plot " + Quoted(key) + ": not numeric; give result keys: " + ResultKeyList(results);
    }
    if (r < results.size()) {
      request.keys.push_back(r);
    } else {
      const std::size_t i = FindInput(inputs, key);
      if (key == "outcome" || key == "message" || (i < inputs.size() && inputs[i].words)) {
        return "--plot " + Quoted(key) + ": not numeric; give result keys: " + ResultKeyList(results);
      }
      if (i < inputs.size()) {
        return "--plot " + Quoted(key) + ": an input; --plot draws results against the input that varies";
      }
      return "--plot " + Quoted(key) + ": not a result key; give one of " + ResultKeyList(results);
    }
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return {};
}

// "--a", "--a and --b", "--a, --b and --c".
std::string NameList(std::span<const InputOption> inputs, const std::vector<std::size_t>& which) {
  std::string text;
  for (std::size_t k = 0; k < which.size(); ++k) {
    if (k > 0) text += k + 1 == which.size() ? " and " : ", ";
    text += LongName(inputs[which[k]].option);
  }
  return text;
}

// One loop over a range or list of one input, the abscissa: which input,
// its lowest and highest value, and whether they come in order. The
// usage error, or empty.
std::string ReadPlotSweep(const Program& program, std::span<const ValueList> lists, PlotRequest& request) {
  const auto inputs = program.Inputs();
  const std::size_t frequency = program.Standard().frequency_input;
  if (frequency >= lists.size()) return "--plot needs a frequency input";
  std::vector<std::size_t> varying;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    if (lists[i].size() > 1) varying.push_back(i);
  }
  if (varying.size() > 1) {
    return "--plot draws against one input, but " + NameList(inputs, varying) +
           " vary: give all but one of them one value";
  }
  const std::size_t axis = varying.empty() ? frequency : varying[0];
  const std::string name = LongName(inputs[axis].option);
  if (inputs[axis].words) {
    return "--plot draws against a number, but " + name + " varies by words: give it one value";
  }
  if (axis != frequency) {
    const Column& column = inputs[axis].column;
    request.axis_input = axis;
    request.axis_key = std::string(column.key);
    request.axis_label = KeyLabel(column);
    request.axis_unit = std::string(column.unit);
  }
  const ValueList& values = lists[axis];
  bool first = true;
  double previous = 0;
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::string text = values.Text(k);
    const std::optional<double> v = DecimalNumber(text);
    if (!v) {
      return "--plot: " + (axis == frequency ? std::string("frequency") : name) + " " + Quoted(text) +
             " is not a plain decimal number";
    }
    if (!first && *v < previous) request.ascending = false;
    previous = *v;
    request.low = first ? *v : std::min(request.low, *v);
    request.high = first ? *v : std::max(request.high, *v);
    first = false;
  }
  if (!(request.low < request.high)) {
    if (varying.empty()) {
      return "--plot draws against the input that varies, but none does: give " +
             LongName(inputs[frequency].option) + " (or another input) a range or a list";
    }
    return "--plot draws against " + name + ", but its values are all one: give it a range or a list";
  }
  return {};
}

// How the chart looks on the terminal: glyphs, colour and a size that holds
// every chart. The usage error, or empty.
std::string ReadChartStyle(const PlotArguments& arguments, const PlotEnvironment& environment, PlotSetup& setup) {
  const std::string& keys = *arguments.plot;
  ColourWhen when = ColourWhen::kAuto;
  if (arguments.colour) {
    if (*arguments.colour == "always") when = ColourWhen::kAlways;
    else if (*arguments.colour == "never") when = ColourWhen::kNever;
    else if (*arguments.colour != "auto") return "--color " + Quoted(*arguments.colour) + ": give auto, always or never";
  }
  if (setup.gnuplot) {
    if (arguments.size) return "--size goes with a chart on the terminal; gnuplot sizes its own";
    return {};
  }
  ChartStyle& style = setup.style;
  style.glyphs = ChooseGlyphs(environment.lc_all, environment.lc_ctype, environment.lang, environment.term);
  style.colour = ChooseColour(when, environment.terminal, environment.no_color);
  std::string where;  // where the size came from, for the messages
  if (arguments.size) {
    if (!ParseSize(*arguments.size, &style.columns, &style.rows)) {
      return "--size " + Quoted(*arguments.size) + ": give COLSxROWS, such as 80x24";
    }
    where = "--size " + Quoted(*arguments.size);
  } else if (environment.columns > 0 && environment.rows > 0) {
    // One line less than the terminal, so that the title stays on the
    // screen when the shell's prompt comes back under the chart.
    style.columns = std::min(environment.columns, kMaxChartColumns);
    style.rows = std::min(environment.rows - 1, kMaxChartRows);
    where = "the terminal is " + std::to_string(environment.columns) + "x" + std::to_string(environment.rows);
    if (style.columns < kMinChartColumns || style.rows < kMinChartRows) {
      return where + "; a chart needs one of at least " + std::to_string(kMinChartColumns) + "x" +
             std::to_string(kMinChartRows + 1) + ", or --size";
    }
  }
  if (style.columns < kMinChartColumns || style.rows < kMinChartRows) {
    return where + ": a chart needs at least " + std::to_string(kMinChartColumns) + "x" +
           std::to_string(kMinChartRows);
  }
  if (style.columns > kMaxChartColumns || style.rows > kMaxChartRows) {
    return where + ": at most " + std::to_string(kMaxChartColumns) + "x" + std::to_string(kMaxChartRows);
  }
  const int fit = ChartsThatFit(style.rows);
  if (static_cast<int>(setup.request.keys.size()) > fit) {
    const int needed = kChartFrameRows + kMinRowsPerChart * static_cast<int>(setup.request.keys.size());
    return "--plot " + Quoted(keys) + ": " + std::to_string(setup.request.keys.size()) + " charts need " +
           std::to_string(needed) + " rows, and " + std::to_string(style.rows) + " fit " + std::to_string(fit) +
           (where.empty() ? "" : " (" + where + ")");
  }
  return {};
}

}  // namespace

std::optional<PlotSetup> SetUpPlot(const PlotArguments& arguments, const PlotEnvironment& environment,
                                   const Program& program, std::span<const Column> results,
                                   std::span<const ValueList> lists, std::string* error) {
  error->clear();
  auto refuse = [&](std::string text) -> std::optional<PlotSetup> {
    *error = std::move(text);
    return std::nullopt;
  };
  if (!arguments.plot) {
    if (arguments.gnuplot) return refuse("--format gnuplot draws the results of --plot: give --plot KEYS");
    return std::nullopt;
  }
  PlotSetup setup;
  setup.gnuplot = arguments.gnuplot;
  setup.request.log = arguments.log;
  if (std::string why = ReadPlotKeys(*arguments.plot, program, results, setup.request); !why.empty()) {
    return refuse(why);
  }
  if (arguments.columns) return refuse("--columns goes with the table; --plot picks what is drawn");
  if (arguments.other_format) return refuse("--plot draws a chart: give --format gnuplot or no --format");
  if (std::string why = ReadPlotSweep(program, lists, setup.request); !why.empty()) return refuse(why);
  if (std::string why = ReadChartStyle(arguments, environment, setup); !why.empty()) return refuse(why);
  return setup;
}

std::vector<BandMark> BandMarks(const BandPlan* plan, int region, const PlotRequest& request) {
  if (request.axis_input != kNone) return {};
  std::optional<BandPlan> every;
  if (!plan) {
    std::string ignored;
    every = BandPlan::Parse("all", region, &ignored);
    if (!every) return {};
    plan = &*every;
  }
  std::vector<BandMark> marks;
  for (std::size_t b = 0; b < plan->size(); ++b) {
    const std::optional<double> low = DecimalNumber(plan->FrequencyText(b, Edge::kLow));
    const std::optional<double> high = DecimalNumber(plan->FrequencyText(b, Edge::kHigh));
    if (!low || !high || *high < request.low || *low > request.high) continue;
    marks.push_back({std::string(plan->band(b).name), *low, *high});
  }
  return marks;
}

std::unique_ptr<Writer> MakePlotWriter(const PlotSetup& setup, Output& output) {
  if (setup.gnuplot) return MakeGnuplotWriter(output, setup.request);
  return MakeChartWriter(output, setup.request, setup.style);
}

bool ParseChartSize(std::string_view text, int* columns, int* rows) { return ParseSize(text, columns, rows); }

}  // namespace cmdline
