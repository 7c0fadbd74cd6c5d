// SPDX-License-Identifier: GPL-3.0-or-later
// The option table and the usage errors every program shares, on a small
// program of the tests' own: one that declares a frequency and a power
// input and a capacitance, and nothing else a band line needs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cmdline/help.h"
#include "cmdline/man.h"
#include "cmdline/options.h"
#include "cmdline/run.h"
#include "cmdline/tests/run_capture.h"

namespace cmdline {
namespace {

using testing::Capture;
using testing::Captured;

constexpr InputOption kFakeInputs[] = {
    {{"frequency_mhz", "Frequency", "freq", "MHz", 8},
     {"frequency", 'f', "VALUE", "operating frequency, MHz", {}, {}, {}, Unit::kMegahertz},
     ""},
    {{"height_m", "Height", "height", "m", 6}, {"height", 'H', "VALUE", "height above ground, m", {}, {}, {}, Unit::kMetre}, "1"},
    {{"power_w", "Power", "power", "W", 6}, {"power", 'p', "VALUE", "power, W", {}, {}, {}, Unit::kWatt}, "100"},
};
constexpr Column kFakeResults[] = {{"capacitance_pf", "Tuning capacitor", "C", "pF", 8, true}};
constexpr std::size_t kFakeOrder[] = {1, 2, 0};

// Its capacitance is 1000 / f pF, written as given.
class FakeProgram : public Program {
 public:
  std::string_view Name() const override { return "fake"; }
  std::string_view Summary() const override { return "A program of the tests.\n"; }
  std::string_view Examples() const override { return "  fake -f 7\n"; }
  std::span<const InputOption> Inputs() const override { return kFakeInputs; }
  std::span<const Column> Results() const override { return kFakeResults; }
  std::span<const std::size_t> Order() const override { return kFakeOrder; }
  StandardColumns Standard() const override {
    StandardColumns s;
    s.frequency_input = 0;
    s.power_input = 2;
    s.capacitance = 0;
    return s;
  }
  std::optional<std::string> Check(std::size_t, std::string& text) const override {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return "not a number";
    return std::nullopt;
  }
  void Evaluate(std::span<const std::string* const> texts, Row& row) override {
    row.Reset(3, 1);
    for (std::size_t i = 0; i < 3; ++i) row.inputs[i] = {true, *texts[i], *texts[i], std::stod(*texts[i])};
    const double c = 1000 / std::stod(*texts[0]);
    row.results[0] = {true, std::to_string(c), std::to_string(c), c};
  }
};

TEST(SharedUsageErrorsTest, OneLineEachExitTwoNothingWritten) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      // Each option that takes a value, left without it, before another.
      {{"-f", "7", "--format", "--columns", "all"}, "--format needs a value before '--columns'"},
      {{"--bands", "--region", "1"}, "--bands needs a value before '--region'"},
      {{"--region", "--bands", "40m"}, "--region needs a value before '--bands'"},
      {{"-f", "7", "--plot", "--size", "80x24"}, "--plot needs a value before '--size'"},
      {{"-f", "7", "--columns"}, "--columns needs a value"},
      {{"-f", "-H", "2"}, "--frequency needs a value before '-H'"},
      {{"-f", "7", "--summary=1"}, "--summary takes no value"},
      // A value's option given twice, in either spelling.
      {{"-f", "7", "--frequency", "8"}, "--frequency: given more than once"},
      // Names the likely option, only when one is likely.
      {{"--freq", "7"}, "unknown option --freq; did you mean --frequency?"},
      {{"-f", "7", "--hieght", "2"}, "unknown option --hieght; did you mean --height?"},
      {{"-f", "7", "--formats", "csv"}, "unknown option --formats; did you mean --format?"},
      {{"-f", "7", "--bogus"}, "unknown option --bogus"},
      {{"-f", "7", "-x"}, "unknown option -x"},
      // A flag whose letter in the other case is an input.
      {{"-f", "7", "-h", "2"}, "-h is help; the height is -H"},
      // Stray words, in the order typed.
      {{"7.1", "22", "1"}, "'7.1 22 1' without an option: each value needs its option's name before it, as in -f 7.1"},
      {{"-f", "7", "copper", "x"}, "'copper x' without an option: each value needs its option's name before it"},
      {{"-f", "7", "--", "x"}, "'--': there are no arguments besides the options"},
      // The rules of the table.
      {{"-f", "7", "--summary"}, "--summary goes with --bands"},
      {{"-f", "7", "--size", "80x24"}, "--size goes with --plot"},
      {{"-f", "7", "--region", "1"}, "--region goes with --bands or --plot"},
      {{"-f", "7", "--bands", "40m"}, "--bands and --frequency: give one of them"},
      {{"-f", "7", "--columns", "q"}, "--columns 'q': not a result key; give all or capacitance_pf, peak_voltage_v, rms_current_a"},
      {{"-H", "2"}, "--frequency is missing"},
      // The threads: a whole number, 1 to 1024, one of it.
      {{"-f", "7", "--jobs", "0"}, "--jobs '0': give a whole number, 1 to 1024"},
      {{"-f", "7", "--jobs", "1025"}, "--jobs '1025': give a whole number, 1 to 1024"},
      {{"-f", "7", "--jobs", "2.5"}, "--jobs '2.5': give a whole number, 1 to 1024"},
      {{"-f", "7", "--jobs", "-3"}, "--jobs '-3': give a whole number, 1 to 1024"},
      {{"-f", "7", "--jobs", "4x"}, "--jobs '4x': give a whole number, 1 to 1024"},
      {{"-f", "7", "--jobs", "2,4"}, "--jobs '2,4': takes one value, not a list or a range"},
      // What was typed is quoted with its control characters written out,
      // so that a message cannot set the terminal's title or colours.
      {{"-f", "7", "\x1b]2;X\a\x1b[31m"}, "'\\e]2;X\\x07\\e[31m' without an option: each value needs its option's name before it"},
      {{"--fr\xc2\x9bq", "7"}, "unknown option --fr\\u009Bq"},
      // A program without the features has none of their options.
      {{"-f", "7", "--capacitor", "10:150"}, "unknown option --capacitor"},
      {{"-f", "7", "--capacitor-q", "100"}, "unknown option --capacitor-q"},
  };
  FakeProgram program;
  for (const Case& c : cases) {
    const Captured got = Capture(program, c.args);
    EXPECT_EQ(got.code, kExitUsage) << c.message;
    EXPECT_EQ(got.out, "") << c.message;
    EXPECT_EQ(got.err, "fake: " + c.message + " (see fake --help)\n");
  }
}

// A band line needs results the program does not declare: said before any
// row, not read past the row's end.
TEST(SharedUsageErrorsTest, BandLinesNeedTheStandardResults) {
  FakeProgram program;
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--bands", "40m", "--summary"},
                                               std::vector<std::string>{"--bands", "40m", "--format", "json"}}) {
    const Captured got = Capture(program, args);
    EXPECT_EQ(got.code, kExitUsage);
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.err, "fake: --bands: fake has no capacitor voltage, which a band line needs (see fake --help)\n");
  }
  // Rows alone need none of them.
  const Captured rows = Capture(program, {"-f", "8", "--format", "csv"});
  EXPECT_EQ(rows.code, kExitOk) << rows.err;
  // The ratings' keys on every row, without values where the program has
  // no voltage and current.
  EXPECT_NE(rows.out.find(",capacitance_pf,peak_voltage_v,rms_current_a\r\n8,1,100,results,,125.000000,,\r\n"),
            std::string::npos)
      << rows.out;
}

TEST(HelpTest, ShortHelpIsOneScreenAndLongHelpHasEveryOption) {
  FakeProgram program;
  const Captured brief = Capture(program, {"-h"});
  EXPECT_EQ(brief.code, kExitOk);
  std::vector<std::string> lines;
  for (std::size_t pos = 0, next; (next = brief.out.find('\n', pos)) != std::string::npos; pos = next + 1) {
    lines.push_back(brief.out.substr(pos, next - pos));
  }
  EXPECT_LE(lines.size(), 24u) << brief.out;
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  // The inputs with their default units, and where the rest is.
  EXPECT_NE(brief.out.find("  -f, --frequency MHz     operating frequency, MHz\n"), std::string::npos) << brief.out;
  EXPECT_NE(brief.out.find("  -H, --height m          height above ground, m (default 1)\n"), std::string::npos)
      << brief.out;
  EXPECT_EQ(lines.back(), "See fake --help for every option and man fake for the details.");

  const Captured full = Capture(program, {"--help"});
  EXPECT_EQ(full.code, kExitOk);
  EXPECT_GT(full.out.size(), brief.out.size());
  for (const TableEntry& t : OptionTable(program)) {
    EXPECT_NE(full.out.find("  " + std::string(t.entry->short_name ? "-" + std::string(1, t.entry->short_name) + ", " : "") +
                            LongName(*t.entry)),
              std::string::npos)
        << LongName(*t.entry);
  }
  // Help answers whatever else was asked, -h among other options too.
  EXPECT_EQ(Capture(program, {"--summary", "--help"}).out, full.out);
  EXPECT_EQ(Capture(program, {"-f", "7", "-h"}).out, brief.out);
}

// The manual page's entries: every option of the table, its tag formed from
// its names, the program's pieces in the shared text; a page that lacks a
// text or a piece is not written.
TEST(ManPageTest, EntriesComeFromTheTable) {
  FakeProgram program;
  EXPECT_EQ(ManPageOptions(program).error, "--frequency has no text for the manual page");

  static constexpr InputOption kInputs[] = {
      {{"frequency_mhz", "Frequency", "freq", "MHz", 8},
       {"frequency", 'f', "VALUE", "frequency, MHz", {}, R"(\fIMHz\fR)", "Frequency in MHz."},
       ""},
  };
  class Documented : public FakeProgram {
   public:
    explicit Documented(std::span<const std::string_view> pieces) : pieces_(pieces) {}
    std::span<const InputOption> Inputs() const override { return kInputs; }
    std::span<const std::string_view> ManNotes(std::string_view long_name) const override {
      static constexpr std::string_view kCapacitor[] = {"END", "ALLOWANCE"};
      static constexpr std::string_view kCurrent[] = {"BESIDE"};
      if (long_name == "capacitor") return kCapacitor;
      if (long_name == "capacitor-current") return kCurrent;
      return long_name == "stray" ? pieces_ : std::span<const std::string_view>();
    }
    bool Takes(Feature feature) const override { return feature != Feature::kLosses; }
    std::span<const std::string_view> pieces_;
  };
  constexpr std::string_view kOne[] = {"PIECE"};
  const ManOptions page = FillManPage(Documented(kOne), ".TH X\n.SH OPTIONS\n@OPTIONS@\n.SH END\n");
  ASSERT_EQ(page.error, "");
  EXPECT_TRUE(page.roff.starts_with(".TH X\n.SH OPTIONS\n.TP\n.BR \\-f \", \" \\-\\-frequency =\\fIMHz\\fR\n"
                                    "Frequency in MHz.\n.TP\n"))
      << page.roff;
  EXPECT_TRUE(page.roff.ends_with("\n.SH END\n")) << page.roff;
  EXPECT_NE(page.roff.find(".TP\n.BR \\-\\-stray =\\fIpF\\fR\nCapacitance across the gap besides the capacitor's own, PIECE;\n"),
            std::string::npos);
  EXPECT_NE(page.roff.find(".TP\n.B \\-\\-summary\n"), std::string::npos);
  EXPECT_NE(page.roff.find(".TP\n.BR \\-h \", \" \\-\\-help\n"), std::string::npos);
  EXPECT_EQ(page.roff.find('@'), std::string::npos);
  // Every option of the table has its entry.
  std::size_t entries = 0;
  for (std::size_t at = 0; (at = page.roff.find(".TP\n", at)) != std::string::npos; ++at) ++entries;
  EXPECT_EQ(entries, OptionTable(Documented(kOne)).size());

  EXPECT_EQ(ManPageOptions(Documented({})).error, "--stray: fake gives no piece for its manual page's text");
  constexpr std::string_view kTwo[] = {"A", "B"};
  EXPECT_EQ(ManPageOptions(Documented(kTwo)).error, "--stray: fake gives more pieces than its text takes");
  EXPECT_EQ(FillManPage(Documented(kOne), ".SH OPTIONS\n").error, "the page has no line @OPTIONS@");
}

}  // namespace
}  // namespace cmdline
