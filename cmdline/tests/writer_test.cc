// SPDX-License-Identifier: GPL-3.0-or-later
// The writers on a few fixed rows: CSV read back with an RFC 4180 reader,
// JSON parsed, the table compared with its text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmdline/tests/csv_reader.h"
#include "cmdline/writer.h"
#include "cmdline/tests/run_capture.h"

namespace cmdline {
namespace {

const InputOption kInputs[] = {
    {{"metal", "Metal", "metal", "", 6}, {"metal", 'm', {}, {}, {}, {}, {}, Unit::kNone}, "", true},
    {{"frequency_mhz", "Frequency", "freq", "MHz", 6}, {"frequency", 'f', {}, {}, {}, {}, {}, Unit::kMegahertz}, ""},
};
const Column kResults[] = {
    {"inductance_uh", "Inductance", "L", "uH", 6, true},
    {"q", "Q", "Q", "", 5, false},
};

Row MakeRow(std::string freq, Outcome outcome, std::string message, bool results) {
  Row row;
  row.Reset(2, 2);
  row.inputs[0] = {true, "copper", "copper"};
  row.inputs[1] = {true, freq, freq};
  row.outcome = outcome;
  row.message = std::move(message);
  if (results) {
    row.results[0] = {true, "2.51", "2.51"};
    row.results[1] = {true, "1234", "1234"};
  }
  return row;
}

// The rows every format is tried on: results, a verdict, and a fault whose
// message needs quoting in CSV and escaping in JSON.
const Row kRows[] = {
    MakeRow("7", Outcome::kResults, "", true),
    MakeRow("7.1", Outcome::kTooBig, "loop too big", false),
    MakeRow("-0.5", Outcome::kFault, "a \"fault\", then\nmore", false),
};

std::string Write(Format format, std::span<const Row> rows, std::vector<std::size_t> varying = {1}) {
  const Layout layout{"prog", "9.9", kInputs, kResults, varying, {0}, rows.size(), 1};
  return testing::WriteRows([&](Output& out) { return MakeWriter(format, out); }, layout, rows);
}

TEST(WriterTest, CsvHasAHeaderOfKeysAndReadsBackFieldForField) {
  const auto records = testing::ReadCsv(Write(Format::kCsv, kRows));
  const std::vector<std::vector<std::string>> expected = {
      {"metal", "frequency_mhz", "outcome", "message", "inductance_uh", "q"},
      {"copper", "7", "results", "", "2.51", "1234"},
      {"copper", "7.1", "too_big", "loop too big", "", ""},
      {"copper", "-0.5", "fault", "a \"fault\", then\nmore", "", ""},
  };
  EXPECT_EQ(records, expected);
}

TEST(WriterTest, JsonIsOneDocumentWithNumbersAsNumbers) {
  const nlohmann::json doc = nlohmann::json::parse(Write(Format::kJson, kRows));
  EXPECT_EQ(doc["program"], "prog");
  EXPECT_EQ(doc["version"], "9.9");
  ASSERT_EQ(doc["rows"].size(), 3u);
  const nlohmann::json& first = doc["rows"][0];
  EXPECT_EQ(first["inputs"]["metal"], "copper");
  EXPECT_TRUE(first["inputs"]["frequency_mhz"].is_number());
  EXPECT_EQ(first["inputs"]["frequency_mhz"], 7);
  EXPECT_EQ(first["outcome"], "results");
  EXPECT_EQ(first["message"], "");
  EXPECT_EQ(first["results"]["inductance_uh"]["value"], 2.51);
  EXPECT_EQ(first["results"]["inductance_uh"]["shown"], "2.51");
  EXPECT_EQ(first["results"]["q"]["value"], 1234);
  EXPECT_EQ(doc["rows"][1]["outcome"], "too_big");
  // Every result key on every row: null where the row has no value.
  EXPECT_EQ(doc["rows"][1]["results"].size(), std::size(kResults));
  for (const auto& [key, value] : doc["rows"][1]["results"].items()) EXPECT_TRUE(value.is_null()) << key;
  EXPECT_EQ(doc["rows"][2]["message"], "a \"fault\", then\nmore");
  EXPECT_EQ(doc["rows"][2]["inputs"]["frequency_mhz"], -0.5);
  // No rows is still one document.
  EXPECT_TRUE(nlohmann::json::parse(Write(Format::kJson, {}))["rows"].empty());
}

TEST(WriterTest, TableShowsOneLoopAsLinesAndASweepAsColumns) {
  EXPECT_EQ(Write(Format::kTable, std::span(kRows, 1), {}),
            "Metal            copper\n"
            "Frequency (MHz)  7\n"
            "\n"
            "Inductance (uH)  2.51\n"
            "Q                1234\n");
  EXPECT_EQ(Write(Format::kTable, std::span(kRows + 1, 1), {}),
            "Metal            copper\n"
            "Frequency (MHz)  7.1\n"
            "\n"
            "loop too big\n");
  // The fixed input once above; the varying one first; a verdict across the row.
  EXPECT_EQ(Write(Format::kTable, std::span(kRows, 2)),
            "metal copper\n"
            "\n"
            "  freq      L\n"
            "   MHz     uH\n"
            "     7   2.51\n"
            "   7.1  loop too big\n");
}

// A sweep's fixed inputs wrap between their items at the line width (the
// terminal's or COLUMNS; 80 when neither is known), none cut, each line
// but the last ending at its comma.
TEST(WriterTest, TheFixedInputsLineWrapsBetweenItems) {
  const InputOption inputs[] = {
      {{"shape", "Shape", "shape", "", 6}, {"shape", 0, {}, {}, {}, {}, {}, Unit::kNone}, "", true},
      {{"size_m", "Size", "size", "m", 6}, {"size", 0, {}, {}, {}, {}, {}, Unit::kMetre}, ""},
      {{"metal", "Metal", "metal", "", 6}, {"metal", 'm', {}, {}, {}, {}, {}, Unit::kNone}, "", true},
      {{"ground", "Ground", "ground", "", 6}, {"ground", 0, {}, {}, {}, {}, {}, Unit::kNone}, "", true},
      {{"frequency_mhz", "Frequency", "freq", "MHz", 6}, {"frequency", 'f', {}, {}, {}, {}, {}, Unit::kMegahertz}, ""},
  };
  std::vector<Row> rows(2);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    rows[r].Reset(5, 2);
    rows[r].inputs[0] = {true, "octagon", "octagon"};
    rows[r].inputs[1] = {true, "3.25", "3.25"};
    rows[r].inputs[2] = {true, "aluminium", "aluminium"};
    rows[r].inputs[3] = {true, "very-dry", "very-dry"};
    rows[r].inputs[4] = {true, r ? "7.1" : "7", r ? "7.1" : "7"};
    rows[r].results[0] = {true, "2.51", "2.51"};
    rows[r].results[1] = {true, "1234", "1234"};
  }
  auto fixed_line = [&](std::size_t width) {
    Layout layout{"prog", "9.9", inputs, kResults, {4}, {0}, rows.size(), 4};
    layout.line_width = width;
    const std::string text = testing::WriteRows([&](Output& out) { return MakeWriter(Format::kTable, out); }, layout,
                                                rows);
    return text.substr(0, text.find("\n\n") + 1);
  };
  EXPECT_EQ(fixed_line(0), "shape octagon, size 3.25 m, metal aluminium, ground very-dry\n");
  EXPECT_EQ(fixed_line(40), "shape octagon, size 3.25 m,\nmetal aluminium, ground very-dry\n");
  // An item wider than the line stands alone on its line, whole.
  EXPECT_EQ(fixed_line(12), "shape octagon,\nsize 3.25 m,\nmetal aluminium,\nground very-dry\n");
}

}  // namespace
}  // namespace cmdline
