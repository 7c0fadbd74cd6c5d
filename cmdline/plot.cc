// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/plot.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace cmdline {
namespace {

double PowerOfTen(int e) { return std::pow(10.0, e); }

// The largest e with 10^e <= v (v > 0).
int FloorExponent(double v) {
  int e = static_cast<int>(std::floor(std::log10(v)));
  while (e > -400 && PowerOfTen(e) > v) --e;
  while (e < 400 && PowerOfTen(e + 1) <= v) ++e;
  return e;
}

// The smallest e with 10^e >= v (v > 0).
int CeilExponent(double v) {
  const int e = FloorExponent(v);
  return PowerOfTen(e) == v ? e : e + 1;
}

constexpr int kMantissas[] = {1, 2, 5};

// Whether a number of steps is small enough to count in a long long, with
// room to spare; steps finer than that are passed over.
bool FitsCount(double steps) { return std::fabs(steps) < 1e17; }

std::string PlainDecimal(long long k, int e) {
  const bool negative = k < 0;
  const std::string digits = std::to_string(negative ? -static_cast<unsigned long long>(k)
                                                     : static_cast<unsigned long long>(k));
  std::string text;
  if (negative && digits != "0") text.push_back('-');
  if (e >= 0) {
    text += digits;
    if (digits != "0") text.append(static_cast<std::size_t>(e), '0');
    return text;
  }
  // Whole part, then the fraction without its trailing zeros.
  const std::size_t point = static_cast<std::size_t>(-e);
  const std::size_t whole = digits.size() > point ? digits.size() - point : 0;
  if (whole == 0) text.push_back('0');
  else text.append(digits, 0, whole);
  std::string fraction(point > digits.size() ? point - digits.size() : 0, '0');
  fraction.append(digits, whole, std::string::npos);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) {
    text.push_back('.');
    text += fraction;
  }
  return text;
}

}  // namespace

std::optional<double> CellNumber(const Cell& cell) {
  if (!cell.present || cell.value.empty()) return std::nullopt;
  double v = 0;
  const char* end = cell.value.data() + cell.value.size();
  const auto [ptr, ec] = std::from_chars(cell.value.data(), end, v);
  if (ec != std::errc() || ptr != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string DecimalLabel(long long k, int e) {
  std::string plain = PlainDecimal(k, e);
  if (plain.size() <= 8 || k == 0) return plain;
  // The exponent form: the significant digits as d.ddd, then e and the power.
  while (k % 10 == 0) {
    k /= 10;
    ++e;
  }
  const bool negative = k < 0;
  std::string digits = std::to_string(negative ? -static_cast<unsigned long long>(k)
                                               : static_cast<unsigned long long>(k));
  const int power = e + static_cast<int>(digits.size()) - 1;
  std::string text;
  if (negative) text.push_back('-');
  text.push_back(digits[0]);
  if (digits.size() > 1) {
    text.push_back('.');
    text.append(digits, 1, std::string::npos);
  }
  text.push_back('e');
  text += std::to_string(power);
  return text;
}

bool SpansDecades(double min, double max) { return min > 0 && max > 100 * min; }

ValueAxis MakeValueAxis(double min, double max, bool any, bool log, int max_intervals) {
  ValueAxis axis;
  axis.log = log;
  if (max_intervals < 1) max_intervals = 1;
  if (!any) {
    min = log ? 1 : 0;
    max = log ? 10 : 1;
  }
  if (log) {
    int e_low = FloorExponent(min), e_high = CeilExponent(max);
    if (e_low == e_high) {
      --e_low;
      ++e_high;
    }
    const int decades = e_high - e_low;
    const int every = (decades + max_intervals - 1) / max_intervals;
    e_high = e_low + (decades + every - 1) / every * every;
    for (int e = e_low; e <= e_high; e += every) {
      axis.ticks.push_back({PowerOfTen(e), DecimalLabel(1, e)});
      // Room for the 2 and 5 of each decade when there are few decades.
      if (e < e_high && every == 1 && decades * 3 <= max_intervals) {
        axis.ticks.push_back({2 * PowerOfTen(e), DecimalLabel(2, e)});
        axis.ticks.push_back({5 * PowerOfTen(e), DecimalLabel(5, e)});
      }
    }
    axis.low = PowerOfTen(e_low);
    axis.high = PowerOfTen(e_high);
    return axis;
  }
  if (min == max) {
    const double d = min == 0 ? 1 : std::fabs(min) / 10;
    min -= d;
    max += d;
  }
  const int e_start = FloorExponent((max - min) / max_intervals) - 1;
  for (int e = e_start;; ++e) {
    for (int m : kMantissas) {
      const double step = m * PowerOfTen(e);
      if (!FitsCount(min / step) || !FitsCount(max / step)) continue;
      long long n_low = static_cast<long long>(std::floor(min / step));
      while (n_low * step > min) --n_low;
      long long n_high = static_cast<long long>(std::ceil(max / step));
      while (n_high * step < max) ++n_high;
      if (n_high - n_low > max_intervals) continue;
      for (long long n = n_low; n <= n_high; ++n) axis.ticks.push_back({n * step, DecimalLabel(n * m, e)});
      axis.low = n_low * step;
      axis.high = n_high * step;
      return axis;
    }
  }
}

std::vector<Tick> InnerTicks(double low, double high, int room) {
  const double span = high - low;
  if (!(span > 0) || room < 1) return {};
  for (int e = FloorExponent(span / room);; ++e) {
    for (int m : kMantissas) {
      const double step = m * PowerOfTen(e);
      if (!FitsCount(low / step) || !FitsCount(high / step)) continue;
      // A hair of slack so that an end given as 7.3 keeps its tick.
      const long long n_low = static_cast<long long>(std::ceil(low / step - 1e-9));
      const long long n_high = static_cast<long long>(std::floor(high / step + 1e-9));
      std::vector<Tick> ticks;
      std::size_t widest = 0;
      for (long long n = n_low; n <= n_high; ++n) {
        ticks.push_back({n * step, DecimalLabel(n * m, e)});
        widest = std::max(widest, ticks.back().label.size());
      }
      if (room * step / span >= static_cast<double>(widest + 2)) return ticks;
    }
  }
}

std::string KeyLabel(const Column& column) {
  std::string label(column.label);
  if (!column.unit.empty()) {
    label += " (";
    label += column.unit;
    label += ')';
  }
  return label;
}

std::size_t FindInput(std::span<const InputOption> inputs, std::string_view key) {
  std::size_t i = 0;
  while (i < inputs.size() && inputs[i].column.key != key) ++i;
  return i;
}

std::size_t AxisInput(const PlotRequest& request, const Layout& layout) {
  return request.axis_input == kNone ? layout.frequency_input : request.axis_input;
}

std::string LoopTitle(const Layout& layout, const Row& row, std::size_t axis) {
  std::string title(layout.program);
  bool first = true;
  const auto inputs = layout.inputs;
  for (std::size_t i = 0; i < inputs.size() && i < row.inputs.size(); ++i) {
    const Column& c = inputs[i].column;
    if (i == axis || i == layout.band_input || i == layout.edge_input) continue;
    if (!row.inputs[i].present) continue;  // an optional input not given
    title += first ? ": " : ", ";
    first = false;
    title += c.heading;
    title += ' ';
    title += row.inputs[i].shown;
    if (!c.unit.empty()) {
      title += ' ';
      title += c.unit;
    }
  }
  return title;
}

}  // namespace cmdline
