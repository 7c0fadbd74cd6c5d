// SPDX-License-Identifier: GPL-3.0-or-later
#include "multiturn/scan_number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace multiturn {
namespace {

constexpr std::optional<Fault> kNoFault = std::nullopt;

struct EntryCase {
  const char* line;
  bool ok;
  float value;  // when ok
  std::optional<Fault> fault;
};

// A numeric entry line as typed: the number must fill the line, then it is
// rounded to a single.
const EntryCase kNumberEntries[] = {
    {"", true, 0, kNoFault},             // Enter alone stores 0
    {"7,1", false, 0, kNoFault},         // a second number: bad, no message
    {"7.1 MHz", false, 0, kNoFault},     // a unit: bad, no message
    {"7.1.2", false, 0, kNoFault},       // a second point ends the number
    {"7 .1", true, 7.1f, kNoFault},      // blanks inside are ignored
    {"7. 1", true, 7.1f, kNoFault},
    {"1 000", true, 1000, kNoFault},
    {"  7.1  ", true, 7.1f, kNoFault},   // blanks around the number
    {"+7.1", true, 7.1f, kNoFault},
    {"- 2.5", true, -2.5f, kNoFault},
    {".5", true, 0.5f, kNoFault},
    {"5.", true, 5, kNoFault},
    {"1E3", true, 1000, kNoFault},
    {"1e+3", true, 1000, kNoFault},
    {"1D3", true, 1000, kNoFault},
    {"2.5d-1", true, 0.25f, kNoFault},
    {"1E", true, 1, kNoFault},           // an exponent without digits is 0
    {"1E 3", true, 1000, kNoFault},
    {"-", true, 0, kNoFault},            // no digit at all
    {".", true, 0, kNoFault},
    {"E5", true, 0, kNoFault},
    {"&H10", true, 16, kNoFault},
    {"&HFFFF", true, -1, kNoFault},      // 16-bit two's complement
    {"4%", true, 4, kNoFault},
    {"4.5%", false, 0, Fault::kTypeMismatch},
    {"40000%", false, 0, Fault::kTypeMismatch},
    {"4.5% junk", false, 0, Fault::kTypeMismatch},  // the fault wins over the junk
    {"1E39", false, 0, Fault::kOverflow},           // beyond the single range
    {"1E39 x", false, 0, kNoFault},                 // junk is found before the rounding
    {"3.4028235E+38", true, FLT_MAX, kNoFault},
    // Halfway between the largest single and the next power of two is
    // 3.40282356779733661637...E+38.
    {"3.402823567797E38", true, FLT_MAX, kNoFault},    // rounds down to the largest single
    {"3.402823567798E38", false, 0, Fault::kOverflow},  // rounds up, out of range
    {"1E400", false, 0, Fault::kOverflow},          // beyond even a double
    {"1E-50", true, 0, kNoFault},                   // too small: 0, no message
    {"1E-40", true, 0x1.16c2p-133f, kNoFault},      // a denormal single
};

TEST(NumberEntryTest, LinesAsTyped) {
  for (const EntryCase& c : kNumberEntries) {
    SCOPED_TRACE(std::string("line <") + c.line + ">");
    const NumberEntry e = ConvertNumberEntry(c.line);
    EXPECT_EQ(e.ok, c.ok);
    EXPECT_EQ(e.fault, c.fault);
    if (c.ok) {
      EXPECT_EQ(e.value, c.value);
    }
  }
}

struct ScanCase {
  const char* text;
  std::size_t start;
  double value;
  bool whole;
  Suffix suffix;
  std::size_t end, next;
  std::optional<Fault> fault;
};

const ScanCase kScans[] = {
    // Positions: `end` after the number's last character, `next` after the
    // blanks behind it; the stopping character is not consumed.
    {"  12  ,3", 0, 12, true, Suffix::kNone, 4, 6, kNoFault},
    {"x 12", 1, 12, true, Suffix::kNone, 4, 4, kNoFault},
    {"1 2 3 x", 0, 123, true, Suffix::kNone, 5, 6, kNoFault},
    {"abc", 0, 0, true, Suffix::kNone, 0, 0, kNoFault},
    {"1.5.5", 0, 1.5, false, Suffix::kNone, 3, 3, kNoFault},
    {"1E3.5", 0, 1000, false, Suffix::kNone, 3, 3, kNoFault},
    {"2e-", 0, 2, false, Suffix::kNone, 3, 3, kNoFault},
    {"--5", 0, 0, true, Suffix::kNone, 1, 1, kNoFault},
    // Suffixes.
    {"4%", 0, 4, true, Suffix::kInteger, 2, 2, kNoFault},
    {"4 % ", 0, 4, true, Suffix::kInteger, 3, 4, kNoFault},
    {"-32768%", 0, -32768, true, Suffix::kInteger, 7, 7, kNoFault},
    {"32768%", 0, 0, true, Suffix::kInteger, 6, 6, Fault::kTypeMismatch},
    {"4E0%", 0, 0, false, Suffix::kInteger, 4, 4, Fault::kTypeMismatch},
    {"4.!", 0, 4, false, Suffix::kSingle, 3, 3, kNoFault},
    {"4.5#", 0, 4.5, false, Suffix::kDouble, 4, 4, kNoFault},
    {"2147483647&", 0, 2147483647, true, Suffix::kLong, 11, 11, kNoFault},
    {"-2147483648&", 0, -2147483648.0, true, Suffix::kLong, 12, 12, kNoFault},
    {"2147483648&", 0, 0, true, Suffix::kLong, 11, 11, Fault::kTypeMismatch},
    {"1!!", 0, 1, true, Suffix::kSingle, 2, 2, kNoFault},  // one suffix only
    // Other bases: no sign, no blanks inside.
    {"&H10", 0, 16, true, Suffix::kNone, 4, 4, kNoFault},
    {"&hff", 0, 255, true, Suffix::kNone, 4, 4, kNoFault},
    {"&H8000", 0, -32768, true, Suffix::kNone, 6, 6, kNoFault},
    {"&H10000", 0, 65536, true, Suffix::kNone, 7, 7, kNoFault},  // 32-bit now
    {"&HFFFFFFFF", 0, -1, true, Suffix::kNone, 10, 10, kNoFault},
    {"&H80000000", 0, -2147483648.0, true, Suffix::kNone, 10, 10, kNoFault},
    {"&H100000000", 0, 0, true, Suffix::kNone, 11, 11, Fault::kOverflow},
    {"&O17", 0, 15, true, Suffix::kNone, 4, 4, kNoFault},
    {"&17", 0, 15, true, Suffix::kNone, 3, 3, kNoFault},
    {"&18", 0, 1, true, Suffix::kNone, 2, 2, kNoFault},
    {"&H1 0", 0, 1, true, Suffix::kNone, 3, 4, kNoFault},
    {"&H", 0, 0, true, Suffix::kNone, 2, 2, kNoFault},
    {"&HFFFF%", 0, -1, true, Suffix::kInteger, 7, 7, kNoFault},
    // Range of a double.
    {"1E400", 0, 0, false, Suffix::kNone, 5, 5, Fault::kOverflow},
    {"1E-400", 0, 0, false, Suffix::kNone, 6, 6, kNoFault},
    {"0E99999999", 0, 0, false, Suffix::kNone, 10, 10, kNoFault},
    {"1E99999999", 0, 0, false, Suffix::kNone, 10, 10, Fault::kOverflow},
    {"1.7976931348623157E308", 0, DBL_MAX, false, Suffix::kNone, 22, 22, kNoFault},
};

TEST(ScanNumberTest, FormsPositionsAndSuffixes) {
  for (const ScanCase& c : kScans) {
    SCOPED_TRACE(std::string("text <") + c.text + ">");
    const ScannedNumber n = ScanNumber(c.text, c.start);
    EXPECT_EQ(n.value, c.value);
    EXPECT_EQ(n.whole, c.whole);
    EXPECT_EQ(n.suffix, c.suffix);
    EXPECT_EQ(n.end, c.end);
    EXPECT_EQ(n.next, c.next);
    EXPECT_EQ(n.fault, c.fault);
  }
}

TEST(ScanNumberTest, NeverNegativeZero) {
  for (const char* text : {"-0", "-", "-.", "-0.000", "-0E5", "-1E-400", "- 0 0"}) {
    SCOPED_TRACE(text);
    const ScannedNumber n = ScanNumber(text, 0);
    EXPECT_EQ(n.value, 0.0);
    EXPECT_FALSE(std::signbit(n.value));
  }
}

TEST(ScanNumberTest, OnlyTheFirstEighteenSignificantDigitsAreRead) {
  // Around 1 + 2^-53 = 1.000000000000000111022..., halfway between 1 and the
  // next double, the digit that tips the rounding shows how many are read.
  const double next_after_one = 0x1.0000000000001p0;
  EXPECT_EQ(ScanNumber("1.00000000000000012", 0).value, next_after_one);  // 18th digit read
  EXPECT_EQ(ScanNumber("1.000000000000000119", 0).value, 1.0);            // 19th ignored
  EXPECT_EQ(ScanNumber("1.000000000000000111023", 0).value, 1.0);
  // Leading zeros are not significant, before or after the point.
  EXPECT_EQ(ScanNumber("000.000100000000000000012", 0).value,
            ScanNumber("1.00000000000000012E-4", 0).value);
  EXPECT_EQ(ScanNumber("0001.00000000000000012", 0).value, next_after_one);
  // A digit past the 18th before the point still counts for its place.
  EXPECT_EQ(ScanNumber("1000000000000000119E-18", 0).value, 1.0);
  EXPECT_EQ(ScanNumber("1000000000000000129E-18", 0).value, next_after_one);
}

TEST(ScanNumberTest, ScalingRoundsInExtendedThenToDouble) {
  // Two roundings, not the one of a correctly rounding reader: each of these
  // ends one unit away from the double nearest the decimal.
  EXPECT_EQ(ScanNumber("83E25", 0).value, 0x1.5747ab143e354p+89);  // nearest: ...353
  EXPECT_EQ(ScanNumber("4.39485405090040393", 0).value, 0x1.194549ecd3dcep+2);  // ...dcd
  // Small powers of ten are exact, so short numbers are the nearest double.
  EXPECT_EQ(ScanNumber("7.1", 0).value, 7.1);
  EXPECT_EQ(ScanNumber("0.00603", 0).value, 0.00603);
}

TEST(ScanNumberTest, RandomLinesKeepTheInvariants) {
  // Lines of number-like characters, as a user might mistype them.
  const std::string alphabet = "0123456789 .+-eEdD&HhOo%!#,xF";
  std::mt19937 rng(20031231);
  for (int round = 0; round < 200000; ++round) {
    std::string line(rng() % 24, ' ');
    for (char& c : line) c = alphabet[rng() % alphabet.size()];
    const std::size_t start = line.empty() ? 0 : rng() % (line.size() + 1);
    const ScannedNumber n = ScanNumber(line, start);
    ASSERT_LE(start, n.end) << line;
    ASSERT_LE(n.end, n.next) << line;
    ASSERT_LE(n.next, line.size()) << line;
    ASSERT_TRUE(std::isfinite(n.value)) << line;
    ASSERT_FALSE(n.value == 0 && std::signbit(n.value)) << line;
    if (n.fault) {
      ASSERT_TRUE(*n.fault == Fault::kOverflow || *n.fault == Fault::kTypeMismatch) << line;
      ASSERT_EQ(n.value, 0) << line;
    }
    const std::string_view taken = std::string_view(line).substr(start, n.end - start);
    const bool based = taken.find('&') < taken.find_first_of("0123456789.+-eEdD");
    if (n.whole && !based) {
      ASSERT_EQ(taken.find_first_of(".eEdD"), std::string_view::npos) << line;
    }
    const NumberEntry e = ConvertNumberEntry(line);
    if (e.ok) {
      ASSERT_TRUE(std::isfinite(e.value)) << line;
      ASSERT_EQ(e.value, static_cast<float>(ScanNumber(line, 0).value)) << line;
    }
  }
}

TEST(TextEntryTest, LinesAsTyped) {
  struct Case {
    const char* line;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
      {"", true, ""},
      {"   ", true, ""},
      {"  2 ", true, "2"},              // leading and trailing blanks go
      {"copper  wire ", true, "copper  wire"},
      {"1,2", false, ""},               // only one text is asked for
      {"\"a, b \"", true, "a, b "},     // quotes keep commas and blanks
      {"  \"x\"   ", true, "x"},
      {"\"unclosed, to the end ", true, "unclosed, to the end "},
      {"\"a\"b", false, ""},            // only blanks after the closing quote
      {"\"a\",b", false, ""},
      {"\"\"", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line <") + c.line + ">");
    const TextEntry e = ConvertTextEntry(c.line);
    EXPECT_EQ(e.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(e.text, c.text);
    }
  }
}

TEST(TextToNumberTest, LeadingNumberOrZero) {
  EXPECT_EQ(TextToNumber("2abc"), 2.0);
  EXPECT_EQ(TextToNumber("abc"), 0.0);
  EXPECT_EQ(TextToNumber(""), 0.0);
  EXPECT_EQ(TextToNumber("1.5"), 1.5);
  EXPECT_EQ(TextToNumber(" 3 kg"), 3.0);
  EXPECT_EQ(TextToNumber("2,5"), 2.0);
}

TEST(TextToNumberTest, FaultsThrowSinceThereIsNoEntryToRepeat) {
  struct Case {
    const char* text;
    Fault fault;
  };
  for (const Case& c : {Case{"4.5%", Fault::kTypeMismatch}, Case{"1E400", Fault::kOverflow},
                        Case{"40000% abc", Fault::kTypeMismatch}}) {
    SCOPED_TRACE(c.text);
    try {
      TextToNumber(c.text);
      ADD_FAILURE() << "no fault";
    } catch (const ArithmeticFault& f) {
      EXPECT_EQ(f.fault, c.fault);
      EXPECT_EQ(f.site, site::kTextToNumber);
    }
  }
  // Beyond a single but within a double is no fault here: the caller's
  // store into a single is what overflows.
  EXPECT_EQ(TextToNumber("1E39"), 1e39);
}

TEST(FaultMessageTest, EntryFaults) {
  EXPECT_EQ(FaultMessage(Fault::kTypeMismatch), "Type mismatch");
  EXPECT_EQ(FaultMessage(Fault::kInputPastEndOfFile), "Input past end of file");
}

}  // namespace
}  // namespace multiturn
