// SPDX-License-Identifier: GPL-3.0-or-later
// The options of the command line as one table: the shared entries, each
// program's inputs and the loss options, all of one entry type. The parser,
// the "needs a value" check, the rules between options, -h, --help and the
// manual page's option list are all formed from it.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/decimal.h"
#include "cmdline/row.h"

namespace cmdline {

// The shared options, in the order of their table.
enum SharedOption : std::size_t {
  kBandsOption,
  kRegionOption,
  kSummaryOption,
  kFormatOption,
  kColumnsOption,
  kPlotOption,
  kSizeOption,
  kColorOption,
  kLogOption,
  kHelpOption,
  kVersionOption,
  kCapacitorOption,
  kStrayOption,
  kCapacitorRatingOption,
  kMarginOption,
  kCapacitorCurrentOption,
  kSplitStatorOption,
  kJobsOption,
  kSharedOptionCount,
};

std::span<const OptionEntry> SharedOptions();

// Where an entry of the whole table comes from.
struct TableEntry {
  enum class Group { kInput, kLoss, kShared };
  Group group;
  std::size_t index;  // within its group
  const OptionEntry* entry;
};

// Every option `program` takes: its inputs, the loss options if it takes
// them, and the shared options of the features it has.
std::vector<TableEntry> OptionTable(const Program& program);

// "--frequency".
std::string LongName(const OptionEntry& entry);

// The options as given: each one's text (a flag's is empty), nullopt when
// it was not given.
struct GivenOptions {
  std::vector<std::optional<std::string>> inputs, losses, shared;
  bool Has(SharedOption option) const { return shared[option].has_value(); }
};

// The outcome of reading the arguments: the options, or the usage error's
// text (without the program's name).
struct ReadOptions {
  GivenOptions given;
  std::string error;
};

// Whether `value` keeps `bound`; its decimal value decides (a text that is
// no plain decimal is left to the program's own conversion).
bool KeepsBound(const ValueBound& bound, std::optional<Decimal> value);
// The same for a text as typed: the refusal, or empty.
std::string BoundRefusal(const ValueBound& bound, std::string_view text);

// The most threads --jobs takes.
inline constexpr int kMaxJobs = 1024;

// The threads --jobs asks for, `by_default` when it is not given: a whole
// number, 1 to kMaxJobs. 0 with the usage error in `error` otherwise.
int ReadJobs(const GivenOptions& given, int by_default, std::string* error);

// "all or k1, k2, ...": the keys of `results`, for a message.
std::string ResultKeyList(std::span<const Column> results);

// Reads `args` against the table: each option known and given once, a
// value after each option that takes one, no words without an option, and
// every rule between options kept.
ReadOptions ParseArguments(const Program& program, std::span<const char* const> args);

}  // namespace cmdline
