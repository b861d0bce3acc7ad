/*
 * Reads and writes a single comma-separated record: read_csv_record moves one position through the
 * text and lets read_quoted advance it past quoted items, while write_csv_record doubles inner
 * quotes, which the reader turns back into one.
 */
#include "platform/cmdline/csv.hpp"

#include <fmt/format.h>

namespace vl::cmdline {
namespace {

Error csv_error(std::size_t column, std::string_view what) {
  return make_error(fmt::format("parse error on line 1, column {}: {}", column, what));
}

// Reads the quoted item starting at text[pos] (the opening quote); leaves
// `pos` after the closing quote.
Result<std::string> read_quoted(std::string_view text, std::size_t& pos) {
  std::string item;
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] != '"') {
      item += text[pos];
    } else if (pos + 1 < text.size() && text[pos + 1] == '"') {
      // Both quotes of a pair are consumed here, one by this step and one by the loop: "a""b"
      // yields a"b.
      item += '"';
      ++pos;
    } else {
      ++pos;
      // Only a separator, a line break or the end may follow the closing quote; "a"b fails at
      // column 4, counted in bytes from 1.
      if (pos < text.size() && text[pos] != ',' && text[pos] != '\n' && text[pos] != '\r') {
        return fail(csv_error(pos + 1, "extraneous or missing \" in quoted-field"));
      }
      return item;
    }
  }
  return fail(csv_error(text.size() + 1, "extraneous or missing \" in quoted-field"));
}

bool needs_quotes(const std::string& item) {
  if (item.empty()) return false;
  if (item.find_first_of(",\"\r\n") != std::string::npos) return true;
  char first = item.front();
  return first == ' ' || first == '\t' || first == '\v' || first == '\f';
}

}  // namespace

Result<std::vector<std::string>> read_csv_record(std::string_view text) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  while (true) {
    std::string item;
    if (pos < text.size() && text[pos] == '"') {
      VL_TRY_ASSIGN(item, read_quoted(text, pos));
    } else {
      for (; pos < text.size() && text[pos] != ',' && text[pos] != '\n'; ++pos) {
        if (text[pos] == '"') return fail(csv_error(pos + 1, "bare \" in non-quoted field"));
        item += text[pos];
      }
      // Drops the carriage return of a CRLF line end, which the loop took as part of the item.
      if (pos < text.size() && text[pos] == '\n' && !item.empty() && item.back() == '\r') item.pop_back();
    }
    items.push_back(std::move(item));
    // The item is stored before this test, so "a," gives a and an empty item, and empty text gives
    // one empty item.
    if (pos >= text.size() || text[pos] != ',') return items;
    ++pos;
  }
}

std::string write_csv_record(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    if (!needs_quotes(items[i])) {
      out += items[i];
      continue;
    }
    out += '"';
    for (char c : items[i]) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

}  // namespace vl::cmdline
