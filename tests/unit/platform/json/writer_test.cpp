#include "platform/json/writer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace vl::json {
namespace {

struct QuoteCase {
  std::string in;
  std::string want;
};

const QuoteCase kQuoteCases[] = {
    {"plain", R"("plain")"},
    {"a<b>&c", R"("a\u003cb\u003e\u0026c")"},
    {"q\"b\\", R"("q\"b\\")"},
    {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
    {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
    {"\xE2\x80\xA8|\xE2\x80\xA9", R"("\u2028|\u2029")"},
    {"h\xC3\xA9llo \xF0\x9F\x98\x80", "\"h\xC3\xA9llo \xF0\x9F\x98\x80\""},
    {"bad\xFFx", R"("bad\ufffdx")"},
    {"trunc\xE2\x82", R"("trunc\ufffd\ufffd")"},
    {"overlong\xC0\xAF", R"("overlong\ufffd\ufffd")"},
    {"surrogate\xED\xA0\x80", R"("surrogate\ufffd\ufffd\ufffd")"},
    {std::string("nul\0x", 5), R"("nul\u0000x")"},
};

TEST(AppendQuoted, EscapesHtmlControlSeparatorsAndInvalidUtf8) {
  for (const auto& c : kQuoteCases) {
    std::string out;
    append_quoted(out, c.in);
    EXPECT_EQ(out, c.want) << "input: " << c.in;
  }
}

// Plain text is skipped several bytes at a time: every case must come out
// the same wherever it falls relative to those blocks, written alone or as a
// string value.
TEST(AppendQuoted, SameResultAtEveryOffsetWithinPlainText) {
  for (const auto& c : kQuoteCases) {
    const std::string inner = c.want.substr(1, c.want.size() - 2);
    for (size_t before = 0; before <= 33; ++before) {
      for (size_t after : {0, 3, 8, 13, 16, 21}) {
        const std::string in = std::string(before, 'a') + c.in + std::string(after, 'z');
        const std::string want = '"' + std::string(before, 'a') + inner + std::string(after, 'z') + '"';
        std::string out = "prefix";
        append_quoted(out, in);
        EXPECT_EQ(out, "prefix" + want) << "input: " << in;
        EXPECT_EQ(encode(Value::string(in)), want) << "input: " << in;
      }
    }
  }
}

TEST(Writer, IndentsNestedContainersAndKeepsEmptyOnes) {
  Value v = Value::make_object({
      {"b", Value::make_array({Value::integer(1), Value::make_object(), Value::make_array()})},
      {"a", Value::string("x")},
      {"c", Value::null()},
  });
  EXPECT_EQ(encode_indented(v, 4),
            "{\n    \"a\": \"x\",\n    \"b\": [\n        1,\n        {},\n        []\n    ],\n    \"c\": null\n}");
  EXPECT_EQ(encode(v), R"({"a":"x","b":[1,{},[]],"c":null})");
  EXPECT_EQ(encode_indented(Value::make_array(), 2), "[]");
}

// A writer that drains its text whenever it reaches the limit writes the
// same text in pieces, none much past the limit, escaped strings included.
TEST(Writer, DrainsItsTextInPiecesThatMakeTheWhole) {
  Value items = Value::make_array();
  for (int i = 0; i < 300; ++i) {
    items.as_array().push_back(
        Value::make_object({{"name", Value::string("item <" + std::to_string(i) + "> \xe2\x98\x83")},
                            {"n", Value::integer(i)},
                            {"tags", Value::make_array({Value::string("a"), Value::null()})}}));
  }
  for (int indent : {0, 4}) {
    struct Pieces {
      std::string joined;
      size_t count = 0;
      size_t largest = 0;
    } pieces;
    std::string out;
    Writer w(out, indent);
    constexpr size_t kLimit = 256;
    w.drain_into(
        [](void* context, std::string& text) {
          auto& p = *static_cast<Pieces*>(context);
          p.joined += text;
          p.largest = std::max(p.largest, text.size());
          ++p.count;
          text.clear();
        },
        &pieces, kLimit);
    w.value(items);
    pieces.joined += out;
    EXPECT_EQ(pieces.joined, encode_indented(items, indent));
    EXPECT_GT(pieces.count, pieces.joined.size() / (2 * kLimit));
    EXPECT_LT(pieces.largest, kLimit + 64);
  }
}

// An array written in pieces, each piece by a writer of its own, reads as
// if one writer had written it; only the opener closes it.
TEST(Writer, ContinuesAnArrayOpenedElsewhere) {
  const Value items[] = {Value::string("a"), Value::make_object({{"k", Value::integer(1)}}), Value::make_array()};
  for (int indent : {0, 4}) {
    std::string whole;
    Writer one(whole, indent);
    one.begin_array();
    for (const auto& item : items) one.value(item);
    one.end_array();

    std::string pieces;
    Writer first(pieces, indent);
    first.begin_array();
    first.value(items[0]);
    Writer second(pieces, indent);
    second.continue_array(1);
    second.value(items[1]);
    second.value(items[2]);
    first.end_array();
    EXPECT_EQ(pieces, whole) << indent;
  }
}

// A member written whole reads as its key and value written apart, at
// any place in an object and at any indentation.
TEST(Writer, WritesAWholeMemberAsItsKeyAndValueWould) {
  for (int indent : {0, 4}) {
    std::string apart;
    Writer a(apart, indent);
    a.begin_object();
    a.key("a");
    a.begin_object();
    a.key("n");
    a.int64(12);
    a.key("s");
    a.string("x y");
    a.end_object();
    a.key("b");
    a.boolean(true);
    a.end_object();

    std::string whole;
    Writer w(whole, indent);
    w.begin_object();
    w.key("a");
    w.begin_object();
    w.quoted_member(R"("n")", "12");
    w.quoted_member(R"("s")", R"("x y")");
    w.end_object();
    w.quoted_member(R"("b")", "true");
    w.end_object();
    EXPECT_EQ(whole, apart) << indent;
  }
}

TEST(Writer, IndentsEveryDepthByItsLevel) {
  constexpr int kDepth = 12;
  std::string out;
  Writer w(out, 4);
  for (int level = 0; level < kDepth; ++level) w.begin_array();
  w.int64(7);
  for (int level = 0; level < kDepth; ++level) w.end_array();
  std::string want;
  for (int level = 0; level < kDepth; ++level) want += std::string(4 * static_cast<size_t>(level), ' ') + "[\n";
  want += std::string(4 * kDepth, ' ') + "7";
  for (int level = kDepth - 1; level >= 0; --level)
    want += "\n" + std::string(4 * static_cast<size_t>(level), ' ') + "]";
  EXPECT_EQ(out, want);
}

// A default view has no data at all; the sanitizer build checks that it is
// never handed to a copy.
TEST(Writer, WritesAnEmptyViewAsAnEmptyString) {
  std::string out;
  Writer w(out, 0);
  w.begin_array();
  w.string(std::string_view{});
  w.string("");
  w.end_array();
  EXPECT_EQ(out, R"(["",""])");
}

// Short texts are copied in pieces of their own by length; every length
// across those pieces' bounds comes out whole, as keys, as member values,
// as plain strings and as literals.
TEST(Writer, WritesTextsOfEveryShortLengthWhole) {
  for (size_t n = 0; n <= 40; ++n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
    const std::string quoted = '"' + text + '"';
    std::string out;
    Writer w(out, 0);
    w.begin_object();
    w.quoted_member(quoted, quoted);
    w.quoted_member(R"("n")", n == 0 ? "0" : std::string(n, '7'));
    w.key("s");
    w.string(text);
    w.end_object();
    const std::string want =
        '{' + quoted + ':' + quoted + R"(,"n":)" + (n == 0 ? "0" : std::string(n, '7')) + R"(,"s":)" + quoted + '}';
    EXPECT_EQ(out, want) << n;
  }
}

TEST(Writer, KeepsNumberTextExactly) {
  Value v = Value::make_array({Value::number("12345678901234567890123"), Value::number("1.50e+3"), Value::integer(-5)});
  EXPECT_EQ(encode(v), "[12345678901234567890123,1.50e+3,-5]");
}

TEST(FormatDouble, ShortestTextWithExponentOnlyForTinyAndHugeValues) {
  const std::pair<double, const char*> cases[] = {
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0, "1"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {100.0, "100"},
      {123456789.0, "123456789"},
      {0.000001, "0.000001"},
      {0.0000001, "1e-7"},
      {1.5e-10, "1.5e-10"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.2345e300, "1.2345e+300"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [d, want] : cases) EXPECT_EQ(format_double(d), want) << d;
}

TEST(FormatDouble, ReadsBackToTheSameValue) {
  for (double d : {0.1 + 0.2, 1.0 / 3, 2.0 / 3e10, 123.456e-9, 9007199254740993.0}) {
    EXPECT_EQ(std::strtod(format_double(d).c_str(), nullptr), d) << format_double(d);
  }
}

}  // namespace
}  // namespace vl::json
