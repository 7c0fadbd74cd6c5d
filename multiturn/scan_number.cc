// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/scan_number.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace multiturn {

namespace {

constexpr bool IsBlank(char c) { return c == ' '; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// How a decimal number is scaled: the significand (at most 18 digits, so
// exact in the 64-bit significand) is multiplied or divided once by 10^n,
// where 10^n is formed in extended by binary powering: the product, from the
// lowest bit of n up, of the factors 10^(2^i), each factor the extended
// square of the one before. Every partial product up to 10^27 is exact, so
// for those the scaled value is the correctly rounded extended; beyond, the
// factors carry their own roundings. A power past the extended range is
// infinite, which later reads as overflow (or, when dividing, as 0).
constexpr int kPowerBits = 13;  // 10^(2^12) = 10^4096; the next square is infinite

constexpr std::array<Extended, kPowerBits> MakeSquaredPowers() {
  std::array<Extended, kPowerBits> powers{};
  powers[0] = 10;
  for (int i = 1; i < kPowerBits; ++i) powers[i] = powers[i - 1] * powers[i - 1];
  return powers;
}

// Constant evaluation of long double rounds exactly as the x87 does.
constexpr std::array<Extended, kPowerBits> kSquaredPowers = MakeSquaredPowers();

Extended PowerOfTen(int n) {
  if (n >= (1 << kPowerBits)) return std::numeric_limits<Extended>::infinity();
  Extended result = 1;
  for (int i = 0; n != 0; ++i, n >>= 1) {
    if (n & 1) result = result * kSquaredPowers[i];
  }
  return result;
}

// Exponent digits beyond this change nothing: the value is already past
// either end of every format.
constexpr int kExponentLimit = 100000;

struct Form {
  double value = 0;
  bool whole = true;
  std::optional<Fault> fault;
};

// "&H", "&O" or "&" digits; `pos` is at the '&' and ends after the digits.
Form ScanBased(std::string_view line, std::size_t& pos) {
  ++pos;
  int base = 8;
  if (pos < line.size() && (line[pos] == 'H' || line[pos] == 'h')) {
    base = 16;
    ++pos;
  } else if (pos < line.size() && (line[pos] == 'O' || line[pos] == 'o')) {
    ++pos;
  }
  uint64_t v = 0;
  bool too_big = false;
  while (pos < line.size()) {
    const char c = line[pos];
    int digit;
    if (c >= '0' && c <= '7') {
      digit = c - '0';
    } else if (base == 16 && IsDigit(c)) {
      digit = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    v = v * base + digit;
    if (v > 0xFFFFFFFFu) too_big = true, v = 0xFFFFFFFFu + 1ull;
    ++pos;
  }
  Form form;
  if (too_big) {
    form.fault = Fault::kOverflow;
  } else if (v <= 0xFFFFu) {
    form.value = static_cast<int16_t>(static_cast<uint16_t>(v));
  } else {
    form.value = static_cast<int32_t>(static_cast<uint32_t>(v));
  }
  return form;
}

// Sign, digits with one point, exponent; blanks inside are skipped. `pos`
// ends after the last character that belongs to the form (trailing blanks
// not included).
Form ScanDecimal(std::string_view line, std::size_t& pos) {
  std::size_t i = pos;
  auto skip_blanks = [&] {
    while (i < line.size() && IsBlank(line[i])) ++i;
  };
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
    negative = line[i] == '-';
    pos = ++i;
  }

  uint64_t significand = 0;  // the first 18 significant digits
  int significant = 0;
  int scale = 0;  // power of ten that the digits' places give
  bool point = false, exponent = false;
  for (;;) {
    skip_blanks();
    if (i >= line.size()) break;
    const char c = line[i];
    if (IsDigit(c)) {
      const bool leading_zero = significant == 0 && c == '0';
      if (!leading_zero && significant < 18) {
        significand = significand * 10 + static_cast<uint64_t>(c - '0');
        ++significant;
        if (point) --scale;
      } else if (leading_zero) {
        if (point) --scale;
      } else if (!point) {
        ++scale;  // a digit past the 18th counts only for its place
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    pos = ++i;
  }

  int exp10 = 0;
  if (i < line.size() && (line[i] == 'E' || line[i] == 'e' || line[i] == 'D' || line[i] == 'd')) {
    exponent = true;
    pos = ++i;
    skip_blanks();
    bool exp_negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
      exp_negative = line[i] == '-';
      pos = ++i;
    }
    for (;;) {
      skip_blanks();
      if (i >= line.size() || !IsDigit(line[i])) break;
      if (exp10 < kExponentLimit) exp10 = exp10 * 10 + (line[i] - '0');
      pos = ++i;
    }
    if (exp_negative) exp10 = -exp10;
  }

  Form form;
  form.whole = !point && !exponent;
  if (significand == 0) return form;  // no digit, or only zeros: +0
  const int n = scale + exp10;
  const Extended m = static_cast<Extended>(significand);
  const Extended scaled = n >= 0 ? m * PowerOfTen(n) : m / PowerOfTen(-n);
  const double v = static_cast<double>(scaled);
  if (std::isinf(v)) {
    form.fault = Fault::kOverflow;
    return form;
  }
  // A value below the smallest double rounds to +0 here; the sign must not
  // turn it into -0.
  form.value = negative && v != 0 ? -v : v;
  return form;
}

bool FitsSuffix(const Form& form, Suffix suffix) {
  switch (suffix) {
    case Suffix::kInteger:
      return form.whole && form.value >= -32768.0 && form.value <= 32767.0;
    case Suffix::kLong:
      return form.whole && form.value >= -2147483648.0 && form.value <= 2147483647.0;
    default:
      return true;
  }
}

}  // namespace

ScannedNumber ScanNumber(std::string_view line, std::size_t start) {
  std::size_t pos = start;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;

  const bool based = pos < line.size() && line[pos] == '&';
  Form form = based ? ScanBased(line, pos) : ScanDecimal(line, pos);

  // A decimal number's blanks run up to its suffix; a based one has none.
  std::size_t i = pos;
  if (!based) {
    while (i < line.size() && IsBlank(line[i])) ++i;
  }
  Suffix suffix = Suffix::kNone;
  if (i < line.size()) {
    switch (line[i]) {
      case '!': case '#': case '%': case '&':
        suffix = static_cast<Suffix>(line[i]);
        pos = i + 1;
        break;
      default:
        break;
    }
  }
  if (!form.fault && !FitsSuffix(form, suffix)) form.fault = Fault::kTypeMismatch;

  ScannedNumber out;
  out.value = form.fault ? 0 : form.value;
  out.whole = form.whole;
  out.suffix = suffix;
  out.fault = form.fault;
  out.end = pos;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  out.next = pos;
  return out;
}

NumberEntry ConvertNumberEntry(std::string_view line) {
  const ScannedNumber scanned = ScanNumber(line, 0);
  if (scanned.fault) return {false, 0, scanned.fault};
  if (scanned.next != line.size()) return {false, 0, std::nullopt};
  // Rounds to nearest even; only a value beyond the largest single (after
  // rounding) becomes infinite.
  const float value = static_cast<float>(scanned.value);
  if (std::isinf(value)) return {false, 0, Fault::kOverflow};
  return {true, value, std::nullopt};
}

TextEntry ConvertTextEntry(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  if (pos < line.size() && line[pos] == '"') {
    const std::size_t close = line.find('"', pos + 1);
    if (close == std::string_view::npos) return {true, std::string(line.substr(pos + 1))};
    for (std::size_t i = close + 1; i < line.size(); ++i) {
      if (!IsBlank(line[i])) return {false, {}};
    }
    return {true, std::string(line.substr(pos + 1, close - pos - 1))};
  }
  if (line.find(',', pos) != std::string_view::npos) return {false, {}};
  std::size_t end = line.size();
  while (end > pos && IsBlank(line[end - 1])) --end;
  return {true, std::string(line.substr(pos, end - pos))};
}

double TextToNumber(std::string_view text) {
  const ScannedNumber scanned = ScanNumber(text, 0);
  if (scanned.fault) RaiseFault(*scanned.fault, site::kTextToNumber);
  return scanned.value;
}

}  // namespace multiturn
