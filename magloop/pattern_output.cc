// SPDX-License-Identifier: GPL-3.0-or-later
#include "magloop/pattern_output.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cmdline/chart.h"
#include "cmdline/options.h"
#include "cmdline/plot.h"
#include "cmdline/plot_options.h"
#include "cmdline/run.h"
#include "cmdline/sweep.h"
#include "cmdline/writer.h"
#include "magloop/constants.h"
#include "magloop/over_ground.h"
#include "magloop/pattern.h"

namespace magloop {
namespace {

// Writes one loop's gain against elevation, at one or two azimuths, as a table, CSV, JSON, a polar
// chart on the terminal or a gnuplot script. WritePattern turns the arguments into a Plan,
// Evaluate runs the program once for the loop and once for each direction, and the writer for the
// chosen form prints the resulting Pattern. Anything the options get wrong is thrown as a
// UsageError while the plan is read, before a byte of output. The program object is configured
// during that reading, so evaluation has to come after it.
constexpr int kTopElevation = 90;  // 0 to 90 degrees, 1 degree a row
// The drawings have a right and a left half, and PolarChart has two curve layers and two colours.
// A higher limit would need all of these extended.
constexpr std::size_t kMostAzimuths = 2;
// The default columns: in the loop's plane and across it.
constexpr double kDefaultAzimuths[] = {0, 90};
// The chart's radial scale: this many dB from its outer ring to its centre.
constexpr double kChartRangeDb = 30;

// Carries the message from wherever reading stops up to WritePattern, which prints it and returns
// the usage exit code.
struct UsageError {
  std::string text;
};
// Marked as not returning, so callers can go on below it as if the refused case could not occur.
[[noreturn]] void Refuse(std::string text) { throw UsageError{std::move(text)}; }
std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// The chart has no --format word of its own: it is reached by --plot, while gnuplot is reached by
// --format.
enum class Form { kTable, kCsv, kJson, kChart, kGnuplot };

// What to write, read from the options.
struct Plan {
  // Indexed by the input enumerators. The azimuth's entry holds kNotGiven; the real azimuths are
  // in the next field.
  std::vector<std::string> texts;  // the loop's inputs, one value each
  // Kept as text, since the same words go into headings, column keys and the program's input
  // without being reformatted.
  std::vector<std::string> azimuths;
  Form form = Form::kTable;
  // Filled in for the terminal chart; the other forms leave it at its defaults.
  cmdline::ChartStyle style;
};

// Drops each argument that is exactly the flag, repeated ones too. The result holds the caller's
// pointers, so the arguments must outlive it.
std::vector<const char*> WithoutPattern(std::span<const char* const> args) {
  std::vector<const char*> rest;
  for (const char* a : args) {
    if (std::string_view(a) != "--pattern") rest.push_back(a);
  }
  return rest;
}

// Settles glyphs, colour and size for a drawing. It reads plan.form, so the form has to be final
// before the call.
void ReadChartLook(const cmdline::GivenOptions& given, std::FILE* out, Plan& plan) {
  const auto& shared = given.shared;
  cmdline::ColourWhen when = cmdline::ColourWhen::kAuto;
  if (shared[cmdline::kColorOption]) {
    const std::string& c = *shared[cmdline::kColorOption];
    // Checked ahead of the gnuplot exit, so a misspelt colour word is refused for a script as
    // well.
    if (c == "always") when = cmdline::ColourWhen::kAlways;
    else if (c == "never") when = cmdline::ColourWhen::kNever;
    else if (c != "auto") Refuse("--color " + Quoted(c) + ": give auto, always or never");
  }
  if (plan.form == Form::kGnuplot) {
    if (shared[cmdline::kSizeOption]) Refuse("--size goes with a chart on the terminal; gnuplot sizes its own");
    return;
  }
  const cmdline::PlotEnvironment env = cmdline::ReadPlotEnvironment(out);
  cmdline::ChartStyle& style = plan.style;
  style.glyphs = cmdline::ChooseGlyphs(env.lc_all, env.lc_ctype, env.lang, env.term);
  style.colour = cmdline::ChooseColour(when, env.terminal, env.no_color);
  // Remembers where the size came from, so that a refusal below can name either the option or the
  // terminal.
  std::string where;
  if (shared[cmdline::kSizeOption]) {
    const std::string& size = *shared[cmdline::kSizeOption];
    if (!cmdline::ParseChartSize(size, &style.columns, &style.rows)) {
      Refuse("--size " + Quoted(size) + ": give COLSxROWS, such as 80x24");
    }
    where = "--size " + Quoted(size);
  } else if (env.columns > 0 && env.rows > 0) {
    // One line less than the terminal, for the prompt.
    style.columns = std::min(env.columns, cmdline::kMaxChartColumns);
    // A terminal of 24 rows gives a chart of 23. A very large window is cut to the maximum here
    // and so passes the upper check below, whereas an explicit --size over the limit is refused.
    style.rows = std::min(env.rows - 1, cmdline::kMaxChartRows);
    where = "the terminal is " + std::to_string(env.columns) + "x" + std::to_string(env.rows);
  }
  if (style.columns < cmdline::kMinChartColumns || style.rows < cmdline::kMinChartRows) {
    Refuse(where + ": a chart needs at least " + std::to_string(cmdline::kMinChartColumns) + "x" +
           std::to_string(cmdline::kMinChartRows));
  }
  if (style.columns > cmdline::kMaxChartColumns || style.rows > cmdline::kMaxChartRows) {
    Refuse(where + ": at most " + std::to_string(cmdline::kMaxChartColumns) + "x" +
           std::to_string(cmdline::kMaxChartRows));
  }
}

// Goes from the options to the inputs and stops at the first problem. Form and look come first,
// then the program's losses, then the inputs, which are expanded and cut to a single loop before
// the program checks them together.
Plan ReadPlan(MagloopProgram& program, std::span<const char* const> args, std::FILE* out) {
  Plan plan;
  const std::vector<const char*> rest = WithoutPattern(args);
  cmdline::ReadOptions read = cmdline::ParseArguments(program, rest);
  if (!read.error.empty()) Refuse(read.error);
  const cmdline::GivenOptions& given = read.given;
  const auto shared_options = cmdline::SharedOptions();
  // Works as a list of what is allowed: a shared option added later is refused with --pattern
  // until it is named here.
  for (std::size_t o = 0; o < given.shared.size(); ++o) {
    if (!given.shared[o]) continue;
    if (o == cmdline::kFormatOption || o == cmdline::kPlotOption || o == cmdline::kSizeOption ||
        o == cmdline::kColorOption) {
      continue;
    }
    Refuse("--pattern writes one loop's elevation pattern; " + cmdline::LongName(shared_options[o]) +
           " does not go with it");
  }
  const auto& shared = given.shared;
  if (shared[cmdline::kFormatOption]) {
    const std::string& f = *shared[cmdline::kFormatOption];
    if (f == "table") plan.form = Form::kTable;
    else if (f == "csv") plan.form = Form::kCsv;
    else if (f == "json") plan.form = Form::kJson;
    else if (f == "gnuplot") plan.form = Form::kGnuplot;
    else Refuse("--format " + Quoted(f) + ": --pattern writes table, csv, json or gnuplot");
  }
  if (shared[cmdline::kPlotOption]) {
    const std::string& keys = *shared[cmdline::kPlotOption];
    if (keys != "gain_dbi") Refuse("--plot " + Quoted(keys) + ": --pattern draws gain_dbi alone");
    if (plan.form == Form::kCsv || plan.form == Form::kJson) {
      Refuse("--plot draws a chart: give --format gnuplot or no --format");
    }
    // The table is also the default form, and this is the step that turns a bare --plot into a
    // chart.
    if (plan.form == Form::kTable) plan.form = Form::kChart;
  }
  if (plan.form == Form::kChart || plan.form == Form::kGnuplot) ReadChartLook(given, out, plan);
  if (std::optional<std::string> why = program.Configure(given.losses)) Refuse(*why);

  const auto inputs = program.Inputs();
  // Refused even with a single value, because Evaluate overwrites the elevation on each step.
  if (given.inputs[kElevationInput]) {
    Refuse("--pattern spans the elevations 0 to 90 degrees; --elevation does not go with it");
  }
  // Put in the order of the program's inputs, with defaults for those left out. An empty default
  // marks an input that has to be given.
  std::vector<std::string> arguments(inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (given.inputs[i]) {
      arguments[i] = *given.inputs[i];
    } else if (inputs[i].default_text.empty()) {
      Refuse(cmdline::LongName(inputs[i].option) + " is missing");
    } else {
      arguments[i] = std::string(inputs[i].default_text);
    }
  }
  // Expansion comes before the counting, so a range or list that yields several loops is caught by
  // the loop below whatever way it was written.
  cmdline::ExpandedInputs expanded = cmdline::ExpandInputs(program, arguments, nullptr, 1000000);
  if (!expanded.error.empty()) Refuse(expanded.error);
  std::vector<cmdline::ValueList>& lists = expanded.lists;
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // The azimuth alone may have several values, which are counted separately.
    if (i == kAzimuthInput || lists[i].size() == 1) continue;
    Refuse("--pattern draws one loop: give " + cmdline::LongName(inputs[i].option) + " one value");
  }
  if (lists[kAzimuthInput].size() > kMostAzimuths) {
    Refuse("--pattern draws one or two azimuths: give --azimuth one or two values");
  }
  // Without an azimuth the pattern is drawn at 0 and 90 degrees. Either way the texts are copied
  // out now, because the list itself is emptied below.
  if (lists[kAzimuthInput].Text(0) != kNotGiven) {
    for (std::size_t k = 0; k < lists[kAzimuthInput].size(); ++k) plan.azimuths.push_back(lists[kAzimuthInput].Text(k));
  } else {
    for (double a : kDefaultAzimuths) plan.azimuths.push_back(cmdline::PlainText(a));
  }
  if (lists[kSolverInput].Text(0) == "nec2c") {
    Refuse("--solver nec2c: --pattern draws the model's far field; give --solver model");
  }
  // The loop's own checks, without the direction, which is the pattern's.
  lists[kAzimuthInput] = {};
  // The list needs exactly one entry again, as its first text is read both by the check and by the
  // copy into the plan.
  lists[kAzimuthInput].AddText(std::string(kNotGiven));
  if (std::optional<std::string> why = program.CheckTogether(lists)) Refuse(*why);
  // The azimuth's copy is now kNotGiven, which is what makes the first evaluation describe the
  // loop without a direction.
  for (const cmdline::ValueList& list : lists) plan.texts.push_back(list.Text(0));
  return plan;
}

// Gives the column of a result by its key, or the number of results when there is none. Callers
// index with it directly, so they must pass a key the program has.
std::size_t ResultIndex(const MagloopProgram& program, std::string_view key) {
  const auto results = program.Results();
  std::size_t r = 0;
  while (r < results.size() && results[r].key != key) ++r;
  return r;
}

// The loop's figures and its pattern: the rows' cells.
struct Pattern {
  cmdline::Row loop;                            // without a direction: the most gain
  std::vector<std::vector<cmdline::Cell>> gain;  // [azimuth][elevation]
};

// Evaluates the loop and its gains; the loop's row says when it has none.
Pattern Evaluate(MagloopProgram& program, const Plan& plan) {
  // One run without a direction supplies the title, the inputs and the most gain; then come 91
  // runs for each azimuth, 182 for two. When the first run has no results the gains stay empty,
  // and Run must test the outcome before a writer indexes them.
  Pattern p;
  std::vector<std::string> texts = plan.texts;
  // These point at the strings in the local copy. Assigning a new azimuth or elevation to a string
  // changes what the program reads next without rebuilding the list, but the vector of texts must
  // not grow or move.
  std::vector<const std::string*> pointers;
  for (const std::string& t : texts) pointers.push_back(&t);
  program.Evaluate(pointers, p.loop);
  if (p.loop.outcome != cmdline::Outcome::kResults) return p;
  cmdline::Row row;
  const std::size_t gain = ResultIndex(program, "gain_dbi");
  for (const std::string& azimuth : plan.azimuths) {
    texts[kAzimuthInput] = azimuth;
    std::vector<cmdline::Cell>& column = p.gain.emplace_back();
    for (int e = 0; e <= kTopElevation; ++e) {
      texts[kElevationInput] = std::to_string(e);
      program.Evaluate(pointers, row);
      // The cell is copied because the same row is filled again for the next elevation.
      column.push_back(row.results[gain]);
    }
  }
  return p;
}

// Returns a reference into the row, which has to stay alive while it is used.
const cmdline::Cell& Result(const MagloopProgram& program, const cmdline::Row& row, std::string_view key) {
  return row.results[ResultIndex(program, key)];
}

// "Elevation pattern: magloop: Shape circle, diam 1 m, ...".
std::string Title(const MagloopProgram& program, const cmdline::Row& loop) {
  cmdline::Layout layout;
  layout.program = program.Name();
  layout.inputs = program.Inputs();
  return "Elevation pattern, " + cmdline::LoopTitle(layout, loop, kElevationInput);
}

// Takes the rounded texts meant for reading, not the full values that CSV and JSON carry.
std::string MostLine(const MagloopProgram& program, const cmdline::Row& loop) {
  return "Most gain " + Result(program, loop, "max_gain_dbi").shown + " dBi at " +
         Result(program, loop, "max_gain_elevation_deg").shown + " deg elevation, " +
         Result(program, loop, "max_gain_azimuth_deg").shown + " deg azimuth; efficiency " +
         Result(program, loop, "efficiency_percent").shown + " %";
}

// Aligns to the right. Text wider than the column comes back whole, and the comparison keeps the
// unsigned subtraction from wrapping: width 9 and "7" give eight blanks.
std::string Padded(std::string_view text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

void WriteTable(cmdline::Output& out, const MagloopProgram& program, const Plan& plan, const Pattern& p) {
  out.Append(Title(program, p.loop) + "\n" + MostLine(program, p.loop) + "\n\n");
  // The headings set the column widths: "Gain at azimuth 90" is 18 characters, so every figure
  // under it is padded to 18 behind a gap of two.
  std::vector<std::string> heads;
  for (const std::string& a : plan.azimuths) heads.push_back("Gain at azimuth " + a);
  out.Append(Padded("Elevation", 9));
  for (const std::string& h : heads) out.Append("  " + h);
  out.Append('\n');
  out.Append(Padded("deg", 9));
  for (const std::string& h : heads) out.Append("  " + Padded("dBi", h.size()));
  out.Append('\n');
  for (int e = 0; e <= kTopElevation; ++e) {
    out.Append(Padded(std::to_string(e), 9));
    for (std::size_t k = 0; k < plan.azimuths.size(); ++k) {
      // A direction without a gain is shown as a dash, to tell it from a number.
      const cmdline::Cell& c = p.gain[k][e];
      out.Append("  " + Padded(c.present ? c.shown : "-", heads[k].size()));
    }
    out.Append('\n');
  }
}

// Shared by the CSV heading and the gnuplot data's comment line, so both name a column alike, for
// example gain_dbi_azimuth_90.
std::string ColumnKey(const std::string& azimuth) { return "gain_dbi_azimuth_" + azimuth; }

void WriteCsv(cmdline::Output& out, const Plan& plan, const Pattern& p) {
  out.Append("elevation_deg");
  for (const std::string& a : plan.azimuths) {
    out.Append(',');
    cmdline::AppendCsvField(out, ColumnKey(a));
  }
  out.Append("\r\n");
  // A missing gain leaves its field empty but keeps the comma, so each record has the same number
  // of fields.
  for (int e = 0; e <= kTopElevation; ++e) {
    out.Append(std::to_string(e));
    for (std::size_t k = 0; k < plan.azimuths.size(); ++k) {
      out.Append(',');
      if (p.gain[k][e].present) out.Append(p.gain[k][e].value);
    }
    out.Append("\r\n");
  }
}

void WriteJson(cmdline::Output& out, const MagloopProgram& program, const Plan& plan, const Pattern& p) {
  // The objects write straight into the output as they go. An inner one must therefore be closed
  // before the outer one continues, and the order of the calls is the order in the document.
  cmdline::JsonObject doc(out);
  doc.Word("program", program.Name());
  doc.Word("version", cmdline::Version());
  doc.Key("inputs");
  {
    cmdline::JsonObject in(out);
    const auto inputs = program.Inputs();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      // The direction is no property of the loop here: azimuths_deg and the elevation in each
      // point take its place.
      if (i == kElevationInput || i == kAzimuthInput) continue;
      const cmdline::Cell& c = p.loop.inputs[i];
      if (!c.present) in.Null(inputs[i].column.key);
      else if (inputs[i].words) in.Word(inputs[i].column.key, c.value);
      else in.Number(inputs[i].column.key, c.value);
    }
    in.Close();
  }
  for (std::string_view key : {"max_gain_dbi", "max_gain_elevation_deg", "max_gain_azimuth_deg", "efficiency_percent"}) {
    const cmdline::Cell& c = Result(program, p.loop, key);
    doc.NumberOrNull(key, c.present ? &c.value : nullptr);
  }
  doc.Key("azimuths_deg");
  out.Append('[');
  for (std::size_t k = 0; k < plan.azimuths.size(); ++k) {
    if (k) out.Append(", ");
    out.Append(plan.azimuths[k]);
  }
  out.Append(']');
  doc.Key("pattern");
  out.Append('[');
  // Each point's gains stand in the same order as azimuths_deg, with null holding the place of a
  // missing one so that the positions still match.
  for (int e = 0; e <= kTopElevation; ++e) {
    if (e) out.Append(", ");
    cmdline::JsonObject point(out);
    point.Number("elevation_deg", std::to_string(e));
    point.Key("gain_dbi");
    out.Append('[');
    for (std::size_t k = 0; k < plan.azimuths.size(); ++k) {
      if (k) out.Append(", ");
      out.Append(p.gain[k][e].present ? p.gain[k][e].value : "null");
    }
    out.Append(']');
    point.Close();
  }
  out.Append(']');
  doc.Close();
  out.Append('\n');
}

// The chart's radial scale: its outer ring at the most gain rounded up to
// 5 dB, its centre kChartRangeDb below.
double OuterRingDb(double most) {
  // The rounding goes upwards for negative gains too: 1.76 gives 5 and -7.2 gives -5. A most gain
  // of -3 would give a negative zero, which would be printed with its sign.
  const double outer = 5 * std::ceil(most / 5);
  return outer == 0 ? 0 : outer;  // not -0
}

// Gives the shortest text that reads back as the same number, with a point whatever the locale, as
// the gnuplot script needs. 32 characters hold any double in this form.
std::string Number(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

// The gnuplot script: the pattern inline, a polar plot of the upper half
// plane, the first azimuth from the right (0 degrees of elevation) to the
// zenith, the second mirrored on the left.
void WriteGnuplot(cmdline::Output& out, const MagloopProgram& program, const Plan& plan, const Pattern& p,
                  double most) {
  // The data go into the script as a named block, so the file can be plotted without a second one
  // beside it.
  out.Append("# magloop " + std::string(cmdline::Version()) +
             ": a gnuplot script; it sets no terminal of its own.\n"
             "# On the screen: gnuplot -p FILE; as a picture:\n"
             "# gnuplot -e \"set term svg; set output 'pattern.svg'\" FILE\n"
             "$pattern << EOD\n# elevation_deg");
  for (const std::string& a : plan.azimuths) out.Append(" " + ColumnKey(a));
  out.Append('\n');
  for (int e = 0; e <= kTopElevation; ++e) {
    out.Append(std::to_string(e));
    for (std::size_t k = 0; k < plan.azimuths.size(); ++k) {
      out.Append(' ');
      // gnuplot leaves out a NaN point, while an empty field would shift the columns behind it.
      out.Append(p.gain[k][e].present ? p.gain[k][e].value : "NaN");
    }
    out.Append('\n');
  }
  // For a most gain of 1.76 dBi the scale runs from -25 at the centre to 5 at the outer ring.
  const double outer = OuterRingDb(most), centre = outer - kChartRangeDb;
  // The break is written as a backslash and an n, for gnuplot to turn into a new line inside its
  // quoted title.
  std::string title = Title(program, p.loop) + "\\n" + MostLine(program, p.loop);
  std::string quoted = "\"";
  // Only the quotes are escaped. Doubling the backslashes as well would spoil the line break put
  // in above.
  for (char c : title) {
    if (c == '"') quoted += "\\\"";
    else quoted += c;
  }
  quoted += '"';
  // Without noenhanced gnuplot would take characters such as an underscore for markup.
  out.Append("EOD\n\nset title " + quoted + " noenhanced\n");
  out.Append(
      "set polar\nset angles degrees\nset theta right counterclockwise\nset size ratio -1\n"
      "unset border\nunset xtics\nunset ytics\nset trange [0:180]\n");
  out.Append("set rrange [" + Number(centre) + ":" + Number(outer) + "]\n");
  out.Append("set rtics 10 format '%g dBi'\nset grid polar 30\n");
  // gnuplot measures a polar radius from the lower end of rrange, so the axes run over the 30 dB
  // span and not over the gains themselves.
  out.Append("set xrange [" + Number(-kChartRangeDb) + ":" + Number(kChartRangeDb) + "]\n");
  out.Append("set yrange [0:" + Number(kChartRangeDb) + "]\n");
  out.Append("set key below\n");
  const std::string low = Number(centre);
  for (std::size_t k = 0; k < plan.azimuths.size(); ++k) {
    // Column 1 is the elevation, so the first azimuth's gains are in column 2.
    const std::string column = std::to_string(k + 2);
    // The second azimuth is mirrored: its 30 degrees are drawn at 150.
    const std::string angle = k == 0 ? "1" : "(180-$1)";
    out.Append(k == 0 ? "plot " : ", \\\n     ");
    // A gain below the scale is drawn at the centre, because it would otherwise get a negative
    // radius: with a centre of -25, -40 is plotted as -25.
    out.Append("$pattern using " + angle + ":($" + column + " < " + low + " ? " + low + " : $" + column +
               ") with lines linewidth 2 linecolor " + std::to_string(k + 1) + " title 'azimuth " + plan.azimuths[k] +
               " deg" + (k == 0 ? ", on the right'" : ", on the left'"));
  }
  out.Append('\n');
}

// A polar chart on the terminal: the upper half of the plane, the horizon
// along the bottom, the first azimuth's gain from the right end of it to
// the zenith, the second's on the left; rings every 10 dB.
class PolarChart {
 public:
  // Sizes everything in dots, of which a character cell holds dx by dy, and fits the half circle
  // into the rows given. Rows for titles and the scale are the caller's to subtract first.
  PolarChart(const cmdline::ChartStyle& style, int plot_rows)
      : style_(style), cell_(cmdline::DotCellOf(style.glyphs)), rows_(plot_rows) {
    width_ = style.columns * cell_.dx;
    height_ = rows_ * cell_.dy;
    // A cell is about twice as tall as wide: the dots' own height over
    // width, so that the rings are round.
    const double aspect = 2.0 * cell_.dx / cell_.dy;
    // Room for the angle labels on either side.
    const double across = (width_ - 1 - 8 * cell_.dx) / 2.0;
    // The narrower of width and height decides. With cells of 2 by 4 dots the aspect is 1, and 80
    // columns by 20 rows give 160 by 80 dots: 71.5 across against 79 up, so the radius is 71.5
    // both ways.
    radius_x_ = std::min(across, (height_ - 1) * aspect);
    radius_y_ = radius_x_ / aspect;
    centre_x_ = (width_ - 1) / 2.0;
    // One byte for each cell, row by row from the top, with a bit for each dot. The layers stay
    // apart so that Write can tell which curve a cell belongs to.
    for (auto& layer : layers_) layer.assign(static_cast<std::size_t>(style.columns) * rows_, 0);
  }

  // Layer 0 the grid, 1 and 2 the curves.
  void Dot(int layer, double x, double y) {
    // Coordinates are in dots from the lower left corner. Points outside are dropped, which spares
    // the callers any clipping.
    const int ix = static_cast<int>(std::lround(x)), iy = static_cast<int>(std::lround(y));
    if (ix < 0 || iy < 0 || ix >= width_ || iy >= height_) return;
    // Turns the height above the horizon into a row from the top. With 2 by 4 cells and 80 dots of
    // height, x = 5 and y = 0 give row 79: cell row 19, column 2, bit 3 * 2 + 1 = 7.
    const int top = height_ - 1 - iy;
    const int bit = (top % cell_.dy) * cell_.dx + ix % cell_.dx;
    layers_[layer][static_cast<std::size_t>(top / cell_.dy) * style_.columns + ix / cell_.dx] |=
        static_cast<std::uint8_t>(1u << bit);
  }
  // The point at `radius` (0 to 1) and `angle` degrees from the right.
  double X(double radius, double angle) const { return centre_x_ + radius * radius_x_ * std::cos(angle * kRad); }
  // Uses its own vertical radius, which differs from the horizontal one whenever the dots are not
  // square; this keeps the rings round.
  double Y(double radius, double angle) const { return radius * radius_y_ * std::sin(angle * kRad); }
  // Every dot between two points (a step under a dot at a time).
  void Segment(int layer, double x0, double y0, double x1, double y1) {
    // The longer direction sets the number of steps, so no step skips a dot. At least one step is
    // kept, which avoids dividing by zero when both ends coincide.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0)))));
    for (int s = 0; s <= steps; ++s) Dot(layer, x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps);
  }

  // The rings at thirds of the radius stand for 10 dB each on the 30 dB scale; the scale line in
  // WriteChart relies on the same thirds.
  void Grid() {
    Segment(0, X(1, 180), 0, X(1, 0), 0);
    for (double ring : {1.0 / 3, 2.0 / 3, 1.0}) {
      const double step = ring == 1.0 ? 0.25 : 2;  // inner rings dotted
      for (double a = 0; a <= 180; a += step) Dot(0, X(ring, a), Y(ring, a));
    }
    for (double a : {30.0, 60.0, 90.0, 120.0, 150.0}) {
      // Dividing by the radius makes the spokes' dots lie about three apart whatever the chart's
      // size.
      for (double r = 0; r <= 1; r += 3.0 / radius_x_) Dot(0, X(r, a), Y(r, a));
    }
  }

  // One azimuth's gains (dB, NaN where none) on one side.
  void Curve(int layer, const std::vector<double>& gain_db, double centre_db, bool left) {
    // The previous point, empty at the start and after a gap, so that a line is not drawn across
    // elevations without a gain.
    std::optional<std::pair<double, double>> last;
    for (int tenth = 0; tenth <= 10 * kTopElevation; ++tenth) {
      const int e = tenth / 10;
      const double f = (tenth % 10) / 10.0;
      // Interpolates between whole degrees: tenth 305 takes the middle of 30 and 31 degrees.
      // Testing for a whole degree is needed at 90, where the next entry does not exist. It also
      // keeps a missing neighbour from blotting out a degree that has its gain.
      const double g = f == 0 ? gain_db[e] : gain_db[e] + f * (gain_db[e + 1] - gain_db[e]);
      if (std::isnan(g)) {
        last.reset();
        continue;
      }
      // Gains under the scale stick to the centre and none passes the outer ring. On a scale from
      // -25, a gain of -20 lies at a sixth of the radius.
      const double r = std::clamp((g - centre_db) / kChartRangeDb, 0.0, 1.0);
      // The left side counts from the other end of the horizon, and both curves meet the vertical
      // at 90.
      const double angle = left ? 180 - tenth / 10.0 : tenth / 10.0;
      const double x = X(r, angle), y = Y(r, angle);
      if (last) Segment(layer, last->first, last->second, x, y);
      else Dot(layer, x, y);
      last = {x, y};
    }
  }

  // The plot rows, each cell the glyph of its dots, the curves coloured;
  // `labels` written over them at (column, row from the top).
  struct Label {
    // Counted in character cells, not dots; Column and Row convert a point.
    int column, row;
    std::string text;
  };
  void Write(cmdline::Output& out, const std::vector<Label>& labels) const {
    for (int r = 0; r < rows_; ++r) {
      std::vector<std::string> glyphs(style_.columns, " ");
      std::vector<std::string_view> colours(style_.columns);
      for (int c = 0; c < style_.columns; ++c) {
        const std::size_t at = static_cast<std::size_t>(r) * style_.columns + c;
        // A cell shows the dots of all layers in one glyph but can have only one colour. Where the
        // curves cross, the first azimuth's wins; grid dots alone stay uncoloured.
        const std::uint8_t bits = layers_[0][at] | layers_[1][at] | layers_[2][at];
        if (!bits) continue;
        glyphs[c] = cmdline::GlyphOfDots(style_.glyphs, bits);
        if (layers_[1][at]) colours[c] = kCurveColours[0];
        else if (layers_[2][at]) colours[c] = kCurveColours[1];
      }
      for (const Label& l : labels) {
        if (l.row != r) continue;
        // Puts one byte in each cell, so labels have to be plain ASCII. Parts beyond the edges are
        // cut off, and the cell's colour is cleared so that the figures do not look like part of a
        // curve.
        for (std::size_t i = 0; i < l.text.size(); ++i) {
          const int c = l.column + static_cast<int>(i);
          if (c < 0 || c >= style_.columns) continue;
          glyphs[c] = std::string(1, l.text[i]);
          colours[c] = {};
        }
      }
      AppendLine(out, glyphs, colours);
    }
  }

  void AppendLine(cmdline::Output& out, const std::vector<std::string>& glyphs,
                  const std::vector<std::string_view>& colours) const {
    // Blank cells at the end are not written, which keeps the lines free of trailing spaces.
    std::size_t end = glyphs.size();
    while (end > 0 && glyphs[end - 1] == " ") --end;
    std::string_view current;
    for (std::size_t c = 0; c < end; ++c) {
      // An escape is written only where the colour changes, with a reset before the next one.
      // Without colour in the style none of this is written.
      if (style_.colour && colours[c] != current) {
        if (!current.empty()) out.Append("\x1b[0m");
        if (!colours[c].empty()) out.Append("\x1b[" + std::string(colours[c]) + "m");
        current = colours[c];
      }
      out.Append(glyphs[c]);
    }
    // Ends a colour still running, so that it does not spill into the next line or the prompt.
    if (style_.colour && !current.empty()) out.Append("\x1b[0m");
    out.Append('\n');
  }

  // The cell column and row (from the top) of a point.
  int Column(double x) const { return static_cast<int>(std::lround(x)) / cell_.dx; }
  // The horizon, y = 0, falls in the last plot row. A point slightly above the top still gives row
  // 0, as the division rounds towards zero.
  int Row(double y) const { return (height_ - 1 - static_cast<int>(std::lround(y))) / cell_.dy; }

  // ANSI codes for cyan and yellow, indexed by the azimuth's position. The legend uses them too,
  // so its colours match the curves.
  static constexpr std::string_view kCurveColours[] = {"36", "33"};

 private:
  static constexpr double kRad = kPi / 180;
  cmdline::ChartStyle style_;
  cmdline::DotCell cell_;
  int rows_;
  int width_ = 0, height_ = 0;
  double radius_x_ = 0, radius_y_ = 0, centre_x_ = 0;
  std::vector<std::uint8_t> layers_[3];
};

void WriteChart(cmdline::Output& out, const MagloopProgram& program, const Plan& plan, const Pattern& p, double most) {
  const cmdline::ChartStyle& style = plan.style;
  auto line = [&](const std::string& text, std::string_view colour = {}) {
    // Cut before the escapes are added: they take no room on the screen, and cutting afterwards
    // could remove the reset.
    std::string clipped = text.substr(0, static_cast<std::size_t>(style.columns));
    if (style.colour && !colour.empty()) clipped = "\x1b[" + std::string(colour) + "m" + clipped + "\x1b[0m";
    out.Append(clipped + "\n");
  };
  line(Title(program, p.loop), "1");
  line(MostLine(program, p.loop));
  std::string legend;
  for (std::size_t k = 0; k < plan.azimuths.size(); ++k) {
    const std::string part = (k == 0 ? "right: azimuth " : "left: azimuth ") + plan.azimuths[k] + " deg";
    // Names the side as well as the colour, so the curves can be told apart on a terminal without
    // colours.
    legend += (k ? "   " : "") + (style.colour ? "\x1b[" + std::string(PolarChart::kCurveColours[k]) + "m" + part + "\x1b[0m" : part);
  }
  out.Append(legend + "\n");
  // Three lines above, one of ring labels below.
  PolarChart chart(style, style.rows - 4);
  chart.Grid();
  // Computed from the same most gain as in WriteGnuplot, so the chart and the script share one
  // scale.
  const double outer = OuterRingDb(most), centre = outer - kChartRangeDb;
  for (std::size_t k = 0; k < plan.azimuths.size(); ++k) {
    std::vector<double> db;
    // The full value is parsed, not the rounded text. NaN makes Curve leave a gap.
    for (const cmdline::Cell& c : p.gain[k]) db.push_back(c.present ? std::strtod(c.value.c_str(), nullptr) : NAN);
    chart.Curve(static_cast<int>(k) + 1, db, centre, k == 1);
  }
  std::vector<PolarChart::Label> labels;
  // Placed at 1.06 radii, just outside the outer ring. Both sides show the elevation, so the point
  // drawn at 150 degrees is labelled 30.
  for (double a : {30.0, 60.0}) {
    const std::string text = Number(a);
    labels.push_back({chart.Column(chart.X(1.06, a)), chart.Row(chart.Y(1.06, a)), text});
    labels.push_back({chart.Column(chart.X(1.06, 180 - a)) - 1, chart.Row(chart.Y(1.06, 180 - a)), text});
  }
  labels.push_back({chart.Column(chart.X(0, 90)) - 1, 0, "90"});
  chart.Write(out, labels);
  // The rings' gains under the horizon, on the right.
  std::string scale(static_cast<std::size_t>(style.columns), ' ');
  // The first column not yet taken by a label on the scale line.
  int free_from = 0;
  for (int k = 0; k <= 3; ++k) {
    const double r = k / 3.0;
    const std::string text = Number(centre + k * 10) + (k == 3 ? " dBi" : "");
    // Centres the text under its ring, or moves it right when the one before is in the way, always
    // leaving a blank between. For an outer ring of 5 the labels read -25, -15, -5 and 5 dBi.
    const int at = std::max(free_from, chart.Column(chart.X(r, 0)) - static_cast<int>(text.size()) / 2);
    // A label that would run over the edge ends the scale instead of being cut to a wrong number.
    if (at + static_cast<int>(text.size()) > style.columns) break;
    scale.replace(static_cast<std::size_t>(at), text.size(), text);
    free_from = at + static_cast<int>(text.size()) + 1;
  }
  while (!scale.empty() && scale.back() == ' ') scale.pop_back();
  out.Append(scale + "\n");
}

// Evaluates first and opens the output only once there is something to draw, so a failure leaves
// the output empty and puts its reason on the error stream.
int Run(MagloopProgram& program, const Plan& plan, std::FILE* out, std::FILE* err) {
  const Pattern p = Evaluate(program, plan);
  const cmdline::Cell& most = Result(program, p.loop, "max_gain_dbi");
  // Two cases end here: the loop itself has no results, with the reason in its row, or it has
  // results but no most gain.
  if (p.loop.outcome != cmdline::Outcome::kResults || !most.present) {
    std::string why = p.loop.message;
    if (p.loop.outcome == cmdline::Outcome::kResults) {
      // A loop in free space that the far field does not take: its reason.
      std::vector<const std::string*> pointers;
      for (const std::string& t : plan.texts) pointers.push_back(&t);
      // Built just to ask for its fault. The radiation resistance of 1 is a filler: it does not
      // affect whether a fault is set. The frequency's text is in MHz.
      const LoopPattern pattern(GroundLoopOf(LoopOfTexts(pointers), GroundOfTexts(pointers),
                                             std::strtod(plan.texts[kFrequencyInput].c_str(), nullptr) * 1e6),
                                1);
      why = pattern.Fault() ? pattern.Fault()->message : "the loop has no far field to draw";
    }
    std::fprintf(err, "magloop: no pattern: %s\n", why.c_str());
    return cmdline::kExitFault;
  }
  const double most_db = std::strtod(most.value.c_str(), nullptr);
  try {
    cmdline::Output output(out);
    switch (plan.form) {
      case Form::kTable: WriteTable(output, program, plan, p); break;
      case Form::kCsv: WriteCsv(output, plan, p); break;
      case Form::kJson: WriteJson(output, program, plan, p); break;
      case Form::kChart: WriteChart(output, program, plan, p, most_db); break;
      case Form::kGnuplot: WriteGnuplot(output, program, plan, p, most_db); break;
    }
    // Flushed inside the try block, so that a failure to write what was still buffered is reported
    // like any other.
    output.Flush();
  } catch (const cmdline::OutputFailed& failure) {
    // The reader closed the pipe early, as a pager or head does; that is a normal end and not an
    // error.
    if (failure.error == EPIPE) return cmdline::kExitOk;
    std::fprintf(err, "magloop: cannot write the output: %s\n", std::strerror(failure.error));
    return cmdline::kExitFault;
  }
  return cmdline::kExitOk;
}

}  // namespace

// Tells the caller whether to use WritePattern. It needs an exact match at any position and checks
// nothing else in the arguments.
bool AsksForPattern(std::span<const char* const> args) {
  for (const char* a : args) {
    if (std::string_view(a) == "--pattern") return true;
  }
  return false;
}

int WritePattern(MagloopProgram& program, std::span<const char* const> args, std::FILE* out, std::FILE* err) {
  // Help and version win over everything else, even over arguments that would be refused, and are
  // answered by the shared command line once the flag is removed.
  for (const char* a : args) {
    const std::string_view s(a);
    if (s == "--help" || s == "-h" || s == "--version") {
      const std::vector<const char*> rest = WithoutPattern(args);
      return cmdline::RunCommandLine(program, rest, out, err);
    }
  }
  Plan plan;
  try {
    plan = ReadPlan(program, args, out);
  } catch (const UsageError& e) {
    // Only refusals while reading the plan take this path and its exit code. Failures of the loop
    // or of the output are dealt with in Run.
    std::fprintf(err, "magloop: %s (see magloop --help)\n", e.text.c_str());
    return cmdline::kExitUsage;
  }
  return Run(program, plan, out, err);
}

}  // namespace magloop
