#include "platform/json/text_read.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/json/codec.hpp"
#include "test_records.hpp"

namespace vl::json::testing {
namespace {

// Every kind of member that is read straight from text.
struct Row {
  std::string name;
  bool flag = false;
  int64_t num = 0;
  std::optional<std::string> opt;
  std::optional<bool> maybe_flag;
  List<std::string> tags;
  Inner child;
  std::optional<Inner> opt_child;
  Timestamp when;
  std::optional<Timestamp> opt_when;
  std::vector<std::optional<Inner>> maybe_items;
  List<Event> events;
  Flexible count;
  std::optional<Flexible> opt_count;
  const Row* parent = nullptr;
  static const RecordDesc& describe() {
    static const RecordDesc kD = record<Row>("Row", {
                                                        field<&Row::name>("name"),
                                                        field<&Row::flag>("flag", OmitEmpty),
                                                        field<&Row::num>("num"),
                                                        field<&Row::opt>("opt"),
                                                        field<&Row::maybe_flag>("maybe_flag"),
                                                        excluded<&Row::parent>(),
                                                        field<&Row::tags>("tags"),
                                                        field<&Row::child>("child"),
                                                        field<&Row::opt_child>("opt_child"),
                                                        field<&Row::when>("when"),
                                                        field<&Row::opt_when>("opt_when"),
                                                        field<&Row::maybe_items>("maybe_items"),
                                                        field<&Row::events>("events"),
                                                        field<&Row::count>("count"),
                                                        field<&Row::opt_count>("opt_count"),
                                                    });
    return kD;
  }
};

// A row that already holds values in every member, as a reused element
// does: a replacing read must leave none of them behind.
const char* const kStale =
    R"({"name":"old","flag":true,"num":9,"opt":"o","maybe_flag":true,"tags":["x","y","z"],)"
    R"("child":{"key":"k","negate":true},"opt_child":{"key":"ok"},"when":"2020-01-01T00:00:00Z",)"
    R"("opt_when":"2020-01-01T00:00:00Z","maybe_items":[{"key":"a"},{"key":"b"},null],)"
    R"("events":[{"id":"e1","steps":[{"order":1}]},{"id":"e2"}],"count":5,"opt_count":6})";

// What a replacing read of the parsed text leaves in a stale row, written
// out; nullopt when that read refuses the text.
std::optional<std::string> parsed(const std::string& text) {
  simdjson::dom::parser p;
  Row row;
  EXPECT_TRUE(decode(dom(p, kStale), row));
  auto doc = p.parse(text);
  if (doc.error() != simdjson::SUCCESS || !decode(doc.value(), replacing(row))) return std::nullopt;
  return encode(row);
}

// The same read straight from the text; nullopt when it is declined.
std::optional<std::string> read_from_text(const std::string& text) {
  simdjson::dom::parser p;
  Row row;
  EXPECT_TRUE(decode(dom(p, kStale), row));
  Scanner in(text);
  if (!refill_from_text(replacing(row), in) || !in.at_end()) return std::nullopt;
  return encode(row);
}

// Plain texts are taken, and leave what the parse tree's read leaves.
TEST(TextRead, PlainTextsReadAsTheirParseTreeWould) {
  const std::string texts[] = {
      R"({"name":"n","flag":true,"num":7,"opt":"x","maybe_flag":false,"tags":["a"],"child":{"key":"c"},)"
      R"("opt_child":{"key":"d","negate":true},"when":"2024-05-01T10:00:00.5+02:00","opt_when":null,)"
      R"("maybe_items":[null,{"key":"m"}],"events":[{"id":"e","steps":[{"order":2,"events":[]}]}],)"
      R"("count":"42","opt_count":-7})",
      R"({})",
      "null",
      R"({"name":null,"flag":null,"num":null,"opt":null,"maybe_flag":null,"tags":null,"child":null,)"
      R"("opt_child":null,"when":null,"opt_when":null,"maybe_items":null,"events":null,"opt_count":null})",
      R"({"tags":[],"maybe_items":[],"events":[{"id":"only"}]})",
      R"({"name":"\u00e9\ud83d\ude00 \"q\" \\ \/ é ☃","opt":"\t\n"})",
      // members in any order, and members the record does not describe
      R"({"num":3,"unknown":{"deep":[1,-2.5,"s\u0041",true,false,null,{}]},"name":"z","also":[]})",
      // a key in another case names its member, as it does for the parse tree
      R"({"NAME":"upper","Num":4})",
      " {\n  \"name\" : \"spaced\" ,\n  \"tags\" : [ \"a\" , \"b\" ]\n } ",
  };
  for (const std::string& text : texts) {
    auto got = read_from_text(text);
    ASSERT_TRUE(got) << "declined: " << text;
    EXPECT_EQ(*got, parsed(text)) << text;
  }
}

// Texts the parse tree's read refuses are declined, so the usual read
// reports them; texts it reads otherwise than plainly are declined too.
TEST(TextRead, DeclinesWhatTheUsualReadRefusesOrMayReadOtherwise) {
  const std::string refused[] = {
      R"({"flag":"yes"})",
      R"({"flag":tru})",
      R"({"num":1.5})",
      R"({"num":"3"})",
      R"({"num":9223372036854775808})",
      R"({"tags":{}})",
      R"({"tags":[1]})",
      R"({"child":[]})",
      R"({"when":"yesterday"})",
      R"({"count":true})",
      R"({"name":"a raw	tab"})",
      R"({"name":"\ud800 lone"})",
      "{\"name\":\"bad \xff byte\"}",
      R"({"name":"n",})",
      R"({"name":"n" "num":1})",
      R"({"tags":["a",]})",
      R"({"name":"cut short)",
      // members the record does not describe are checked as a parser would
      R"({"unknown":[1,]})",
      R"({"unknown":{"a" 1}})",
      R"({"unknown":tru})",
      R"({"unknown":01})",
      R"({"unknown":1.})",
      R"({"unknown":-})",
      R"({"unknown":"\x"})",
      "{\"unknown\":\"\xc0\xaf\"}",
      R"({"unknown":{"k\q":1}})",
  };
  for (const std::string& text : refused) {
    EXPECT_FALSE(parsed(text)) << "the test expects the usual read to refuse " << text;
    EXPECT_FALSE(read_from_text(text)) << text;
  }
  const std::string unusual[] = {
      R"({"name":"a","name":"twice"})",  // the parse tree's read merges
      R"({"n\u0061me":"escaped key"})",  // read under its unescaped key
      R"({"num":-0})",                   // a parser's own integer form
      R"({"unknown":1e400})",            // numbers a parser may refuse
      R"({"unknown":123456789012345678901234})",
      R"({"count":null})",  // only the type knows its null
      R"({"count":"1\u0030"})",
  };
  for (const std::string& text : unusual) EXPECT_FALSE(read_from_text(text)) << text;
}

// A row whose events hold steps holding events, `levels` deep.
std::string nested_events(int levels) {
  std::string text = R"({"events":)";
  for (int i = 0; i < levels; ++i) text += R"([{"id":"e","steps":[{"events":)";
  text += "null";
  for (int i = 0; i < levels; ++i) text += "}]}]";
  return text + "}";
}

// Nesting deeper than any answer is declined before it can use up the
// stack, in members the record describes and in others alike.
TEST(TextRead, DeepNestingIsDeclined) {
  std::string deep_unknown = R"({"unknown":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
  EXPECT_FALSE(read_from_text(deep_unknown));
  EXPECT_FALSE(read_from_text(nested_events(200)));
  // Nesting an answer may have is taken.
  const std::string shallow = nested_events(10);
  ASSERT_TRUE(read_from_text(shallow));
  EXPECT_EQ(read_from_text(shallow), parsed(shallow));
}

// Kinds without a text reading, and merging references, are declined.
TEST(TextRead, TypesReadOnlyFromParseTreesAreDeclined) {
  for (const char* text : {R"({"name":"n","ratio":1.5})", R"({"counts":{"a":1}})", R"({"extra":"free"})"}) {
    Sample sample;
    Scanner in(text);
    EXPECT_FALSE(refill_from_text(replacing(sample), in)) << text;
  }
  Inner inner;
  Scanner merge(R"({"key":"k"})");
  EXPECT_FALSE(refill_from_text(ref(inner), merge));
  std::vector<bool> flags;
  Scanner bools("[true]");
  EXPECT_FALSE(refill_from_text(replacing(flags), bools));
}

}  // namespace
}  // namespace vl::json::testing
