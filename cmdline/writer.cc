// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmdline/writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "cmdline/summary_output.h"

namespace cmdline {

void Output::Flush() {
  if (buffer_.empty()) return;
  const std::size_t written = std::fwrite(buffer_.data(), 1, buffer_.size(), stream_);
  const bool ok = written == buffer_.size() && std::fflush(stream_) == 0;
  buffer_.clear();
  if (!ok) throw OutputFailed{errno};
}

// ---------------------------------------------------------------- text

void AppendCsvField(Output& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.Append(text);
    return;
  }
  out.Append('"');
  for (char c : text) {
    if (c == '"') out.Append('"');
    out.Append(c);
  }
  out.Append('"');
}

void AppendJsonString(Output& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Append('"');
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.Append('\\');
      out.Append(ch);
    } else if (c < 0x20) {
      out.Append("\\u00");
      out.Append(kHex[c >> 4]);
      out.Append(kHex[c & 15]);
    } else {
      out.Append(ch);
    }
  }
  out.Append('"');
}

namespace {

void Pad(Output& out, std::size_t length, std::size_t width) {
  for (; length < width; ++length) out.Append(' ');
}

// ---------------------------------------------------------------- table

class TableWriter : public Writer {
 public:
  explicit TableWriter(Output& out) : out_(out) {}

  void Begin(const Layout& layout) override {
    layout_ = layout;
    one_loop_ = layout.rows == 1;
    if (one_loop_) {
      // Every label of the program's own and its unit, then at least two
      // blanks; the command line's ratings below them keep that column
      // where their labels allow.
      for (const InputOption& in : layout.inputs) label_width_ = std::max(label_width_, Label(in.column).size() + 2);
      const std::size_t own = std::min(layout.program_results, layout.results.size());
      for (const Column& c : layout.results.first(own)) label_width_ = std::max(label_width_, Label(c).size() + 2);
      return;
    }
    // The inputs that stay the same, once, above the columns.
    for (std::size_t i = 0; i < layout.inputs.size(); ++i) {
      if (std::find(layout.varying.begin(), layout.varying.end(), i) != layout.varying.end()) continue;
      fixed_.push_back(i);
    }
    for (std::size_t i : layout.varying) columns_.push_back(&layout.inputs[i].column);
    first_result_ = columns_.size();
    for (std::size_t r : layout.shown_results) columns_.push_back(&layout.results[r]);
    for (const Column* c : columns_) {
      widths_.push_back(std::max<std::size_t>({static_cast<std::size_t>(c->width), c->heading.size(),
                                               c->unit.size()}));
    }
    fixed_line_pending_ = !fixed_.empty();
    PlanBlocks();
  }

  void WriteRow(const Row& row) override {
    if (one_loop_) {
      WriteOneLoop(row);
      return;
    }
    if (fixed_line_pending_) {
      WriteFixedLine(row);
      fixed_line_pending_ = false;
    }
    if (blocks_.size() > 1) {
      // In blocks the rows wait for their block's turn, a bounded number at
      // a time, so that memory stays flat in the rows.
      pending_.push_back(row);
      if (pending_.size() == kRowsPerBlockRun) WritePending();
      return;
    }
    if (!heading_written_) {
      WriteHeadings();
      heading_written_ = true;
    }
    WriteLine(row, blocks_.front(), true);
  }

  void End() override {
    if (!pending_.empty()) WritePending();
    if (!layout_.bands) return;
    out_.Append('\n');
    WriteBandTable(*layout_.bands, out_);
  }

 private:
  // A verdict or fault in words across the row, from column `indent` on,
  // its words carried over to lines of their own, indented the same, where
  // the row would pass 80 columns (the notice names two limits and is
  // longer than the room beside the inputs).
  // A message from column `indent` on (after two blanks, in a sweep's row;
  // from the line's start with `lead` false), its words carried over to
  // lines indented `indent` (or 4 where that leaves too little room; 2 for
  // a message of its own line) where it would pass 80 columns.
  void WriteWrapped(std::string_view message, std::size_t indent, bool lead = true) {
    constexpr std::size_t kWidth = 80;
    const std::size_t margin = !lead ? 2 : indent + 20 <= kWidth ? indent : 4;
    if (lead) out_.Append("  ");  // the message stands two blanks after the inputs
    std::size_t column = indent;
    bool first_word = true;
    while (!message.empty()) {
      std::size_t blank = message.find(' ');
      // A number keeps its unit on its line ("6.000 MHz", "21.13 m").
      if (blank != std::string_view::npos && std::isdigit(static_cast<unsigned char>(message[0]))) {
        const std::size_t next = message.find(' ', blank + 1);
        const std::string_view unit = message.substr(blank + 1, next == std::string_view::npos ? next : next - blank - 1);
        if (!unit.empty() && unit.size() <= 4 &&
            std::all_of(unit.begin(), unit.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
          blank = next;
        }
      }
      const std::string_view word = message.substr(0, blank);
      message = blank == std::string_view::npos ? std::string_view() : message.substr(blank + 1);
      if (!first_word) {
        if (column + 1 + word.size() > kWidth) {
          out_.Append('\n');
          Pad(out_, 0, margin);
          column = margin;
        } else {
          out_.Append(' ');
          ++column;
        }
      }
      out_.Append(word);
      column += word.size();
      first_word = false;
    }
  }

  void WriteCell(std::string_view text, std::size_t k) {
    if (k > 0) out_.Append(' ');
    Pad(out_, text.size(), widths_[k]);
    out_.Append(text);
  }

  void WriteFixedLine(const Row& row) {
    const std::size_t width = layout_.line_width > 0 ? layout_.line_width : 80;
    std::size_t column = 0;
    bool first = true;
    for (std::size_t i : fixed_) {
      // An optional input not given has no value to show.
      if (!row.inputs[i].present) continue;
      const Column& c = layout_.inputs[i].column;
      std::string item(c.heading);
      item += ' ';
      item += row.inputs[i].shown;
      if (!c.unit.empty()) {
        item += ' ';
        item += c.unit;
      }
      // Items are not cut: one that would pass the width (with the comma
      // that may follow it) starts a line.
      if (!first && column + 2 + item.size() + 1 > width) {
        out_.Append(",\n");
        column = 0;
      } else if (!first) {
        out_.Append(", ");
        column += 2;
      }
      first = false;
      out_.Append(item);
      column += item.size();
    }
    out_.Append("\n\n");
  }

  void WriteHeadings() {
    for (std::size_t k = 0; k < columns_.size(); ++k) WriteCell(columns_[k]->heading, k);
    out_.Append('\n');
    for (std::size_t k = 0; k < columns_.size(); ++k) WriteCell(columns_[k]->unit, k);
    out_.Append('\n');
  }

  // One row's line: the varying inputs, then the result columns `shown`
  // (or, without results, the verdict when `message`).
  void WriteLine(const Row& row, std::span<const std::size_t> shown, bool message) {
    std::size_t used = 0;  // columns of the row written so far
    for (std::size_t k = 0; k < first_result_; ++k) {
      const Cell& cell = row.inputs[layout_.varying[k]];
      WriteCell(cell.shown, k);
      used += (k > 0 ? 1 : 0) + std::max<std::size_t>(cell.shown.size(), widths_[k]);
    }
    if (row.outcome == Outcome::kResults) {
      for (std::size_t k : shown) {
        const Cell& cell = row.results[layout_.shown_results[k - first_result_]];
        WriteCell(cell.present ? std::string_view(cell.shown) : std::string_view("-"), k);
      }
    } else if (message) {
      WriteWrapped(row.message, used + 2);
    }
    out_.Append('\n');
  }

  // The result columns in blocks that fit the table's width beside the
  // varying inputs; one block when there is no limit or all fit.
  void PlanBlocks() {
    blocks_.clear();
    std::size_t inputs = 0;
    for (std::size_t k = 0; k < first_result_; ++k) inputs += (k > 0 ? 1 : 0) + widths_[k];
    std::vector<std::size_t> block;
    std::size_t used = inputs;
    for (std::size_t k = first_result_; k < columns_.size(); ++k) {
      const std::size_t w = (k > 0 ? 1 : 0) + widths_[k];
      if (layout_.table_width > 0 && !block.empty() && used + w > layout_.table_width) {
        blocks_.push_back(std::move(block));
        block.clear();
        used = inputs;
      }
      block.push_back(k);
      used += w;
    }
    blocks_.push_back(std::move(block));
  }

  // The rows waiting, block by block: each block its headings, then every
  // row's inputs and that block's results.
  void WritePending() {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      if (blocks_written_ > 0) out_.Append('\n');
      ++blocks_written_;
      std::vector<std::size_t> shown;
      for (std::size_t k = 0; k < first_result_; ++k) shown.push_back(k);
      shown.insert(shown.end(), blocks_[b].begin(), blocks_[b].end());
      for (std::string_view Column::*line : {&Column::heading, &Column::unit}) {
        for (std::size_t k : shown) WriteCell(columns_[k]->*line, k);
        out_.Append('\n');
      }
      for (const Row& row : pending_) WriteLine(row, blocks_[b], b == 0);
    }
    pending_.clear();
  }

  static std::string Label(const Column& c) {
    std::string label(c.label);
    if (!c.unit.empty()) label += " (" + std::string(c.unit) + ")";
    return label;
  }

  void WriteLabelled(const Column& c, std::string_view shown) {
    const std::string label = Label(c);
    out_.Append(label);
    Pad(out_, label.size(), std::max(label_width_, label.size() + 2));
    out_.Append(shown);
    out_.Append('\n');
  }

  void WriteOneLoop(const Row& row) {
    for (std::size_t i = 0; i < layout_.inputs.size(); ++i) {
      if (row.inputs[i].present) WriteLabelled(layout_.inputs[i].column, row.inputs[i].shown);
    }
    out_.Append('\n');
    if (row.outcome != Outcome::kResults) {
      WriteWrapped(row.message, 0, false);
      out_.Append('\n');
      // The figures the notice shows with it (the electrical length, the
      // two limits); a fault has none.
      for (std::size_t r = 0; r < layout_.results.size(); ++r) {
        if (row.results[r].present) WriteLabelled(layout_.results[r], row.results[r].shown);
      }
      return;
    }
    for (std::size_t r = 0; r < layout_.results.size(); ++r) {
      if (row.results[r].present) WriteLabelled(layout_.results[r], row.results[r].shown);
    }
    // A note that goes with the figures.
    if (!row.message.empty()) {
      out_.Append("\nNote: ");
      out_.Append(row.message);
      out_.Append('\n');
    }
    if (row.budget.empty()) return;
    // The budget: each loss in ohms and its share of the power put in.
    std::size_t ohm_width = 3;
    for (const BudgetEntry& entry : row.budget) ohm_width = std::max(ohm_width, entry.ohm.shown.size());
    ohm_width += 3;
    out_.Append("\nLoss budget");
    Pad(out_, 11, label_width_);
    out_.Append("ohm");
    Pad(out_, 3, ohm_width);
    out_.Append("% of power\n");
    for (const BudgetEntry& entry : row.budget) {
      out_.Append("  ");
      out_.Append(entry.name);
      Pad(out_, 2 + entry.name.size(), label_width_);
      out_.Append(entry.ohm.shown);
      Pad(out_, entry.ohm.shown.size(), ohm_width);
      out_.Append(entry.percent.present ? std::string_view(entry.percent.shown) : std::string_view("-"));
      out_.Append('\n');
    }
    if (!row.budget_note.empty()) {
      out_.Append("  ");
      out_.Append(row.budget_note);
      out_.Append('\n');
    }
  }

  Output& out_;
  std::size_t label_width_ = 0;
  static constexpr std::size_t kRowsPerBlockRun = 50;
  std::vector<std::vector<std::size_t>> blocks_;  // result columns of each block
  std::vector<Row> pending_;                       // rows waiting for their blocks
  std::size_t blocks_written_ = 0;
  Layout layout_;
  bool one_loop_ = false;
  bool heading_written_ = false;
  bool fixed_line_pending_ = false;
  std::vector<std::size_t> fixed_;
  std::vector<const Column*> columns_;
  std::vector<std::size_t> widths_;
  std::size_t first_result_ = 0;
};

// ---------------------------------------------------------------- CSV

class CsvWriter : public Writer {
 public:
  explicit CsvWriter(Output& out) : out_(out) {}

  void Begin(const Layout& layout) override {
    bool first = true;
    auto field = [&](std::string_view key) {
      if (!first) out_.Append(',');
      first = false;
      AppendCsvField(out_, key);
    };
    for (const InputOption& in : layout.inputs) field(in.column.key);
    field("outcome");
    field("message");
    for (const Column& c : layout.results) field(c.key);
    out_.Append("\r\n");
  }

  void WriteRow(const Row& row) override {
    for (const Cell& cell : row.inputs) {
      AppendCsvField(out_, cell.value);
      out_.Append(',');
    }
    out_.Append(OutcomeName(row.outcome));
    out_.Append(',');
    AppendCsvField(out_, row.message);
    for (const Cell& cell : row.results) {
      out_.Append(',');
      if (cell.present) out_.Append(cell.value);
    }
    out_.Append("\r\n");
  }

  void End() override {}

 private:
  Output& out_;
};

// ---------------------------------------------------------------- JSON

class JsonWriter : public Writer {
 public:
  explicit JsonWriter(Output& out) : out_(out) {}

  void Begin(const Layout& layout) override {
    layout_ = layout;
    // The document stays open while the rows stream; End closes it.
    out_.Append("{\"program\": ");
    AppendJsonString(out_, layout.program);
    out_.Append(", \"version\": ");
    AppendJsonString(out_, layout.version);
    out_.Append(", \"rows\": [");
  }

  void WriteRow(const Row& row) override {
    out_.Append(first_ ? "\n" : ",\n");
    first_ = false;
    JsonObject object(out_);
    object.Key("inputs");
    JsonObject inputs(out_);
    for (std::size_t i = 0; i < row.inputs.size(); ++i) {
      const std::string_view key = layout_.inputs[i].column.key;
      if (!row.inputs[i].present) inputs.Null(key);
      else if (layout_.inputs[i].words) inputs.Word(key, row.inputs[i].value);
      else inputs.Number(key, row.inputs[i].value);
    }
    inputs.Close();
    object.Word("outcome", OutcomeName(row.outcome));
    object.Word("message", row.message);
    // Every result key on every row; null where the row has no value.
    object.Key("results");
    JsonObject results(out_);
    for (std::size_t r = 0; r < row.results.size(); ++r) {
      const Cell& cell = row.results[r];
      const std::string_view key = layout_.results[r].key;
      if (!cell.present) {
        results.Null(key);
      } else if (layout_.results[r].word) {
        results.Word(key, cell.value);
      } else if (layout_.results[r].plain) {
        results.Number(key, cell.value);
      } else {
        results.Key(key);
        JsonObject figure(out_);
        figure.Number("value", cell.value);
        figure.Word("shown", cell.shown);
        figure.Close();
      }
    }
    results.Close();
    if (layout_.budget) {
      if (row.budget.empty()) {
        object.Null("budget");
      } else {
        object.Key("budget");
        JsonObject budget(out_);
        for (const BudgetEntry& entry : row.budget) {
          budget.Key(entry.name);
          JsonObject share(out_);
          share.Number("ohm", entry.ohm.value);
          share.NumberOrNull("percent", entry.percent.present ? &entry.percent.value : nullptr);
          share.Close();
        }
        budget.Close();
      }
      if (row.budget_note.empty()) object.Null("budget_note");
      else object.Word("budget_note", row.budget_note);
    }
    object.Close();
  }

  void End() override {
    out_.Append(first_ ? "]" : "\n]");
    if (layout_.bands) WriteBandJsonMembers(*layout_.bands, out_);
    out_.Append("}\n");
  }

 private:
  Output& out_;
  Layout layout_;
  bool first_ = true;
};

}  // namespace

void JsonObject::Key(std::string_view key) {
  out_.Append(first_ ? "" : ", ");
  first_ = false;
  AppendJsonString(out_, key);
  out_.Append(": ");
}

void JsonObject::Number(std::string_view key, std::string_view plain) {
  Key(key);
  out_.Append(plain);
}

void JsonObject::Word(std::string_view key, std::string_view word) {
  Key(key);
  AppendJsonString(out_, word);
}

void JsonObject::Null(std::string_view key) {
  Key(key);
  out_.Append("null");
}

void JsonObject::NumberOrNull(std::string_view key, const std::string* plain) {
  if (plain) Number(key, *plain);
  else Null(key);
}

std::unique_ptr<Writer> MakeWriter(Format format, Output& output) {
  switch (format) {
    case Format::kCsv: return std::make_unique<CsvWriter>(output);
    case Format::kJson: return std::make_unique<JsonWriter>(output);
    case Format::kTable: break;
  }
  return std::make_unique<TableWriter>(output);
}

std::string_view OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kResults: return "results";
    case Outcome::kTooBig: return "too_big";
    case Outcome::kOverHalfWavelength: return "over_half_wavelength";
    case Outcome::kFault: return "fault";
  }
  return "fault";
}

void Row::Reset(std::size_t input_count, std::size_t result_count) {
  inputs.resize(input_count);
  results.resize(result_count);
  for (Cell& c : inputs) c.present = false;
  for (Cell& c : results) c.present = false;
  budget.clear();
  budget_note.clear();
  message.clear();
  outcome = Outcome::kResults;
  capacitor_current_share = 1;
}

}  // namespace cmdline
