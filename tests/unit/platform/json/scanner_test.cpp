#include "platform/json/scanner.hpp"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>
#include <simdjson.h>

namespace vl::json {
namespace {

// Values whose quotes, escapes and brackets fall at every place of the
// blocks they are passed over in: `k` filler bytes move them along.
std::vector<std::string> containers() {
  std::vector<std::string> values;
  for (size_t k = 0; k < 140; ++k) {
    const std::string fill(k, 'x');
    values.push_back(R"({"s":")" + fill + R"(\"]}[{\\","t":["}",{"u":"\\\\"},[]],"n":-1.5e3,"b":null})");
    values.push_back("[\"" + fill + R"(\\",{"a":[[["]"]]]},"\"\"\"{"])");
    values.push_back("[" + std::string(k, ' ') + "[],{},\"" + fill + "\"]");
  }
  return values;
}

TEST(ScannerSkip, StopsJustAfterTheValue) {
  simdjson::dom::parser parser;
  for (const std::string& value : containers()) {
    ASSERT_EQ(parser.parse(value).error(), simdjson::SUCCESS) << "fixture is not JSON: " << value;
    const std::string text = value + " ,\"next\"";
    Scanner in(text);
    ASSERT_TRUE(in.skip_value()) << value;
    EXPECT_TRUE(in.consume(',')) << value;
    EXPECT_EQ(in.string_token().text, "\"next\"") << value;
  }
  for (const std::string scalar : {"\"s\\\"q\"", "-12.5e3", "true", "null"}) {
    const std::string text = scalar + "]";
    Scanner in(text);
    ASSERT_TRUE(in.skip_value()) << scalar;
    EXPECT_TRUE(in.consume(']')) << scalar;
  }
}

// A value cut short anywhere is never passed over, and nothing past the
// text is read (the sanitizers run these).
TEST(ScannerSkip, FailsOnAValueCutShort) {
  for (const std::string& value : containers()) {
    for (size_t n = 1; n < value.size(); n += 7) {
      const std::string cut = value.substr(0, n);
      Scanner in(cut);
      EXPECT_FALSE(in.skip_value()) << cut;
    }
  }
  for (const char* text : {"", "\"open", "\"escaped end\\\"", "]"}) {
    Scanner in(text);
    EXPECT_FALSE(in.skip_value()) << text;
  }
}

TEST(ScannerString, TokensAndTheirContent) {
  struct Case {
    const char* text;
    bool plain;
    const char* content;  // null: a reader rejects it
  };
  const Case cases[] = {
      {R"("plain")", true, "plain"},
      {R"("")", true, ""},
      {R"("a <b> & c")", false, "a <b> & c"},
      {R"("q\"\\\/\b\f\n\r\t")", false, "q\"\\/\b\f\n\r\t"},
      {R"("\u00e9\ud83d\ude00\u0041")", false,
       "\xc3\xa9\xf0\x9f\x98\x80"
       "A"},
      {"\"caf\xc3\xa9\"", false, "caf\xc3\xa9"},
      {"\"bad \xff\"", false, nullptr},
      {"\"raw\ttab\"", false, nullptr},
      {R"("\ud800")", false, nullptr},
      {R"("\ud800\u0041")", false, nullptr},
      {R"("\ude00")", false, nullptr},
      {R"("\u12")", false, nullptr},
      {R"("\q")", false, nullptr},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.text) + ",";
    Scanner in(text);
    const StringToken token = in.string_token();
    ASSERT_EQ(token.text, c.text) << c.text;
    EXPECT_EQ(token.plain, c.plain) << c.text;
    EXPECT_TRUE(in.consume(',')) << c.text;
    std::string scratch;
    std::string_view content;
    const bool decoded = decode_string(token, scratch, content);
    EXPECT_EQ(decoded, c.content != nullptr) << c.text;
    if (decoded && c.content != nullptr) {
      EXPECT_EQ(content, c.content) << c.text;
    }
  }
  for (const char* text : {"\"never closed", "\"ends in an escape\\", "'single'", "x"}) {
    Scanner in(text);
    EXPECT_TRUE(in.string_token().text.empty()) << text;
  }
}

// A raw control character is refused wherever it stands in a long string,
// and the bytes just above it (space, delete, non-ASCII) are not.
TEST(ScannerString, RawControlCharactersAnywhereAreRefused) {
  const std::string escaped_base = std::string(20, 'a') + "\\n" + std::string(20, 'b');  // not plain
  for (size_t at = 0; at < escaped_base.size(); ++at) {
    for (const char c : {'\x00', '\x01', '\x1f', ' ', '\x7f'}) {
      if (escaped_base[at] == '\\' || (at > 0 && escaped_base[at - 1] == '\\')) continue;
      std::string content = escaped_base;
      content[at] = c;
      const std::string text = "\"" + content + "\"";
      Scanner in(text);
      const StringToken token = in.string_token();
      ASSERT_EQ(token.text, text);
      std::string scratch;
      std::string_view decoded;
      EXPECT_EQ(decode_string(token, scratch, decoded), static_cast<unsigned char>(c) >= 0x20)
          << "byte " << static_cast<int>(c) << " at " << at;
    }
  }
  const std::string text = "\"" + std::string(20, 'a') + "\xc3\xa9\\n" + std::string(20, 'b') + "\"";
  Scanner in(text);
  std::string scratch;
  std::string_view decoded;
  ASSERT_TRUE(decode_string(in.string_token(), scratch, decoded));
  EXPECT_EQ(decoded, std::string(20, 'a') + "\xc3\xa9\n" + std::string(20, 'b'));
}

TEST(ScannerTokens, ScalarsStopAtTheirDelimiter) {
  Scanner in(" true,-12.5e+3 ]null}");
  EXPECT_EQ(in.scalar_token(), "true");
  EXPECT_TRUE(in.consume(','));
  EXPECT_EQ(in.scalar_token(), "-12.5e+3");
  EXPECT_FALSE(in.consume('}'));
  EXPECT_TRUE(in.consume(']'));
  EXPECT_TRUE(in.consume_text("null"));
  EXPECT_FALSE(in.at_end());
  EXPECT_TRUE(in.consume('}'));
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(in.peek(), '\0');
  EXPECT_FALSE(in.consume('\0'));
}

}  // namespace
}  // namespace vl::json

namespace {

// Text handed out a few bytes at a time, as a transfer delivers it.
class PieceArrival final : public vl::json::Arrival {
 public:
  PieceArrival(std::string_view text, size_t piece) : text_(text), piece_(piece) {}
  const char* more(const char* end) override {
    const char* whole = text_.data() + text_.size();
    return end + std::min(piece_, static_cast<size_t>(whole - end));
  }

 private:
  std::string_view text_;
  size_t piece_;
};

// Every token and skipped value of `text`, in order, as the scanner reports them.
std::string walk(vl::json::Scanner& in) {
  std::string seen;
  while (!in.at_end()) {
    const char c = in.peek();
    if (c == '{' || c == '[' || c == '}' || c == ']' || c == ',' || c == ':') {
      seen += c;
      in.consume(c);
    } else if (c == '"') {
      const auto token = in.string_token();
      if (token.text.empty()) return seen + "<cut string>";
      seen += std::string(token.text) + (token.plain ? "p" : "e");
    } else if (c == '<') {
      return seen + "<stop>";
    } else {
      const auto token = in.scalar_token();
      if (token.empty()) return seen + "<bad>";
      seen += std::string(token) + " ";
    }
  }
  return seen;
}

}  // namespace

// Text that arrives in pieces reads as the whole text does, whatever byte
// a piece ends on: inside a string, an escape, a literal or a number.
TEST(ScannerArrival, PiecesReadAsTheWholeText) {
  const std::string texts[] = {
      R"({"a": "plain", "b": "es\"caped\\", "c": [1, -2.5e3, true, null], "d": {}})",
      R"(  [ "x\u00e9y" , 12345678901234567890 , false ]  )",
      R"({"a": "cut)",
  };
  for (const std::string& text : texts) {
    vl::json::Scanner whole(text);
    const std::string expected = walk(whole);
    for (size_t piece : {1, 2, 3, 5, 7, 64}) {
      SCOPED_TRACE(text + " in pieces of " + std::to_string(piece));
      PieceArrival arrival(text, piece);
      vl::json::Scanner in(std::string_view(text.data(), 0), &arrival);
      EXPECT_EQ(walk(in), expected);
    }
  }
}

// Passing over containers gives the same end when the text arrives in
// pieces, with escapes and brackets inside strings across the piece ends.
TEST(ScannerArrival, SkipAcrossPieces) {
  std::string text = R"({"k": "a \\\" ] } \\", "l": [[{"m": "\"]"}]]})";
  text += std::string(150, ' ') + R"({"deep": [1, "\\", {"x": "}}}"}]} tail)";
  for (size_t piece : {1, 3, 63, 64, 65, 100}) {
    SCOPED_TRACE(piece);
    vl::json::Scanner whole(text);
    PieceArrival arrival(text, piece);
    vl::json::Scanner in(std::string_view(text.data(), 0), &arrival);
    for (int value = 0; value < 2; ++value) {
      ASSERT_TRUE(whole.skip_value());
      ASSERT_TRUE(in.skip_value());
      EXPECT_EQ(in.position(), whole.position());
    }
    EXPECT_EQ(in.scalar_token(), "tail");
  }
}

// A container the text never closes fails once nothing more arrives.
TEST(ScannerArrival, UnclosedContainerFailsAtTheEnd) {
  const std::string text = R"([{"a": "\\"}, [1, 2)" + std::string(100, ' ');
  PieceArrival arrival(text, 7);
  vl::json::Scanner in(std::string_view(text.data(), 0), &arrival);
  EXPECT_FALSE(in.skip_value());
}
