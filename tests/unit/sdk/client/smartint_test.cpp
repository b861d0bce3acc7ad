/*
 * Reads integers that arrive in JSON either as numbers or as quoted digits, and checks that they
 * are written back as bare numbers. Most tests decode into a SmartInt that already holds a value,
 * because a failed decode must report an error and leave that value alone. The error has two
 * layers: a traced error with a fixed message and the raw JSON text, and the number parser's error
 * as its root. The last tests call the parser and the quoting function directly, for the range
 * limits and the escapes.
 */
#include "sdk/client/smartint.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "errors/error.hpp"
#include "platform/json/reader.hpp"
#include "unit/sdk/record_checks.hpp"

namespace vl::sdk::client {
namespace {

using vl::sdk::testing::decode_json;

struct ReadCase {
  std::string json;
  int64_t want;
};

TEST(SmartInt, ReadsNumbersAndDigitStrings) {
  // Signs and leading zeros such as "+7" and "007" appear only in quotes, since JSON itself allows
  // neither form as a bare number.
  const ReadCase cases[] = {
      {"30", 30},
      {R"("30")", 30},
      {R"("+7")", 7},
      {R"("-0")", 0},
      {"-5", -5},
      {R"("-9223372036854775808")", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {R"("007")", 7},
  };
  for (const auto& c : cases) {
    // No case expects 99, so a decode that reports success without storing anything is caught.
    SmartInt v{99};
    const auto st = decode_json(c.json, v);
    ASSERT_TRUE(st.has_value()) << c.json << ": " << st.error().message();
    EXPECT_EQ(v.get_int_value(), c.want) << c.json;
  }
}

struct RejectCase {
  std::string json;
  // The number parser's part of the message; empty where the raw text of
  // the JSON value is not spelled as in the input.
  std::string parser_error;
};

TEST(SmartInt, RejectsAnythingButSignAndDigitsAndKeepsTheOldValue) {
  // The two out-of-range cases lie one step beyond the limits: INT64_MAX + 1 and INT64_MIN - 1.
  // 30.0 is refused although its value is whole, because the spelling counts and not the value.
  const RejectCase cases[] = {
      {R"("")", R"(strconv.ParseInt: parsing "": invalid syntax)"},
      {R"("3 0")", R"(strconv.ParseInt: parsing "3 0": invalid syntax)"},
      {"30.0", R"(strconv.ParseInt: parsing "30.0": invalid syntax)"},
      {"1e3", ""},
      {"9223372036854775808", R"(strconv.ParseInt: parsing "9223372036854775808": value out of range)"},
      {R"("-9223372036854775809")", R"(strconv.ParseInt: parsing "-9223372036854775809": value out of range)"},
      {"null", R"(strconv.ParseInt: parsing "null": invalid syntax)"},
      {"true", R"(strconv.ParseInt: parsing "true": invalid syntax)"},
      {R"("+")", R"(strconv.ParseInt: parsing "+": invalid syntax)"},
      {R"("1_000")", R"(strconv.ParseInt: parsing "1_000": invalid syntax)"},
      {R"(" 1")", R"(strconv.ParseInt: parsing " 1": invalid syntax)"},
      {"[1]", R"(strconv.ParseInt: parsing "[1]": invalid syntax)"},
  };
  for (const auto& c : cases) {
    SmartInt v{42};
    const auto st = decode_json(c.json, v);
    ASSERT_FALSE(st.has_value()) << c.json;
    EXPECT_EQ(v.Value, 42) << c.json;
    const std::string text = st.error().message();
    // This prefix holds for every case, including 1e3, whose empty parser_error skips the exact
    // comparison below.
    EXPECT_TRUE(text.starts_with("Failed to parse SmartInt: strconv.ParseInt: parsing ")) << text;
    if (!c.parser_error.empty()) {
      EXPECT_EQ(text, "Failed to parse SmartInt: " + c.parser_error);
    }
  }
}

TEST(SmartInt, FailureIsATracedErrorCarryingTheRawText) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("3 0")", R"("3 0")"},  // quotes included
      {"null", "null"},
      {"30.0", "30.0"},
  };
  for (const auto& [json, raw] : cases) {
    SmartInt v;
    const auto st = decode_json(json, v);
    ASSERT_FALSE(st.has_value()) << json;
    const auto* traced = st.error().as<vl::errors::VLError>();
    ASSERT_NE(traced, nullptr) << json;
    // The front entry is the newest cause, the one added around the parser's error, and it carries
    // the raw_value field.
    const auto& newest = traced->Causes().front();
    EXPECT_EQ(newest.Message, "Failed to parse SmartInt");
    ASSERT_TRUE(newest.Fields.has_value());
    // The raw text is stored as a JSON string whatever the type of the input, so a null in the
    // answer shows as the string "null". For a quoted input the quotes are part of that string.
    EXPECT_EQ(newest.Fields->at("raw_value"), vl::json::Value::string(raw)) << json;
    // The number parser's error is kept as the wrapped root.
    ASSERT_TRUE(traced->RootError().has_value());
    EXPECT_TRUE(traced->RootError()->message().starts_with("strconv.ParseInt: parsing "));
  }
}

TEST(SmartInt, OnlyTheOuterQuotesAreDropped) {
  SmartInt v{1};
  const auto st = decode_json(R"("3\"0")", v);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), R"(Failed to parse SmartInt: strconv.ParseInt: parsing "3\\\"0": invalid syntax)");
  EXPECT_EQ(v.Value, 1);
}

// Escapes inside the quotes are not interpreted: a text that spells its
// digits or sign with escapes is no number, in an answer as it is read.
TEST(SmartInt, EscapedDigitsInAnAnswerAreNoNumber) {
  // Unescaped, these would spell 30, 30, -5 and +7, all of which would be accepted. Only the
  // escapes make them fail.
  const std::string cases[] = {R"("3\u0030")", R"("\u0033\u0030")", R"("\u002d5")", R"("\u002B7")"};
  for (const auto& raw : cases) {
    // The same text also stands unescaped elsewhere in the answer, and
    // escaped in a key: neither changes how the member reads.
    const std::string answer = R"({"a":"30","\u0031":1,"n":)" + raw + R"(,"b":"-5"})";
    SmartInt plain;
    SmartInt v{42};
    vl::Status st;
    vl::json::Reader in(answer);
    ASSERT_TRUE(in.begin_object());
    std::string_view key;
    // A read error ends this loop just as the end of the object does. The checks after the loop
    // tell the two apart: plain starts at 0 and holds 30 only if "a" was read, and st holds an
    // error only if "n" was.
    while (in.next_member(key).value_or(false)) {
      if (key == "a") {
        ASSERT_TRUE(vl::json::decode(in, plain)) << answer;
      } else if (key == "n") {
        // The status is kept rather than asserted, so the loop goes on to "b" after the failure
        // and shows that the reader can still be used.
        st = vl::json::decode(in, v);  // the member's text was read whole
      } else {
        // The members "1" and "b" are of no interest, but their values must be consumed before the
        // next key can be read.
        ASSERT_TRUE(in.skip());
      }
    }
    EXPECT_EQ(plain.Value, 30);
    ASSERT_FALSE(st.has_value()) << raw;
    EXPECT_EQ(v.Value, 42) << raw;
    const auto* traced = st.error().as<vl::errors::VLError>();
    ASSERT_NE(traced, nullptr) << raw;
    EXPECT_EQ(traced->Causes().front().Message, "Failed to parse SmartInt");
    // The field keeps the escapes as they stood in the answer, quotes included, and not the
    // characters they stand for.
    EXPECT_EQ(traced->Causes().front().Fields->at("raw_value"), vl::json::Value::string(raw));
  }
}

TEST(SmartInt, WritesABareNumber) {
  const std::pair<int64_t, std::string> cases[] = {
      {0, "0"}, {-5, "-5"}, {30, "30"}, {INT64_MIN, "-9223372036854775808"}};
  for (const auto& [value, want] : cases) EXPECT_EQ(vl::json::encode(SmartInt{value}), want);
}

TEST(SmartInt, NullableMemberTakesNullAsAbsentButAPlainOneDoesNot) {
  // Both members are declared with OmitEmpty, so any difference in how they print or take null
  // comes from std::optional alone.
  struct Holder {
    std::optional<SmartInt> maybe;
    SmartInt always;
    static const vl::json::RecordDesc& describe() {
      static const vl::json::RecordDesc kDesc =
          vl::json::record<Holder>("Holder", {vl::json::field<&Holder::maybe>("maybe", vl::json::OmitEmpty),
                                              vl::json::field<&Holder::always>("always", vl::json::OmitEmpty)});
      return kDesc;
    }
  };
  // Both members start with a value, so the test can see the null clear the 3 and, later, the
  // failed decode leave the 4 in place.
  Holder h{SmartInt{3}, SmartInt{4}};
  ASSERT_TRUE(decode_json(R"({"maybe": null})", h).has_value());
  EXPECT_FALSE(h.maybe.has_value());
  // A SmartInt is never treated as empty, so 0 is still written.
  EXPECT_EQ(vl::json::encode(Holder{}), R"({"always":0})");

  // Without the optional around it, null reaches the number parser as the text null and is refused
  // like any other non-number.
  const auto st = decode_json(R"({"always": null})", h);
  ASSERT_FALSE(st.has_value());
  EXPECT_EQ(st.error().message(), R"(Failed to parse SmartInt: strconv.ParseInt: parsing "null": invalid syntax)");
  EXPECT_EQ(h.always.Value, 4);
}

TEST(ParseInt64, ReportsOverflowBeforeLaterBadCharacters) {
  // A value that is already too large is reported as out of range even when
  // a bad character follows, as the number parser does.
  const auto r = parse_int64("99999999999999999999x");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), R"(strconv.ParseInt: parsing "99999999999999999999x": value out of range)");
  // Here the x comes after only 12, before the value is too large, so the syntax error wins
  // although the digits after it would overflow.
  const auto bad = parse_int64("12x99999999999999999999");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), R"(strconv.ParseInt: parsing "12x99999999999999999999": invalid syntax)");
}

TEST(ParseInt64, AcceptsTheWholeSignedRange) {
  // The range is not symmetric: 9223372036854775808 fits only with a minus sign. A parser that
  // collects the digits in an int64_t and negates at the end would overflow on INT64_MIN.
  EXPECT_EQ(parse_int64("-9223372036854775808").value(), INT64_MIN);
  EXPECT_EQ(parse_int64("+9223372036854775807").value(), INT64_MAX);
  EXPECT_FALSE(parse_int64("9223372036854775808").has_value());
  EXPECT_FALSE(parse_int64("-").has_value());
}

TEST(QuoteText, EscapesQuotesControlsAndBrokenUtf8ButKeepsValidText) {
  // Line feed, tab and carriage return have short escapes, while other controls use \xNN. The
  // bytes E2 82 begin a three-byte character that is cut off, so each is escaped by itself,
  // whereas the complete C3 A9 stays.
  const std::pair<std::string, std::string> cases[] = {
      {"abc", R"("abc")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\t\r", R"("\n\t\r")"},
      {std::string("\x01\x7f", 2), R"("\x01\x7f")"},
      {"h\xC3\xA9", "\"h\xC3\xA9\""},
      {"bad\xFF", R"("bad\xff")"},
      {"cut\xE2\x82", R"("cut\xe2\x82")"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(quote_text(in), want) << in;
}

}  // namespace
}  // namespace vl::sdk::client
