// SPDX-License-Identifier: GPL-3.0-or-later
// The output formats. A writer gets the columns before the first row, each
// row as it is computed, and the end; table, CSV and JSON write each row as
// it comes, so memory does not grow with the rows.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cmdline/row.h"

namespace cmdline {

// Thrown when the output cannot take more bytes; `error` is errno.
struct OutputFailed {
  int error;
};

// A buffered sink over a stdio stream: writers append, and the buffer goes
// out in large blocks.
class Output {
 public:
  explicit Output(std::FILE* stream) : stream_(stream) { buffer_.reserve(kBlock * 2); }
  void Append(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kBlock) Flush();
  }
  void Append(char c) { buffer_.push_back(c); }
  // Writes what is buffered; throws OutputFailed.
  void Flush();

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  std::FILE* stream_;
  std::string buffer_;
};

// Text for the machine formats: a CSV field quoted where it must be, a JSON
// string with its quotes and escapes.
void AppendCsvField(Output& out, std::string_view text);
void AppendJsonString(Output& out, std::string_view text);

// A JSON object written as its members come: `{"a": 1, "b": null}`. Every
// machine document (rows, band lines, the tuning search) is written
// through it.
class JsonObject {
 public:
  explicit JsonObject(Output& out) : out_(out) { out_.Append('{'); }
  // The key of the next member; its value follows through `out`.
  void Key(std::string_view key);
  void Number(std::string_view key, std::string_view plain);  // a plain decimal as it is
  void Word(std::string_view key, std::string_view word);     // a JSON string
  void Null(std::string_view key);
  // A number, or null without one.
  void NumberOrNull(std::string_view key, const std::string* plain);
  void Close() { out_.Append('}'); }

 private:
  Output& out_;
  bool first_ = true;
};

class BandSummary;

// What every writer is told before the first row.
struct Layout {
  std::string_view program;
  std::string_view version;
  std::span<const InputOption> inputs;
  std::span<const Column> results;
  std::vector<std::size_t> varying;        // inputs with more than one value, in input order
  std::vector<std::size_t> shown_results;  // results the table shows, in column order
  std::size_t rows = 0;                    // how many rows will follow
  std::size_t frequency_input = kNone;     // among `inputs`
  std::size_t band_input = kNone;          // with a band plan: among `inputs`, the band's name
  std::size_t edge_input = kNone;          // and the edge's
  // With a band plan: complete when the rows end; the table and JSON add it
  // after them.
  const BandSummary* bands = nullptr;
  // Whether the rows carry a loss budget: JSON writes the member on every
  // row then, null on a row without results.
  bool budget = false;
  // How many of `results` are the program's own (the rest the command
  // line's ratings): all of them unless said.
  std::size_t program_results = static_cast<std::size_t>(-1);
  // A sweep's table wider than this many columns is written in blocks of
  // columns that fit, each repeating the inputs; 0: no limit.
  std::size_t table_width = 0;
  // The line of a sweep's fixed inputs above its table wraps between its
  // items at this width (the terminal's or COLUMNS); 0: at 80.
  std::size_t line_width = 0;
};

class Writer {
 public:
  virtual ~Writer() = default;
  virtual void Begin(const Layout& layout) = 0;
  virtual void WriteRow(const Row& row) = 0;
  virtual void End() = 0;
};

enum class Format { kTable, kCsv, kJson };

std::unique_ptr<Writer> MakeWriter(Format format, Output& output);

}  // namespace cmdline
