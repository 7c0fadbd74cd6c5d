// SPDX-License-Identifier: GPL-3.0-or-later
// A small RFC 4180 reader for the tests: records of fields, quoted fields
// with doubled quotes and embedded line ends, CR LF between records.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cmdline::testing {

inline std::vector<std::vector<std::string>> ReadCsv(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  std::size_t i = 0;
  bool quoted = false, field_started = false;
  while (i < text.size()) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        i += 2;
      } else if (c == '"') {
        quoted = false;
        ++i;
      } else {
        field += c;
        ++i;
      }
    } else if (c == '"' && !field_started) {
      quoted = field_started = true;
      ++i;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
      field_started = false;
      ++i;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      record.push_back(field);
      records.push_back(record);
      record.clear();
      field.clear();
      field_started = false;
      i += 2;
    } else if (c == '"' || c == '\n' || c == '\r') {
      throw std::runtime_error("not RFC 4180 at byte " + std::to_string(i));
    } else {
      field += c;
      field_started = true;
      ++i;
    }
  }
  if (quoted || field_started || !record.empty()) throw std::runtime_error("record without CR LF");
  return records;
}

}  // namespace cmdline::testing
