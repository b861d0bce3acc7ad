// Every text written to a YAML settings file reads back unchanged, and is
// written plain only when no YAML reader would take it for something else.

#include <string>

#include <gtest/gtest.h>

#include "platform/settings/config_format.hpp"
#include "platform/settings/scalar_type.hpp"
#include "platform/settings/store.hpp"
#include "platform/text/strings.hpp"
#include "settings_test_util.hpp"

namespace vl::settings {
namespace {

using testing::TempDir;

using namespace std::string_literals;

// Each text here could be taken by a YAML reader for something other than a string, or needs
// escaping to survive. The NUL case needs the s suffix: as a plain literal it would end at the NUL
// byte and test only "nul". The byte order mark stands apart from "bom" because a hex escape
// swallows every hex digit after it, so the b would join the \xbf.
const std::string kTrickyTexts[] = {
    "",
    "true",
    "123",
    "0x1F",
    "null",
    "~",
    "a: b",
    "- x",
    "#x",
    " lead",
    "trail ",
    "@x",
    "\"q\"",
    "multi\nline",
    "ünïcode",
    "*ref",
    "&a",
    "!tag",
    "%x",
    "`x`",
    "{x}",
    "[x]",
    ",",
    "?",
    "yes",
    "no",
    "on",
    "1e3",
    ".inf",
    "NULL",
    "'",
    "a #b",
    "a#b",
    "key:",
    "---",
    "...",
    "tab\there",
    "cr\r",
    "nul\0x"s,
    "\x7f",
    "\xc2\x85",
    "\xe2\x80\xa8",
    "\xef\xbb\xbf"
    "bom",
    "\\",
    "-",
    "- ",
    ":",
    "https://x/y?z=1",
    "1_000",
    "2001-12-14",
    "+1",
    "-.5",
    "0o17",
    "190:20:30",
    "=",
    "<<",
    "Off",
    "y",
    "a\"b'c",
    "trailing\n",
};

TEST(YamlRoundTrip, EveryTextReadsBackUnchanged) {
  TempDir dir;
  const std::string path = dir.file("round.yml");
  for (const std::string& text : kTrickyTexts) {
    Store writer;
    writer.Set("k", text);
    // The text is tested as a key too. Empty texts and texts with a NUL byte are tested as values
    // only, so "other" takes their place, and the same condition skips the key check below. The
    // list must not hold "k" itself, as both entries would then share one key.
    writer.Set(text.empty() || text.find('\0') != std::string::npos ? "other" : text, "as key");
    ASSERT_TRUE(writer.write_config_as(path)) << text;
    Store reader;
    reader.set_config_file(path);
    auto done = reader.read_in_config();
    ASSERT_TRUE(done) << "[" << text << "]: " << done.error().message() << "\n" << testing::read_file(path);
    // The reader is a fresh Store, so the value can't be left over from the writer, and the layer
    // shows that it came from the file.
    const Lookup found = reader.find("k");
    EXPECT_EQ(found.layer, Layer::File) << "[" << text << "]";
    EXPECT_EQ(found.value, text) << testing::read_file(path);
    if (!text.empty() && text.find('\0') == std::string::npos) {
      // The key is asked for in lower case, so "Off" is looked up as "off" and "NULL" as "null".
      EXPECT_EQ(reader.get_string(vl::text::to_lower_ascii(text)), "as key") << testing::read_file(path);
    }
  }
}

struct ScalarCase {
  std::string text;
  std::string written;
};

// These pairs fix the exact spelling written. "a:b" stays plain because no space follows the
// colon, while "a: b" would read as a mapping. "1st" starts with a digit but is no number, so it
// needs no quotes.
const ScalarCase kScalarCases[] = {
    {"", "\"\""},
    {"plain text", "plain text"},
    {"https://api.example.net/graphql/", "https://api.example.net/graphql/"},
    {"a:b", "a:b"},
    {"ünïcode", "ünïcode"},
    {"true", "\"true\""},
    {"yes", "\"yes\""},
    {"123", "\"123\""},
    {"1e3", "\"1e3\""},
    {".inf", "\".inf\""},
    {"~", "\"~\""},
    {"a: b", "\"a: b\""},
    {"multi\nline", "\"multi\\nline\""},
    {"\"q\"", "\"\\\"q\\\"\""},
    {"\x01", "\"\\x01\""},
    {"\xc2\x85", "\"\\u0085\""},
    {"1st", "1st"},
};

TEST(YamlScalar, TextsArePlainUnlessQuotingIsNeeded) {
  for (const ScalarCase& c : kScalarCases) EXPECT_EQ(yaml_scalar(Node::text_value(c.text)), c.written) << c.text;
}

TEST(YamlScalar, PlainValuesOfTheFileStayPlain) {
  // The same kind of spelling that text_value gets quoted stays bare here: "123" as text is
  // written with quotes, 12345 as a plain value without.
  for (const char* text : {"12345", "true", "1.50", "0x1F"}) EXPECT_EQ(yaml_scalar(Node::plain_value(text)), text);
  EXPECT_EQ(yaml_scalar(Node::plain_value("a: b")), "\"a: b\"") << "plain only when it reads back the same";
}

struct PlainCase {
  std::string text;
  std::string json;
};

// Plain scalars of the file keep their type in JSON; everything else is text.
const PlainCase kPlainCases[] = {
    {"12345", "12345"},
    {"-7", "-7"},
    {"+7", "7"},
    {"007", "7"},
    {"0x1F", "31"},
    {"0o17", "15"},
    {"1.50", "1.5"},
    {"1e3", "1000"},
    {".5", "0.5"},
    {"true", "true"},
    {"False", "false"},
    {"null", "null"},
    {"yes", "\"yes\""},
    {"1_000", "\"1_000\""},
    {".inf", "\".inf\""},
    {"abc", "\"abc\""},
    {"99999999999999999999", "1e+20"},
};

TEST(PlainScalars, JsonKeepsTheirType) {
  // 0o17 is octal, 1 * 8 + 7 = 15, but 007 is read as decimal 7. Twenty nines exceed the largest
  // unsigned 64-bit integer, so that case prints as the floating-point 1e+20.
  for (const PlainCase& c : kPlainCases) {
    TempDir dir;
    testing::write_file(dir.file("in.yml"), "v: " + c.text + "\n");
    Store store;
    store.set_config_file(dir.file("in.yml"));
    ASSERT_TRUE(store.read_in_config()) << c.text;
    if (c.text != "null") {
      EXPECT_EQ(store.get_string("v"), c.text) << "reading keeps the text as written";
    }
    // Only the path tells the store which format to write, so the .json ending matters.
    ASSERT_TRUE(store.write_config_as(dir.file("out.json")));
    EXPECT_EQ(testing::read_file(dir.file("out.json")), "{\n  \"v\": " + c.json + "\n}") << c.text;
  }
}

}  // namespace
}  // namespace vl::settings
