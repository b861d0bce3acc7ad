// The pull reader: what it hands on, what it refuses and with which text,
// and that a fault anywhere in the first value wins over an early stop.

#include "platform/json/reader.hpp"

#include <string>

#include <gtest/gtest.h>

#include "platform/json/codec.hpp"
#include "platform/json/parse.hpp"

namespace vl::json {
namespace {

// The first value of `text`, read as an answer's is.
Result<Value> first_value(std::string_view text, size_t depth = kMaxNestingDepth) {
  Value v;
  VL_TRY(json::decode(text, ref(v), depth));
  return v;
}

TEST(Reader, OnlyTheFirstValueCounts) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"data":{"a":1}})", R"({"data":{"a":1}})"},
      {R"({"data":1} trailing garbage)", R"({"data":1})"},
      {R"({"a":1}{"b":2})", R"({"a":1})"},
      {"[1,2]]", "[1,2]"},
      {"123abc", "123"},
      {"\"s\"\xff", "\"s\""},
  };
  for (const auto& [in, want] : cases) {
    auto v = first_value(in);
    ASSERT_TRUE(v) << in << ": " << v.error().message();
    EXPECT_EQ(*v, parse(want).value()) << in;
  }
}

// Numbers beyond 64 bits or beyond the double range read as what they are:
// their text, kept exactly.
TEST(Reader, NumbersAreHandedOnAsTheirExactText) {
  const std::string huge = "1" + std::string(400, '0');
  const std::string text = R"([123456789012345678901234, 1e400, -2.5e308, 1e-400, 2.50, -0, )" + huge + "]";
  Reader in(text);
  ASSERT_TRUE(in.begin_array());
  std::vector<std::string> got;
  for (;;) {
    auto more = in.next_element();
    ASSERT_TRUE(more) << more.error().message();
    if (!*more) break;
    auto n = in.number();
    ASSERT_TRUE(n) << n.error().message();
    got.emplace_back(*n);
  }
  EXPECT_EQ(got,
            (std::vector<std::string>{"123456789012345678901234", "1e400", "-2.5e308", "1e-400", "2.50", "-0", huge}));
}

TEST(Reader, UnpairedSurrogateEscapesReadAsReplacementCharacter) {
  auto v = first_value(R"(["\ud800", "\ud83d\u00e9", "x\udc00y", "\ud83d\ude00"])");
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(encode(*v), "[\"\xef\xbf\xbd\",\"\xef\xbf\xbd\xc3\xa9\",\"x\xef\xbf\xbdy\",\"\xf0\x9f\x98\x80\"]");
}

// Texts with invalid UTF-8 are read with each offending byte as U+FFFD, so
// one bad byte in one text fails no answer; input files read the same.
TEST(Reader, InvalidUtf8InTextsReadsAsReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"{\"a\":\"x\xffy\"}", R"({"a":"x\ufffdy"})"},
      {"[\"\xe2\x82\", \"\xe2\x82z\"]", R"(["\ufffd\ufffd", "\ufffd\ufffdz"])"},          // cut short
      {"[\"\xc0\xaf\", \"\xed\xa0\x80\"]", R"(["\ufffd\ufffd", "\ufffd\ufffd\ufffd"])"},  // overlong, surrogate
      {"{\"k\x80\":\"\xc3\xa9\x80\"}", R"({"k\ufffd":"\u00e9\ufffd"})"},                  // a key too
      {"[\"\xff\", 7, \"\\ud800\xfe\"]", R"(["\ufffd", 7, "\ufffd\ufffd"])"},
  };
  for (const auto& [in, want] : cases) {
    auto answer = first_value(in);
    ASSERT_TRUE(answer) << in << ": " << answer.error().message();
    EXPECT_EQ(*answer, parse(want).value()) << in;
    auto file = parse(in);
    ASSERT_TRUE(file) << in << ": " << file.error().message();
    EXPECT_EQ(*file, *answer) << in;
  }
}

TEST(Reader, ClearErrorsForEmptyTruncatedAndInvalidInput) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "unexpected end of JSON input"},
      {"  \n", "unexpected end of JSON input"},
      {R"({"data":{"a":)", "unexpected end of JSON input"},
      {R"({"data":"abc)", "unexpected end of JSON input"},
      {"<html>502</html>", "invalid character '<' looking for beginning of value"},
      {"[1,\xff]", "invalid character '\xc3\xbf' looking for beginning of value"},
      {"[01]", "invalid character '1' after array element"},
      {R"({"a" 1})", "invalid character '1' after object key"},
      {R"({"a":1 "b":2})", "invalid character '\"' after object key:value pair"},
      {"[1 2]", "invalid character '2' after array element"},
      {"[tru]", "invalid character ']' in literal true (expecting 'e')"},
      {std::string(1024, '[') + std::string(1024, ']'), ""},
      {std::string(1025, '[') + std::string(1025, ']'), "exceeded max depth"},
      {std::string(100000, '['), "exceeded max depth"},
  };
  for (const auto& [in, want] : cases) {
    auto v = first_value(in, 1024);
    if (want.empty()) {
      EXPECT_TRUE(v) << in.substr(0, 40);
      continue;
    }
    ASSERT_FALSE(v) << in.substr(0, 40);
    EXPECT_EQ(v.error().message(), want) << in.substr(0, 40);
  }
}

struct Pair {
  std::string a;
  bool b = false;
  static const RecordDesc& describe() {
    static const RecordDesc kD = record<Pair>("Pair", {field<&Pair::a>("a"), field<&Pair::b>("b")});
    return kD;
  }
};

// A member of the wrong type stops the reading early; a fault later in the
// text is still found, and wins, as reading the whole text first would have.
TEST(Reader, AFaultAnywhereWinsOverAnEarlyStop) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"a":5,"b":true})", R"(json: cannot unmarshal number into field "a" of type string)"},
      {R"({"a":5,"b":tru})", "invalid character '}' in literal true (expecting 'e')"},
      {R"({"a":[1,{"x":]},"b":true})", "invalid character ']' looking for beginning of value"},
      {R"({"a":{"deep":[[[}, "b":1})", "invalid character '}' looking for beginning of value"},
      {R"({"a":5,"b":true)", "unexpected end of JSON input"},
      {R"({"a":5,"b":true} garbage after)", R"(json: cannot unmarshal number into field "a" of type string)"},
  };
  for (const auto& [in, want] : cases) {
    Pair p;
    auto st = json::decode(in, p);
    ASSERT_FALSE(st) << in;
    EXPECT_EQ(st.error().message(), want) << in;
  }
}

TEST(Reader, SkipRawAndFinishCheckWhatTheyPassOver) {
  Reader in(R"({"skip":{"x":[1,"\u00e9",null]},"raw":  [ 1 , "a\"b" ] ,"rest":[true,{"k":false}]})");
  ASSERT_TRUE(in.begin_object());
  std::string_view key;
  ASSERT_TRUE(in.next_member(key).value());
  EXPECT_EQ(key, "skip");
  ASSERT_TRUE(in.skip());
  ASSERT_TRUE(in.next_member(key).value());
  EXPECT_EQ(key, "raw");
  EXPECT_EQ(in.raw().value(), R"([ 1 , "a\"b" ])");
  ASSERT_TRUE(in.next_member(key).value());
  EXPECT_EQ(in.peek().value(), Token::Array);
  EXPECT_TRUE(in.finish());
  EXPECT_TRUE(in.expect_end());

  Reader bad(R"({"a":[1,2,}]})");
  ASSERT_TRUE(bad.begin_object());
  ASSERT_TRUE(bad.next_member(key).value());
  auto skipped = bad.skip();
  ASSERT_FALSE(skipped);
  EXPECT_EQ(skipped.error().message(), "invalid character '}' looking for beginning of value");
  EXPECT_FALSE(bad.finish()) << "a reader that met a fault keeps failing";
}

// Strings that need no decoding are handed on where they stand; escapes
// and invalid bytes are decoded, also straight into a caller's string.
TEST(Reader, StringsAreDecodedOnlyWhenTheyMustBe) {
  const std::string text = R"(["plain \u00e9 text", "tab\there \"q\" \/", "caf)"
                           "\xc3\xa9"
                           R"("])";
  Reader in(text);
  ASSERT_TRUE(in.begin_array());
  ASSERT_TRUE(in.next_element().value());
  std::string into = "old content";
  ASSERT_TRUE(in.string_into(into));
  EXPECT_EQ(into, "plain \xc3\xa9 text");
  ASSERT_TRUE(in.next_element().value());
  EXPECT_EQ(in.string().value(), "tab\there \"q\" /");
  ASSERT_TRUE(in.next_element().value());
  auto plain = in.string();
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, "caf\xc3\xa9");
  EXPECT_EQ(plain->data(), text.data() + text.size() - 7) << "read in place";
  EXPECT_FALSE(in.next_element().value());
}

}  // namespace
}  // namespace vl::json
