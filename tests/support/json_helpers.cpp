/*
 * Parses JSON with simdjson and hands back plain strings, so that tests never hold references into
 * the parser. The public helpers go through parse(), directly or by way of member(), and re-write
 * what they found with minify or copy it out. Failures travel up as Result errors, and json_equal
 * turns them into an assertion message.
 */
#include "support/json_helpers.hpp"

#include <simdjson.h>

namespace vl::testing {
namespace {

// One parser per thread: the elements it hands out live until its next parse,
// so every helper copies out what it needs before returning.
simdjson::dom::parser& parser() {
  thread_local simdjson::dom::parser instance;
  return instance;
}

Result<simdjson::dom::element> parse(std::string_view text) {
  simdjson::dom::element root;
  auto error = parser().parse(text.data(), text.size()).get(root);
  if (error) return fail(std::string("invalid JSON: ") + simdjson::error_message(error));
  return root;
}

// The returned element points into this thread's parser, so the caller must finish with it before
// anything else is parsed on the same thread.
Result<simdjson::dom::element> member(std::string_view text, std::string_view key) {
  auto root = parse(text);
  if (!root) return fail(root.error());
  simdjson::dom::object object;
  if (root->get(object)) return fail("top-level JSON value is not an object");
  simdjson::dom::element value;
  if (object.at_key(key).get(value)) return fail("no member \"" + std::string(key) + "\"");
  return value;
}

}  // namespace

Result<std::string> compact_json(std::string_view text) {
  auto root = parse(text);
  if (!root) return fail(root.error());
  return simdjson::minify(*root);
}

Result<std::string> json_member(std::string_view text, std::string_view key) {
  auto value = member(text, key);
  if (!value) return fail(value.error());
  return simdjson::minify(*value);
}

Result<std::string> json_string_member(std::string_view text, std::string_view key) {
  auto value = member(text, key);
  if (!value) return fail(value.error());
  std::string_view str;
  // The type must match exactly: a number or null is refused here, not converted to text.
  if (value->get(str)) return fail("member \"" + std::string(key) + "\" is not a string");
  // The view points into the parser's own buffer, which the next parse reuses, hence the copy.
  return std::string(str);
}

Result<std::vector<std::string>> json_keys(std::string_view text) {
  auto root = parse(text);
  if (!root) return fail(root.error());
  simdjson::dom::object object;
  if (root->get(object)) return fail("top-level JSON value is not an object");
  std::vector<std::string> keys;
  for (auto field : object) keys.emplace_back(field.key);
  return keys;
}

::testing::AssertionResult json_equal(std::string_view actual, std::string_view expected) {
  // Both results are owned strings, so parsing the second text does not disturb the first.
  auto a = compact_json(actual);
  auto e = compact_json(expected);
  if (!a) return ::testing::AssertionFailure() << "actual: " << a.error().message() << "\n" << actual;
  if (!e) {
    return ::testing::AssertionFailure() << "expected: " << e.error().message() << "\n" << expected;
  }
  // Texts such as {"a": 1} and {"a":1} both become {"a":1} and match, while {"a":1,"b":2} and
  // {"b":2,"a":1} do not.
  if (*a == *e) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "JSON differs\n  actual:   " << *a << "\n  expected: " << *e;
}

}  // namespace vl::testing
