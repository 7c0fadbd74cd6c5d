// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/gnuplot.h"

#include <charconv>

namespace cmdline {
namespace {

// A gnuplot string in single quotes, where only a quote is special (it is
// doubled); line ends would end the command, so they become blanks.
std::string Quoted(std::string_view text) {
  std::string s = "'";
  for (char c : text) {
    if (c == '\'') s += "''";
    else if (c == '\n' || c == '\r') s += ' ';
    else s += c;
  }
  return s + "'";
}

// A number as the script writes it: the shortest text that reads back to
// the same double, with a "." whatever the locale.
std::string Number(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

// Up to this many points a curve shows its points too.
constexpr std::size_t kMaxMarkedPoints = 200;

class GnuplotWriter : public Writer {
 public:
  GnuplotWriter(Output& out, PlotRequest request) : out_(out), request_(std::move(request)), curves_(request_.keys.size()) {}

  void Begin(const Layout& layout) override {
    layout_ = layout;
    axis_ = AxisInput(request_, layout);
    band_ = layout.band_input;
    out_.Append("# ");
    out_.Append(layout.program);
    out_.Append(' ');
    out_.Append(layout.version);
    out_.Append(
        ": a gnuplot script; it sets no terminal of its own.\n"
        "# On the screen: gnuplot -p FILE; as a picture:\n"
        "# gnuplot -e \"set term svg; set output 'loop.svg'\" FILE\n"
        "$loop << EOD\n# ");
    out_.Append(request_.axis_key);
    for (std::size_t key : request_.keys) {
      out_.Append(' ');
      out_.Append(layout.results[key].key);
    }
    out_.Append('\n');
  }

  void WriteRow(const Row& row) override {
    if (rows_seen_++ == 0) title_ = LoopTitle(layout_, row, axis_);
    if (axis_ >= row.inputs.size() || !CellNumber(row.inputs[axis_])) return;
    // A blank line ends a line of points: the bands are joined within
    // themselves only.
    if (band_ < row.inputs.size()) {
      if (rows_seen_ > 1 && row.inputs[band_].value != last_band_) out_.Append('\n');
      last_band_ = row.inputs[band_].value;
    }
    out_.Append(row.inputs[axis_].value);
    for (std::size_t k = 0; k < request_.keys.size(); ++k) {
      const Cell& cell = row.results[request_.keys[k]];
      const std::optional<double> y =
          row.outcome == Outcome::kResults ? CellNumber(cell) : std::nullopt;
      out_.Append(' ');
      const double v = y.value_or(0);
      if (!y || (request_.log && v <= 0)) {
        // Undefined: gnuplot draws no line to or from it.
        out_.Append("NaN");
        continue;
      }
      out_.Append(cell.value);
      curves_[k].Add(v);
    }
    out_.Append('\n');
  }

  void End() override {
    out_.Append("EOD\n\n");
    const bool stacked = request_.keys.size() > 1;
    if (stacked) {
      out_.Append("set multiplot layout " + std::to_string(request_.keys.size()) + ",1 title " + Quoted(title_) +
                  " noenhanced\n");
    } else {
      out_.Append("set title " + Quoted(title_) + " noenhanced\n");
    }
    out_.Append("set xrange [" + Number(request_.low) + ":" + Number(request_.high) + "]\n");
    out_.Append("set xlabel " + Quoted(request_.axis_label) + "\nset grid\n");
    int n = 0;
    for (const BandMark& b : request_.marks) {
      ++n;
      const double low = std::max(b.low_mhz, request_.low), high = std::min(b.high_mhz, request_.high);
      if (low > high) continue;
      out_.Append("set object " + std::to_string(n) + " rectangle from " + Number(low) + ", graph 0 to " +
                  Number(high) + ", graph 1 behind fillcolor rgb '#d8e8d8' fillstyle solid 1.0 noborder\n");
      out_.Append("set label " + std::to_string(n) + " " + Quoted(b.name) + " at " + Number((low + high) / 2) +
                  ", graph 0.97 rotate by 90 right front noenhanced\n");
    }
    // A list out of order would be joined back and forth: its points alone.
    const std::string style = !request_.ascending ? "points pointtype 7 pointsize 0.6"
                              : rows_seen_ <= static_cast<long long>(kMaxMarkedPoints)
                                  ? "linespoints pointtype 7 pointsize 0.6"
                                  : "lines";
    for (std::size_t k = 0; k < request_.keys.size(); ++k) {
      const Curve& c = curves_[k];
      const bool log = request_.log || (c.any && SpansDecades(c.min, c.max));
      const ValueAxis axis = MakeValueAxis(c.min, c.max, c.any, log, 10);
      const Column& column = layout_.results[request_.keys[k]];
      out_.Append("set ylabel " + Quoted(KeyLabel(column) + (log ? ", log scale" : "")) + " noenhanced\n");
      out_.Append(log ? "set logscale y\n" : "unset logscale y\n");
      out_.Append("set yrange [" + Number(axis.low) + ":" + Number(axis.high) + "]\n");
      out_.Append("plot $loop using 1:" + std::to_string(k + 2) + " with " + style + " linecolor " +
                  std::to_string(k + 1) + " notitle\n");
    }
    if (stacked) out_.Append("unset multiplot\n");
  }

 private:
  struct Curve {
    bool any = false;
    double min = 0, max = 0;
    void Add(double y) {
      min = any && min < y ? min : y;
      max = any && max > y ? max : y;
      any = true;
    }
  };

  Output& out_;
  PlotRequest request_;
  std::vector<Curve> curves_;
  Layout layout_;
  std::size_t axis_ = 0, band_ = 0;
  long long rows_seen_ = 0;
  std::string title_, last_band_;
};

}  // namespace

std::unique_ptr<Writer> MakeGnuplotWriter(Output& output, PlotRequest request) {
  return std::make_unique<GnuplotWriter>(output, std::move(request));
}

}  // namespace cmdline
