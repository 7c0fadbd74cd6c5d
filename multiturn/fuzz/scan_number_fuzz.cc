// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator's number reading on any bytes: ScanNumber from any start,
// the numeric and text entry conversions and the text-to-number rule.
//
// Checked: the result is a value, a bad line or one of the faults the rules
// allow; the positions stay in the line and in order; the double is never a
// negative zero, never infinite or NaN, and whole where the form is whole; a
// suffix's range holds; the three conversions agree with the scan they are
// defined by; and an entry's single prints in the free format's forms.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "console/fuzz/fuzz_support.h"
#include "multiturn/arith.h"
#include "multiturn/format_free.h"
#include "multiturn/fuzz/free_form_check.h"
#include "multiturn/scan_number.h"

namespace {

using fuzzing::Check;
using multiturn::Fault;
using multiturn::Suffix;

void CheckScan(std::string_view line, size_t start) {
  const multiturn::ScannedNumber s = multiturn::ScanNumber(line, start);
  Check(s.end >= start && s.end <= s.next && s.next <= line.size(), "positions out of order or range");
  for (size_t i = s.end; i < s.next; ++i) Check(line[i] == ' ', "skipped something other than blanks");
  Check(s.next == line.size() || line[s.next] != ' ', "blanks left after the number");
  Check(std::isfinite(s.value), "a value that is not finite");
  Check(!(s.value == 0 && std::signbit(s.value)), "a negative zero");
  if (s.fault) {
    Check(*s.fault == Fault::kOverflow || *s.fault == Fault::kTypeMismatch, "a fault the syntax cannot meet");
    Check(s.value == 0, "a value beside a fault");
    if (*s.fault == Fault::kTypeMismatch)
      Check(s.suffix == Suffix::kInteger || s.suffix == Suffix::kLong, "a type mismatch without % or &");
    return;
  }
  if (s.whole) Check(s.value == std::trunc(s.value), "a whole number with a fraction");
  if (s.suffix == Suffix::kInteger) Check(s.whole && s.value >= -32768 && s.value <= 32767, "% out of range");
  if (s.suffix == Suffix::kLong) Check(s.whole && s.value >= -2147483648.0 && s.value <= 2147483647.0, "& out of range");
  if (s.suffix != Suffix::kNone) Check(s.end > start && line[s.end - 1] == static_cast<char>(s.suffix), "the suffix is not the last character of the number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the start position of one more scan.
  if (size == 0) return 0;
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckScan(line, 0);
  CheckScan(line, data[0] % (line.size() + 1));

  const multiturn::ScannedNumber scanned = multiturn::ScanNumber(line, 0);

  const multiturn::NumberEntry number = multiturn::ConvertNumberEntry(line);
  if (number.ok) {
    Check(!number.fault, "a good line with a fault");
    Check(!scanned.fault && scanned.next == line.size(), "a good line the scan does not fill");
    Check(number.value == static_cast<float>(scanned.value), "not the scanned double rounded to single");
    Check(std::isfinite(number.value), "an entry beyond the single range");
    // A negative double below the smallest single rounds to a negative
    // zero, as the hardware stores it; nothing else may.
    if (number.value == 0 && std::signbit(number.value)) Check(scanned.value < 0, "a negative zero from no negative value");
    fuzzing::CheckFreeForm(number.value, multiturn::FormatFree(number.value));
  } else {
    if (number.fault) {
      Check(*number.fault == Fault::kOverflow || *number.fault == Fault::kTypeMismatch, "an entry fault the rules do not have");
      Check(scanned.fault == number.fault || (!scanned.fault && *number.fault == Fault::kOverflow), "a fault the scan did not meet");
    } else {
      Check(!scanned.fault && scanned.next != line.size(), "a bad line without a reason");
    }
  }

  const multiturn::TextEntry text = multiturn::ConvertTextEntry(line);
  if (text.ok) {
    Check(line.find(text.text) != std::string_view::npos, "a text that is not in the line");
  } else {
    Check(line.find(',') != std::string_view::npos || line.find('"') != std::string_view::npos,
          "a bad text line without a comma or quote");
  }

  try {
    const double value = multiturn::TextToNumber(line);
    Check(!scanned.fault && value == scanned.value, "text to number is not the scanned number");
  } catch (const multiturn::ArithmeticFault& fault) {
    Check(scanned.fault == fault.fault && fault.site == multiturn::site::kTextToNumber, "text to number's fault is not the scan's");
  }
  return 0;
}
