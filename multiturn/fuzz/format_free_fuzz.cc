// SPDX-License-Identifier: GPL-3.0-or-later
// The free number format of any single: each four input bytes are the bit
// pattern of one (infinities and NaNs, which no stored figure can be, are
// skipped), and its text must be in the format's forms and show its value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "multiturn/format_free.h"
#include "multiturn/fuzz/free_form_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t bits;
    std::memcpy(&bits, data + i, 4);
    float value;
    std::memcpy(&value, &bits, 4);
    if (!std::isfinite(value)) continue;
    fuzzing::CheckFreeForm(value, multiturn::FormatFree(value));
  }
  return 0;
}
