// The pull reader: what it hands on, what it refuses and with which text,
// and that a fault anywhere in the first value wins over an early stop.

#include "platform/json/reader.hpp"

#include <string>

#include <gtest/gtest.h>

#include "platform/json/codec.hpp"
#include "platform/json/writer.hpp"

namespace vl::json {
namespace {

// The first value of `text`, read as an answer's is.
Result<Value> first_value(std::string_view text, size_t depth = kMaxNestingDepth) {
  // decode stops after the first complete value, whereas parse also refuses what follows it. A
  // failure leaves through VL_TRY with decode's own error, so callers can compare the text.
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
  // One followed by 400 zeros, far past the largest double, about 1.8e308. At the other end,
  // 1e-400 would round to zero if it were turned into a double.
  const std::string huge = "1" + std::string(400, '0');
  const std::string text = R"([123456789012345678901234, 1e400, -2.5e308, 1e-400, 2.50, -0, )" + huge + "]";
  Reader in(text);
  ASSERT_TRUE(in.begin_array());
  std::vector<std::string> got;
  for (;;) {
    // The result has two layers: an error if the text is at fault, otherwise whether an element
    // follows. It is asked before each value, and false means that the array has ended.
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
  // The count of replacements follows the bytes, not the characters they were meant to form: e2
  // 82, cut short, gives two U+FFFD, and ed a0 80, an encoded surrogate, gives three. Reading
  // resumes at the next good byte, so the z survives.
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
  // An empty expected error means that the text must be accepted. A 0 is a complete number by
  // itself, so in 01 the 1 is what offends. The byte ff is shown as the character with that code,
  // ÿ, which is c3 bf in UTF-8.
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
    // The limit is passed here instead of the default, which puts the edge between 1024 nested
    // arrays, accepted, and 1025, refused.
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
  // The type error is reported only if the rest of the value is sound, down to its closing brace.
  // The fault may lie in a later member or inside the wrongly typed value itself, as in
  // [1,{"x":]}. Garbage after the closing brace does not count, since it is past the first value.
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
  // next_member sets key and leaves the reader before the value, which skip, raw or another read
  // then takes.
  ASSERT_TRUE(in.next_member(key).value());
  EXPECT_EQ(key, "skip");
  ASSERT_TRUE(in.skip());
  ASSERT_TRUE(in.next_member(key).value());
  EXPECT_EQ(key, "raw");
  // raw gives the value as written: the spaces between its brackets stay, those before and after
  // it do not.
  EXPECT_EQ(in.raw().value(), R"([ 1 , "a\"b" ])");
  ASSERT_TRUE(in.next_member(key).value());
  EXPECT_EQ(in.peek().value(), Token::Array);
  // peek has not taken the array, so finish has to pass over it and the closing brace of the
  // object around it; expect_end then finds nothing left.
  EXPECT_TRUE(in.finish());
  EXPECT_TRUE(in.expect_end());

  Reader bad(R"({"a":[1,2,}]})");
  ASSERT_TRUE(bad.begin_object());
  ASSERT_TRUE(bad.next_member(key).value());
  // After the comma another element has to follow, so the } is the fault; skip finds it although
  // the value itself is not wanted.
  auto skipped = bad.skip();
  ASSERT_FALSE(skipped);
  EXPECT_EQ(skipped.error().message(), "invalid character '}' looking for beginning of value");
  EXPECT_FALSE(bad.finish()) << "a reader that met a fault keeps failing";
}

// Strings that need no decoding are handed on where they stand; escapes
// and invalid bytes are decoded, also straight into a caller's string.
TEST(Reader, StringsAreDecodedOnlyWhenTheyMustBe) {
  // The text is joined from pieces because a raw string literal does not interpret \xc3\xa9: the
  // first two strings carry JSON escapes, the third the bytes themselves.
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
  // The last 7 bytes of the text are caf, the two bytes of é, the quote and the bracket, so this
  // is the address of the c. Equal addresses prove that nothing was copied, and also that the view
  // depends on text staying alive.
  EXPECT_EQ(plain->data(), text.data() + text.size() - 7) << "read in place";
  EXPECT_FALSE(in.next_element().value());
}

struct ErrorCase {
  std::string input;
  std::string error;
};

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
    ASSERT_FALSE(v) << c.input.substr(0, 40);
    EXPECT_EQ(v.error().message(), c.error) << c.input.substr(0, 40);
  }
}

// A fault in a file a person edits is shown with its line and column
// (from 1; the column in characters); a text that ends too early has none.
TEST(Parse, WithPositionNamesTheLineAndColumnOfTheFault) {
  // The x after the two Japanese characters is in column 8, though it is the 12th byte. A tab
  // counts as one column, as does \r, which belongs to the line it ends. The position is that of
  // the offending character, so for \q it is the q, in column 5, not the backslash.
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
  // Of two members with the same key the last is kept, so b is 3. The expected text breaks off
  // before A because a hex escape takes in every hex digit that follows, and \xbdA would be read
  // as one escape.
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
  // depth - 1 arrays and the object inside them make exactly the limit; for a limit of 3 the text
  // would be [[{"a":1}]].
  std::string text = std::string(depth - 1, '[');
  text.append(R"({"a":1})").append(depth - 1, ']');
  auto v = parse(text);
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(encode(*v), text);
  // Copies, comparisons and destruction of such a value must not exhaust the stack either.
  Value copy = *v;
  EXPECT_TRUE(copy == *v);
  // The copy has its own outer array: it now holds two elements while the original still holds
  // one, so they differ.
  copy.as_array().push_back(Value::null());
  EXPECT_FALSE(copy == *v);
}

// Plain bytes are passed several at a time: an escape, a quote, a raw
// control character or a byte of UTF-8 at any place of a long string, and
// of a key, is still seen where it stands.
TEST(Reader, EveryByteOfALongStringIsSeenWhereverItStands) {
  struct Special {
    std::string text;     // as it stands inside the quotes
    std::string decoded;  // what the reader hands on
  };
  // Three escapes are decoded and the other texts pass unchanged. Space is the lowest byte allowed
  // unescaped, while ~ and 7f are the highest of ASCII; 7f, though a control character, is
  // accepted.
  const Special specials[] = {{"\\n", "\n"},    {"\\\"", "\""}, {"\\\\", "\\"}, {"\xc3\xa9", "\xc3\xa9"},
                              {"\x7f", "\x7f"}, {"~", "~"},     {" ", " "}};
  for (const auto& sp : specials) {
    // The filler stays at 20 letters, so the special text moves from the first place to the last:
    // at 3 there are 3 letters a before it and 17 letters b after it.
    for (size_t at = 0; at <= 20; ++at) {
      const std::string before(at, 'a');
      const std::string after(20 - at, 'b');
      const std::string text = "\"" + before + sp.text + after + "\"";
      Reader in(text);
      auto got = in.string();
      ASSERT_TRUE(got) << text << ": " << got.error().message();
      EXPECT_EQ(std::string(*got), before + sp.decoded + after) << text;
      // The same text now serves as a key, and find must meet it under its decoded form.
      Value v;
      ASSERT_TRUE(json::decode("{" + text + ":1}", ref(v))) << text;
      EXPECT_NE(v.find(before + sp.decoded + after), nullptr) << text;
    }
  }
  // A raw control character is refused wherever it stands.
  for (size_t at = 0; at <= 20; ++at) {
    const std::string text = "\"" + std::string(at, 'a') + "\x01" + std::string(20 - at, 'b') + "\"";
    Reader in(text);
    EXPECT_FALSE(in.string()) << at;
  }
}

}  // namespace
}  // namespace vl::json
