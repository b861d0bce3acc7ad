#pragma once
// Shared by the record tests: decode answer text into a record, print it,
// and take its GraphQL selection text.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "gqlapi/query.hpp"
#include "platform/base/error.hpp"
#include "platform/json/codec.hpp"

namespace vl::sdk::testing {

// Decodes `json` into `out`; invalid JSON is reported as an error too.
template <class T>
vl::Status decode_json(std::string_view json, T& out) {
  return vl::json::decode(json, out);
}

// A fresh record of type T filled from `json`, which must decode.
template <class T>
T decoded(std::string_view json) {
  T value{};
  const vl::Status st = decode_json(json, value);
  EXPECT_TRUE(st.has_value()) << (st ? "" : st.error().message()) << "\ninput: " << json;
  return value;
}

// The compact JSON text of a value.
template <class T>
std::string compact(const T& value) {
  return vl::json::encode(value);
}

// An answer and how the record decoded from it prints (compact).
struct PrintCase {
  std::string answer;
  std::string printed;
};

// Decodes each answer into a fresh T and checks its compact print.
template <class T>
void expect_prints(std::initializer_list<PrintCase> cases) {
  for (const auto& c : cases) EXPECT_EQ(compact(decoded<T>(c.answer)), c.printed) << "answer: " << c.answer;
}

// The selection text of record T as it appears after a member's name:
// "{a b c}".
template <class T>
std::string selection_of() {
  std::string text = vl::gqlapi::sub_selection(vl::json::type_of<T>());
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

// How often `needle` occurs in `text`.
inline size_t count_of(std::string_view text, std::string_view needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace vl::sdk::testing
