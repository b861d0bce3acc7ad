/*
 * Checks how JSON answers are read into simdjson elements: what is accepted, what is rewritten,
 * and which message a bad text gives. Each test passes its own parser to parse_answer, and the
 * element it gets back lives in that parser's memory, so it has to be used before the next parse.
 * Results are compared either as JSON text through raw_text or as values through element_value,
 * set against what parse makes of a plain text.
 */
#include "platform/json/answer.hpp"

#include <string>

#include <gtest/gtest.h>

#include "platform/json/dom_value.hpp"
#include "platform/json/parse.hpp"

namespace vl::json {
namespace {

// Reading stops where the first value is complete, and the rest is not looked at, not even for
// valid UTF-8. "123abc" gives 123 because the number ends at the first character that cannot
// belong to it.
TEST(ParseAnswer, OnlyTheFirstValueCounts) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"data":{"a":1}})", R"({"data":{"a":1}})"},
      {R"({"data":1} trailing garbage)", R"({"data":1})"},
      {R"({"a":1}{"b":2})", R"({"a":1})"},
      {"[1,2]]", "[1,2]"},
      {"123abc", "123"},
      {"\"s\"\xff", "\"s\""},
  };
  // One parser serves all cases. Each element is compared within its own round, before the next
  // parse overwrites it.
  simdjson::dom::parser parser;
  for (const auto& [in, want] : cases) {
    auto root = parse_answer(parser, in);
    ASSERT_TRUE(root) << in << ": " << root.error().message();
    EXPECT_EQ(raw_text(*root), want) << in;
  }
}

// m is 2^64 - 1, the largest value that fits, and stays an exact integer. n and k lie outside the
// 64-bit range and become the nearest double, the same one the compiler picks for the literal. The
// "x" at the end shows that this also works with text after the value.
TEST(ParseAnswer, IntegersBeyond64BitsReadAsFloatingPoint) {
  simdjson::dom::parser parser;
  auto root =
      parse_answer(parser, R"({"n":123456789012345678901234,"m":18446744073709551615,"k":-99999999999999999999} x)");
  ASSERT_TRUE(root) << root.error().message();
  EXPECT_EQ(double((*root)["n"].get_double()), 123456789012345678901234.0);
  // get_uint64 reports an error for a floating-point element and the conversion throws on it, so
  // this also proves that m was not turned into a double.
  EXPECT_EQ(uint64_t((*root)["m"].get_uint64()), UINT64_MAX);
  EXPECT_EQ(double((*root)["k"].get_double()), -99999999999999999999.0);
}

// The largest double is about 1.8e308, so 1e400 and -2.5e308 are kept as strings, spelled as in
// the input. 1e-400 is too small rather than too large and becomes 0.0.
TEST(ParseAnswer, NumbersBeyondTheDoubleRangeBecomeTheirText) {
  simdjson::dom::parser parser;
  // An integer of 401 digits, which is out of range without having an exponent.
  const std::string huge = "1" + std::string(400, '0');
  auto root = parse_answer(parser, R"({"a":1e400,"b":-2.5e308,"c":1e-400,"d":)" + huge + "}");
  ASSERT_TRUE(root) << root.error().message();
  EXPECT_EQ(raw_text(*root), R"({"a":"1e400","b":"-2.5e308","c":0.0,"d":")" + huge + "\"}");
}

TEST(ParseAnswer, UnpairedSurrogateEscapesReadAsReplacementCharacter) {
  simdjson::dom::parser parser;
  auto root = parse_answer(parser, R"(["\ud800", "\ud83d\u00e9", "x\udc00y", "\ud83d\ude00"])");
  ASSERT_TRUE(root) << root.error().message();
  EXPECT_EQ(element_value(*root), parse(R"(["\ufffd", "\ufffd\u00e9", "x\ufffdy", "\ud83d\ude00"])").value());
}

// Texts with invalid UTF-8 are read with each offending byte as U+FFFD, so
// one bad byte in one text fails no answer.
TEST(ParseAnswer, InvalidUtf8InTextsReadsAsReplacementCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"{\"a\":\"x\xffy\"}", R"({"a":"x\ufffdy"})"},
      {"[\"\xe2\x82\", \"\xe2\x82z\"]", R"(["\ufffd\ufffd", "\ufffd\ufffdz"])"},          // cut short
      {"[\"\xc0\xaf\", \"\xed\xa0\x80\"]", R"(["\ufffd\ufffd", "\ufffd\ufffd\ufffd"])"},  // overlong, surrogate
      {"{\"k\x80\":\"\xc3\xa9\x80\"}", R"({"k\ufffd":"\u00e9\ufffd"})"},                  // a key too
      {"[\"\xff\", 7, \"\\ud800\xfe\"] x", R"(["\ufffd", 7, "\ufffd\ufffd"])"},           // with another rewrite
  };
  simdjson::dom::parser parser;
  for (const auto& [in, want] : cases) {
    auto root = parse_answer(parser, in);
    ASSERT_TRUE(root) << in << ": " << root.error().message();
    EXPECT_EQ(element_value(*root), parse(want).value()) << in;
  }
}

// Input files are read as answers are: the same bytes give the same value.
TEST(ParseAnswer, InputFileReaderTakesInvalidUtf8AsAnswersDo) {
  const std::string cases[] = {
      "{\"a\":\"x\xffy\"}",           "[\"\xe2\x82\", \"\xe2\x82z\"]",  "[\"\xc0\xaf\", \"\xed\xa0\x80\"]",
      "{\"k\x80\":\"\xc3\xa9\x80\"}", "[\"\xff\", 7, \"\\ud800\xfe\"]",
  };
  simdjson::dom::parser parser;
  for (const auto& in : cases) {
    auto root = parse_answer(parser, in);
    ASSERT_TRUE(root) << in << ": " << root.error().message();
    // The file reader gets the same bytes, and its value is compared with that of the answer
    // reader, so the two cannot drift apart unnoticed.
    auto file = parse(in);
    ASSERT_TRUE(file) << in << ": " << file.error().message();
    EXPECT_EQ(*file, element_value(*root)) << in;
  }
}

TEST(ParseAnswer, ClearErrorsForEmptyTruncatedAndInvalidInput) {
  // Blank input counts as empty. A bad byte is replaced only inside a text; between values it is
  // an error, shown as the character with that code, so \xff appears as U+00FF in UTF-8. In "[01]"
  // the 0 is already a whole number, which makes the 1 the offending character. The unclosed run
  // of 100000 brackets reports the depth, not the missing end.
  const std::pair<std::string, std::string> cases[] = {
      {"", "unexpected end of JSON input"},
      {"  \n", "unexpected end of JSON input"},
      {R"({"data":{"a":)", "unexpected end of JSON input"},
      {R"({"data":"abc)", "unexpected end of JSON input"},
      {"<html>502</html>", "invalid character '<' looking for beginning of value"},
      {"[1,\xff]", "invalid character '\xc3\xbf' looking for beginning of value"},
      {"[01]", "invalid character '1' after array element"},
      {std::string(2000, '[') + std::string(2000, ']'), "exceeded max depth"},
      {std::string(100000, '['), "exceeded max depth"},
  };
  simdjson::dom::parser parser;
  for (const auto& [in, want] : cases) {
    auto root = parse_answer(parser, in);
    // The label is cut to 40 bytes, as the longest input would flood the log with 100000 brackets.
    ASSERT_FALSE(root) << in.substr(0, 40);
    EXPECT_EQ(root.error().message(), want) << in.substr(0, 40);
  }
}

// The first document holds a text of 1 MiB, so the parser's buffers have grown when the small one
// arrives, and nothing of the old content may show in it. The first element is not kept, since the
// second parse would invalidate it.
TEST(ParseAnswer, ReusesTheParserAcrossDocuments) {
  simdjson::dom::parser parser;
  std::string big = R"({"s":")" + std::string(1 << 20, 'x') + R"("})";
  ASSERT_TRUE(parse_answer(parser, big));
  auto small = parse_answer(parser, R"({"k":"v"})");
  ASSERT_TRUE(small);
  EXPECT_EQ(raw_text(*small), R"({"k":"v"})");
}

}  // namespace
}  // namespace vl::json
