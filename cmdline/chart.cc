// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace cmdline {

int ChartsThatFit(int rows) { return std::max(0, (rows - kChartFrameRows) / kMinRowsPerChart); }

namespace {

bool ContainsUtf8(std::string_view text) {
  std::string lower;
  for (char c : text) lower += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

Glyphs ChooseGlyphs(const char* lc_all, const char* lc_ctype, const char* lang, const char* term) {
  const char* locale = nullptr;
  for (const char* v : {lc_all, lc_ctype, lang}) {
    if (v && *v) {
      locale = v;
      break;
    }
  }
  if (!locale || !ContainsUtf8(locale)) return Glyphs::kAscii;
  if (term && std::string_view(term) == "linux") return Glyphs::kBlocks;
  return Glyphs::kBraille;
}

bool ChooseColour(ColourWhen when, bool terminal, const char* no_color) {
  switch (when) {
    case ColourWhen::kAlways: return true;
    case ColourWhen::kNever: return false;
    case ColourWhen::kAuto: break;
  }
  return terminal && !(no_color && *no_color);
}

namespace {

// The dots of one glyph cell.
struct CellShape {
  int dx, dy;
};

CellShape ShapeOf(Glyphs glyphs) {
  switch (glyphs) {
    case Glyphs::kBraille: return {2, 4};
    case Glyphs::kBlocks: return {2, 2};
    case Glyphs::kAscii: break;
  }
  return {1, 3};
}

// The rows of one frequency column of a key's curve, binned: how many
// points, their lowest and highest value, the values at its lowest and
// highest frequency, with the band (segment) of each; a gap when any row
// there had no value to draw.
struct Bin {
  int count = 0;
  bool gap = false;
  double min = 0, max = 0;
  double first_x = 0, last_x = 0, first_y = 0, last_y = 0;
  int first_segment = 0, last_segment = 0;

  bool empty() const { return count == 0 && !gap; }

  void Add(double x, double y, int segment) {
    if (count == 0) {
      min = max = first_y = last_y = y;
      first_x = last_x = x;
      first_segment = last_segment = segment;
    } else {
      min = std::min(min, y);
      max = std::max(max, y);
      if (x < first_x) {
        first_x = x;
        first_y = y;
        first_segment = segment;
      }
      if (x >= last_x) {
        last_x = x;
        last_y = y;
        last_segment = segment;
      }
    }
    ++count;
  }
};

// A key's curve, binned for each margin the value axis' labels may take:
// which one they take is known only when every value is in.
struct KeyCurve {
  std::vector<std::vector<Bin>> bins;  // [margin - kMinMargin][dot column]
  bool any = false;
  double min = 0, max = 0;
};

// The value axis' labels are at least this wide (room for "MHz" below
// them), and at most this wide before they are cut on the left.
constexpr int kMinMargin = 3, kMaxMargin = 14;

// SGR colours: the curves in turn, the bands, the title.
constexpr std::string_view kCurveColours[] = {"36", "33", "35", "31"};
constexpr std::string_view kBandColour = "32";
constexpr std::string_view kTitleColour = "1";

// A line of glyphs, each with its colour (empty: none).
class TextLine {
 public:
  explicit TextLine(int columns) : glyphs_(columns, " "), colours_(columns) {}
  int size() const { return static_cast<int>(glyphs_.size()); }
  void Put(int col, std::string glyph, std::string_view colour = {}) {
    if (col < 0 || col >= size()) return;
    glyphs_[col] = std::move(glyph);
    colours_[col] = colour;
  }
  // ASCII text from `col`, clipped to the line.
  void Write(int col, std::string_view text, std::string_view colour = {}) {
    for (std::size_t i = 0; i < text.size(); ++i) Put(col + static_cast<int>(i), std::string(1, text[i]), colour);
  }
  void AppendTo(Output& out, bool colour) const {
    int end = size();
    while (end > 0 && glyphs_[end - 1] == " " && colours_[end - 1].empty()) --end;
    std::string_view current;
    for (int c = 0; c < end; ++c) {
      if (colour && colours_[c] != current) {
        if (!current.empty()) out.Append("\x1b[0m");
        if (!colours_[c].empty()) {
          out.Append("\x1b[");
          out.Append(colours_[c]);
          out.Append('m');
        }
        current = colours_[c];
      }
      out.Append(glyphs_[c]);
    }
    if (colour && !current.empty()) out.Append("\x1b[0m");
    out.Append('\n');
  }

 private:
  std::vector<std::string> glyphs_;
  std::vector<std::string_view> colours_;
};

// The dots of one chart's plot area.
class Canvas {
 public:
  Canvas(int columns, int rows, CellShape shape)
      : columns_(columns), rows_(rows), shape_(shape), bits_(static_cast<std::size_t>(columns) * rows) {}
  int width() const { return columns_ * shape_.dx; }
  int height() const { return rows_ * shape_.dy; }

  // Sets the dot at x (from the left) and y (from the bottom); clipped.
  void Set(int x, int y) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    const int top = height() - 1 - y;
    const int bit = (top % shape_.dy) * shape_.dx + x % shape_.dx;
    bits_[static_cast<std::size_t>(top / shape_.dy) * columns_ + x / shape_.dx] |= std::uint8_t(1u << bit);
  }

  void Line(int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      Set(x0, y0);
      if (x0 == x1 && y0 == y1) return;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }

  // The bits of a cell, row by row from its top-left dot.
  std::uint8_t At(int col, int row) const { return bits_[static_cast<std::size_t>(row) * columns_ + col]; }

 private:
  int columns_, rows_;
  CellShape shape_;
  std::vector<std::uint8_t> bits_;
};

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

// The glyph of a cell's dots (bit = row * dx + col, from the top left).
std::string DotGlyph(Glyphs glyphs, std::uint8_t bits) {
  switch (glyphs) {
    case Glyphs::kBraille: {
      // Braille numbers its dots down the left column, then the right,
      // with the bottom row last.
      static constexpr std::uint8_t kDot[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
      unsigned pattern = 0;
      for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 2; ++col) {
          if (bits & (1u << (row * 2 + col))) pattern |= kDot[row][col];
        }
      }
      return Utf8(0x2800 + pattern);
    }
    case Glyphs::kBlocks: {
      // Index: upper left 1, upper right 2, lower left 4, lower right 8.
      static constexpr char32_t kQuadrant[16] = {U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛',
                                                 U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█'};
      return Utf8(kQuadrant[bits & 15]);
    }
    case Glyphs::kAscii: break;
  }
  // Top 1, middle 2, bottom 4.
  static constexpr char kAsciiDots[8] = {' ', '\'', '-', '|', '.', ':', '|', '|'};
  return std::string(1, kAsciiDots[bits & 7]);
}

// The axis glyphs of a style.
struct AxisGlyphs {
  std::string vertical, tick_left, corner, horizontal, tick_down, band, band_tick;
};

AxisGlyphs AxisGlyphsOf(Glyphs glyphs) {
  // ASCII has no glyph for both a band and a tick: the band wins, and the
  // tick's label stays below it.
  if (glyphs == Glyphs::kAscii) return {"|", "+", "+", "-", "+", "=", "="};
  return {Utf8(U'│'), Utf8(U'┤'), Utf8(U'└'), Utf8(U'─'), Utf8(U'┬'), Utf8(U'━'), Utf8(U'┯')};
}

class ChartWriter : public Writer {
 public:
  ChartWriter(Output& out, PlotRequest request, ChartStyle style)
      : out_(out), request_(std::move(request)), style_(style), shape_(ShapeOf(style.glyphs)) {}

  void Begin(const Layout& layout) override {
    layout_ = layout;
    axis_ = AxisInput(request_, layout);
    band_ = layout.band_input;
    KeyCurve empty;
    for (int margin = kMinMargin; margin <= kMaxMargin; ++margin) empty.bins.emplace_back(DotColumns(margin));
    curves_.assign(request_.keys.size(), empty);
  }

  void WriteRow(const Row& row) override {
    if (rows_seen_++ == 0) title_ = LoopTitle(layout_, row, axis_);
    if (axis_ >= row.inputs.size()) return;
    const std::optional<double> x = CellNumber(row.inputs[axis_]);
    if (!x) return;
    if (band_ < row.inputs.size() && row.inputs[band_].value != last_band_) {
      last_band_ = row.inputs[band_].value;
      ++segment_;
    }
    for (std::size_t k = 0; k < request_.keys.size(); ++k) {
      KeyCurve& curve = curves_[k];
      const std::optional<double> value =
          row.outcome == Outcome::kResults ? CellNumber(row.results[request_.keys[k]]) : std::nullopt;
      const double y = value.value_or(0);
      const bool drawn = value && !(request_.log && y <= 0);
      for (int margin = kMinMargin; margin <= kMaxMargin; ++margin) {
        Bin& bin = curve.bins[margin - kMinMargin][DotColumn(*x, margin)];
        if (drawn) bin.Add(*x, y, segment_);
        else bin.gap = true;
      }
      if (!drawn) continue;
      curve.min = curve.any && curve.min < y ? curve.min : y;
      curve.max = curve.any && curve.max > y ? curve.max : y;
      curve.any = true;
    }
  }

  void End() override;

 private:
  // Where the plots stand: the value labels' margin, the first column of
  // the plot area, its width in cells and in dots.
  struct Frame {
    int margin = 0, x0 = 0, width = 0, dots_x = 0;
  };
  // The value axis of each chart and the frame their labels leave.
  Frame MakeFrame(std::vector<ValueAxis>& axes) const;
  // Chart k: its heading, its curve and its value axis.
  void WriteChart(const Frame& frame, std::size_t k, const ValueAxis& axis);
  // The abscissa under the charts: ticks, bands, labels and the unit, the
  // band names (or, for an input other than the frequency, its name).
  void WriteAxis(const Frame& frame);

  // The plot's dot columns when the value labels take `margin` columns
  // (and the axis one more).
  int DotColumns(int margin) const { return (style_.columns - margin - 1) * shape_.dx; }

  // The dot column of a value of the abscissa: the range's ends at the
  // plot's edges.
  int DotColumn(double x, int margin) const {
    const int columns = DotColumns(margin);
    const double f = (x - request_.low) / (request_.high - request_.low) * (columns - 1);
    return std::clamp(static_cast<int>(std::lround(f)), 0, columns - 1);
  }

  // The plot rows of chart k.
  int PlotRows(std::size_t k) const {
    const int available = style_.rows - kChartFrameRows;
    const int count = static_cast<int>(request_.keys.size());
    return available / count + (static_cast<int>(k) < available % count ? 1 : 0) - 1;
  }

  std::string_view Colour(std::string_view code) const { return style_.colour ? code : std::string_view(); }

  Output& out_;
  PlotRequest request_;
  ChartStyle style_;
  CellShape shape_;
  Layout layout_;
  std::size_t axis_ = 0, band_ = 0;
  std::vector<KeyCurve> curves_;
  long long rows_seen_ = 0;
  std::string title_;
  std::string last_band_;
  int segment_ = 0;
};

void ChartWriter::End() {
  std::vector<ValueAxis> axes;
  const Frame frame = MakeFrame(axes);
  TextLine title(style_.columns);
  title.Write(0, title_, Colour(kTitleColour));
  title.AppendTo(out_, style_.colour);
  for (std::size_t k = 0; k < request_.keys.size(); ++k) WriteChart(frame, k, axes[k]);
  WriteAxis(frame);
}

ChartWriter::Frame ChartWriter::MakeFrame(std::vector<ValueAxis>& axes) const {
  const std::size_t count = request_.keys.size();
  axes.assign(count, {});
  int margin = kMinMargin;
  for (std::size_t k = 0; k < count; ++k) {
    const KeyCurve& c = curves_[k];
    const bool log = request_.log || (c.any && SpansDecades(c.min, c.max));
    axes[k] = MakeValueAxis(c.min, c.max, c.any, log, std::max(1, (PlotRows(k) - 1) / 2));
    for (const Tick& t : axes[k].ticks) margin = std::max(margin, static_cast<int>(t.label.size()));
  }
  Frame frame;
  frame.margin = std::min(margin, kMaxMargin);
  frame.x0 = frame.margin + 1;
  frame.width = style_.columns - frame.x0;
  frame.dots_x = frame.width * shape_.dx;
  return frame;
}

void ChartWriter::WriteChart(const Frame& frame, std::size_t k, const ValueAxis& axis) {
  const AxisGlyphs axis_glyphs = AxisGlyphsOf(style_.glyphs);
  const int margin = frame.margin, x0 = frame.x0, width = frame.width;
  const int rows = PlotRows(k);
  const Column& column = layout_.results[request_.keys[k]];
  std::string heading = KeyLabel(column);
  if (axis.log) heading += ", log scale";
  if (!curves_[k].any) heading += ": no values to draw";
  TextLine head(style_.columns);
  head.Write(0, heading);
  head.AppendTo(out_, style_.colour);

  Canvas canvas(width, rows, shape_);
  auto dot_of_value = [&](double v) {
    double f;
    if (axis.log) f = (std::log10(v) - std::log10(axis.low)) / (std::log10(axis.high) - std::log10(axis.low));
    else f = (v - axis.low) / (axis.high - axis.low);
    return std::clamp(static_cast<int>(std::lround(f * (canvas.height() - 1))), 0, canvas.height() - 1);
  };
  const std::vector<Bin>& bins = curves_[k].bins[margin - kMinMargin];
  const Bin* previous = nullptr;
  int previous_x = 0;
  for (int x = 0; x < frame.dots_x; ++x) {
    const Bin& b = bins[x];
    if (b.empty()) continue;
    if (b.gap) {
      previous = nullptr;
      continue;
    }
    const int low = dot_of_value(b.min), high = dot_of_value(b.max);
    for (int y = low; y <= high; ++y) canvas.Set(x, y);
    if (previous && previous->last_segment == b.first_segment) {
      canvas.Line(previous_x, dot_of_value(previous->last_y), x, dot_of_value(b.first_y));
    }
    previous = &b;
    previous_x = x;
  }

  // The text row of each tick, from the top.
  std::vector<const Tick*> tick_at(static_cast<std::size_t>(rows), nullptr);
  for (const Tick& t : axis.ticks) {
    const int row = rows - 1 - dot_of_value(t.value) / shape_.dy;
    if (!tick_at[row]) tick_at[row] = &t;
  }
  const std::string_view colour = Colour(kCurveColours[k % std::size(kCurveColours)]);
  for (int r = 0; r < rows; ++r) {
    TextLine line(style_.columns);
    if (const Tick* t = tick_at[r]) line.Write(margin - static_cast<int>(t->label.size()), t->label);
    line.Put(margin, tick_at[r] ? axis_glyphs.tick_left : axis_glyphs.vertical);
    for (int c = 0; c < width; ++c) {
      const std::uint8_t bits = canvas.At(c, r);
      if (bits) line.Put(x0 + c, DotGlyph(style_.glyphs, bits), colour);
    }
    line.AppendTo(out_, style_.colour);
  }
}

void ChartWriter::WriteAxis(const Frame& frame) {
  const AxisGlyphs axis_glyphs = AxisGlyphsOf(style_.glyphs);
  const int margin = frame.margin, x0 = frame.x0, width = frame.width;
  auto dot_of_value = [&](double x) { return DotColumn(x, margin); };
  // Band spans in cell columns of the plot area.
  struct Span {
    int from, to;  // inclusive
    const BandMark* band;
  };
  std::vector<Span> spans;
  for (const BandMark& b : request_.marks) {
    if (b.high_mhz < request_.low || b.low_mhz > request_.high) continue;
    spans.push_back({dot_of_value(b.low_mhz) / shape_.dx, dot_of_value(b.high_mhz) / shape_.dx, &b});
  }
  const std::vector<Tick> x_ticks = InnerTicks(request_.low, request_.high, width);

  // The axis: its line with the ticks and the bands, the labels and the
  // unit, the band names.
  TextLine rule(style_.columns), labels(style_.columns), names(style_.columns);
  rule.Put(margin, axis_glyphs.corner);
  std::vector<bool> in_band(static_cast<std::size_t>(width), false);
  for (const Span& s : spans) {
    for (int c = s.from; c <= s.to; ++c) in_band[c] = true;
  }
  std::vector<bool> tick(static_cast<std::size_t>(width), false);
  for (const Tick& t : x_ticks) tick[dot_of_value(t.value) / shape_.dx] = true;
  for (int c = 0; c < width; ++c) {
    const std::string& glyph = in_band[c] ? (tick[c] ? axis_glyphs.band_tick : axis_glyphs.band)
                                          : (tick[c] ? axis_glyphs.tick_down : axis_glyphs.horizontal);
    rule.Put(x0 + c, glyph, in_band[c] ? Colour(kBandColour) : std::string_view());
  }
  labels.Write(margin - static_cast<int>(request_.axis_unit.size()), request_.axis_unit);
  int free_from = x0;  // labels and names keep a blank between them
  for (const Tick& t : x_ticks) {
    const int len = static_cast<int>(t.label.size());
    const int centre = x0 + dot_of_value(t.value) / shape_.dx;
    const int start = std::clamp(centre - (len - 1) / 2, x0, style_.columns - len);
    if (start < free_from) continue;
    labels.Write(start, t.label);
    free_from = start + len + 1;
  }
  free_from = x0;
  for (const Span& s : spans) {
    const int len = static_cast<int>(s.band->name.size());
    const int centre = x0 + (s.from + s.to) / 2;
    const int start = std::clamp(centre - (len - 1) / 2, x0, style_.columns - len);
    if (start < free_from) continue;
    names.Write(start, s.band->name, Colour(kBandColour));
    free_from = start + len + 1;
  }
  // Another input than the frequency is named under its axis, where the
  // bands would be: its unit alone could be any length's.
  if (request_.axis_input != kNone) {
    const int len = static_cast<int>(request_.axis_label.size());
    names.Write(std::max(x0, x0 + (width - len) / 2), request_.axis_label);
  }
  rule.AppendTo(out_, style_.colour);
  labels.AppendTo(out_, style_.colour);
  names.AppendTo(out_, style_.colour);
}

}  // namespace

std::unique_ptr<Writer> MakeChartWriter(Output& output, PlotRequest request, ChartStyle style) {
  return std::make_unique<ChartWriter>(output, std::move(request), style);
}

DotCell DotCellOf(Glyphs glyphs) {
  const CellShape shape = ShapeOf(glyphs);
  return {shape.dx, shape.dy};
}

std::string GlyphOfDots(Glyphs glyphs, std::uint8_t bits) { return DotGlyph(glyphs, bits); }

}  // namespace cmdline
