/*
 * Checks `parse` from both sides: the exact message for malformed text, and the value for valid
 * text, which is compared by encoding it again. `parse` reports a fault without its place;
 * `with_position` adds line and column afterwards and needs the same text that was parsed. The
 * nesting limit is tested just above and exactly at its bound.
 */
#include "platform/json/parse.hpp"

#include <string>

#include <gtest/gtest.h>

#include "platform/json/writer.hpp"

namespace vl::json {
namespace {

// `input` is a std::string so that a case can contain a NUL byte, given with an explicit length.
struct ErrorCase {
  std::string input;
  std::string error;
};

// Text that stops too early gets one common message, while a wrong character is named together
// with what was expected there. A non-ASCII byte is named by its own value, not as part of a
// character: 0xEF appears as ï. The long run of '{' fails at its second brace, where a key is due,
// so it never gets near the depth limit that the '[' runs hit.
TEST(Parse, ErrorTextsNameTheOffendingCharacter) {
  const ErrorCase cases[] = {
      {"", "unexpected end of JSON input"},
      {" \n\t ", "unexpected end of JSON input"},
      {"[1,2", "unexpected end of JSON input"},
      {R"({"a")", "unexpected end of JSON input"},
      {R"({"a":)", "unexpected end of JSON input"},
      {R"("abc)", "unexpected end of JSON input"},
      {"-", "unexpected end of JSON input"},
      {"1.", "unexpected end of JSON input"},
      {"tru", "unexpected end of JSON input"},
      {"x", "invalid character 'x' looking for beginning of value"},
      {"[1,]", "invalid character ']' looking for beginning of value"},
      {R"({"a":1,})", "invalid character '}' looking for beginning of object key string"},
      {"{a:1}", "invalid character 'a' looking for beginning of object key string"},
      {R"({"a" 1})", "invalid character '1' after object key"},
      {R"({"a":1 "b":2})", "invalid character '\"' after object key:value pair"},
      {"[1 2]", "invalid character '2' after array element"},
      {"1 2", "invalid character '2' after top-level value"},
      {"01", "invalid character '1' after top-level value"},
      {"{}}", "invalid character '}' after top-level value"},
      {"-x", "invalid character 'x' in numeric literal"},
      {"1.x", "invalid character 'x' after decimal point in numeric literal"},
      {"1ex", "invalid character 'x' in exponent of numeric literal"},
      {"1e+", "unexpected end of JSON input"},
      {"+1", "invalid character '+' looking for beginning of value"},
      {".5", "invalid character '.' looking for beginning of value"},
      {"trux", "invalid character 'x' in literal true (expecting 'e')"},
      {"nul1", "invalid character '1' in literal null (expecting 'l')"},
      {"False", "invalid character 'F' looking for beginning of value"},
      {"\"a\nb\"", "invalid character '\\n' in string literal"},
      {std::string("\"a\0\"", 4), "invalid character '\\x00' in string literal"},
      {R"("\x")", "invalid character 'x' in string escape code"},
      {R"("\u12g4")", "invalid character 'g' in \\u hexadecimal character escape"},
      {"\xef\xbb\xbf{}", "invalid character '\xc3\xaf' looking for beginning of value"},
      {"\x85", "invalid character '\\u0085' looking for beginning of value"},
      {"\x01", "invalid character '\\x01' looking for beginning of value"},
      {"'a'", "invalid character '\\'' looking for beginning of value"},
      {"[" + std::string(10000, '[') + "]", "exceeded max depth"},
      {std::string(100000, '['), "exceeded max depth"},
      {std::string(100000, '{'), "invalid character '{' looking for beginning of object key string"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.input);
    // Cutting the input to 40 bytes keeps failure output readable for the cases of 100000
    // characters.
    ASSERT_FALSE(v) << c.input.substr(0, 40);
    EXPECT_EQ(v.error().message(), c.error) << c.input.substr(0, 40);
  }
}

// A fault in a file a person edits is shown with its line and column
// (from 1; the column in characters); a text that ends too early has none.
TEST(Parse, WithPositionNamesTheLineAndColumnOfTheFault) {
  // A multi-byte character or a tab counts as one column. In the case with two Japanese
  // characters, the bracket, quote, two characters, quote, comma and space fill columns 1 to 7,
  // which puts x at 8.
  const ErrorCase cases[] = {
      {R"({"a":1 "b":2})", "invalid character '\"' after object key:value pair at line 1, column 8"},
      {"{\n  \"name\": \"weekly\",\n  \"tags\": [\"a\" \"b\"]\n}",
       "invalid character '\"' after array element at line 3, column 16"},
      {"[\n1,\n]", "invalid character ']' looking for beginning of value at line 3, column 1"},
      {"{\r\n\t\"\xc3\xa9\": tru\r\n}", "invalid character '\\r' in literal true (expecting 'e') at line 2, column 10"},
      {"[\"\xe6\x97\xa5\xe6\x9c\xac\", x]", "invalid character 'x' looking for beginning of value at line 1, column 8"},
      {"{\"\xc3\xa9\":\"a\tb\"}", "invalid character '\\t' in string literal at line 1, column 8"},
      {R"(["a\qb"])", "invalid character 'q' in string escape code at line 1, column 5"},
      {std::string(10001, '['), "exceeded max depth at line 1, column 10001"},
      {"{}\n\n  x", "invalid character 'x' after top-level value at line 3, column 3"},
      {"[1,\n2", "unexpected end of JSON input"},
      {"", "unexpected end of JSON input"},
  };
  for (const auto& c : cases) {
    auto v = parse(c.input);
    ASSERT_FALSE(v) << c.input.substr(0, 40);
    EXPECT_EQ(with_position(v.error(), c.input).message(), c.error) << c.input.substr(0, 40);
  }
  // Other errors come back as they are.
  EXPECT_EQ(with_position(make_error("boom"), "[1,\n]").message(), "boom");
}

TEST(Parse, KeepsNumberTextsAndDecodesStrings) {
  const std::pair<std::string, std::string> cases[] = {
      {"[12345678901234567890123, 1.50e+3, -0, 0.1, 1E-2]", "[12345678901234567890123,1.50e+3,-0,0.1,1E-2]"},
      {R"({"b":1,"a":2,"b":3})", R"({"a":2,"b":3})"},
      {R"("\u00e9\ud83d\ude00|\ud800x|\udc00|\ud800\u0041|\/\b\f\n\r\t\"\\")",
       "\"\xc3\xa9\xf0\x9f\x98\x80|\xef\xbf\xbdx|\xef\xbf\xbd|\xef\xbf\xbd"
       "A|/\\b\\f\\n\\r\\t\\\"\\\\\""},
      {" \t\r\n{ \"k\" : [ true , false , null ] } \n", R"({"k":[true,false,null]})"},
      {"\"h\xc3\xa9llo \xf0\x9f\x98\x80\"", "\"h\xc3\xa9llo \xf0\x9f\x98\x80\""},
      {"[[],{},\"\"]", "[[],{},\"\"]"},
  };
  for (const auto& [in, out] : cases) {
    auto v = parse(in);
    ASSERT_TRUE(v) << in << ": " << v.error().message();
    EXPECT_EQ(encode(*v), out) << in;
  }
}

TEST(Parse, AcceptsNestingUpToTheLimit) {
  const size_t depth = kMaxNestingDepth;
  // The object supplies the last level: depth - 1 arrays plus one object make exactly
  // `kMaxNestingDepth`.
  std::string text = std::string(depth - 1, '[');
  text.append(R"({"a":1})").append(depth - 1, ']');
  auto v = parse(text);
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(encode(*v), text);
  // Copies, comparisons and destruction of such a value must not exhaust the stack either.
  Value copy = *v;
  EXPECT_TRUE(copy == *v);
  // Appending to the outermost array of the copy must leave `*v` as it was; if the two shared
  // storage, they would still compare equal.
  copy.as_array().push_back(Value::null());
  EXPECT_FALSE(copy == *v);
}

}  // namespace
}  // namespace vl::json
