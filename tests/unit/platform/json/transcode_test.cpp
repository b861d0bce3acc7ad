#include "platform/json/transcode.hpp"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/json/codec.hpp"
#include "platform/json/dom_value.hpp"
#include "test_records.hpp"

namespace vl::json::testing {
namespace {

// Every kind of member the transcoder writes itself.
struct Plain {
  std::string Name;
  std::string note;
  bool Flag = false;
  int64_t num = 0;
  std::optional<std::string> opt;
  std::optional<bool> opt_omit;
  std::optional<std::string> opt_note;
  std::optional<int64_t> opt_num;
  List<std::string> tags;
  List<std::string> tags_omit;
  Inner child;
  std::optional<Inner> opt_child;
  Timestamp when;
  std::optional<Timestamp> opt_when;
  std::vector<std::optional<Inner>> maybe_items;
  std::vector<Inner> items;
  List<Event> Events;
  const Plain* parent = nullptr;
  static const RecordDesc& describe() {
    static const RecordDesc kD = record<Plain>("Plain", {
                                                            field<&Plain::Name>("name"),
                                                            field<&Plain::note>("note", OmitEmpty),
                                                            field<&Plain::Flag>("flag", OmitEmpty),
                                                            field<&Plain::num>("num", OmitEmpty),
                                                            field<&Plain::opt>("opt"),
                                                            field<&Plain::opt_omit>("opt_omit", OmitEmpty),
                                                            field<&Plain::opt_note>("opt_note", OmitEmpty),
                                                            field<&Plain::opt_num>("opt_num", OmitEmpty),
                                                            excluded<&Plain::parent>(),
                                                            field<&Plain::tags>("tags"),
                                                            field<&Plain::tags_omit>("tags_omit", OmitEmpty),
                                                            field<&Plain::child>("child"),
                                                            field<&Plain::opt_child>("opt_child", OmitEmpty),
                                                            field<&Plain::when>("when"),
                                                            field<&Plain::opt_when>("opt_when", OmitEmpty),
                                                            field<&Plain::maybe_items>("maybe_items"),
                                                            field<&Plain::items>("items", OmitEmpty),
                                                            field<&Plain::Events>("events"),
                                                        });
    return kD;
  }
};

// A page of a paged answer: one list and a token.
struct Page {
  List<Plain> items;
  std::optional<std::string> token;
  std::string cursor;
  static const RecordDesc& describe() {
    static const RecordDesc kD = record<Page>("Page", {
                                                          field<&Page::items>("items"),
                                                          field<&Page::token>("token", OmitEmpty),
                                                          field<&Page::cursor>("cursor"),
                                                      });
    return kD;
  }
};

// What reading `text` into a fresh T and writing it gives.
template <class T>
std::string read_then_write(const std::string& text, int indent) {
  simdjson::dom::parser p;
  T value{};
  EXPECT_TRUE(decode(dom(p, text), value)) << text;
  std::string out;
  Writer w(out, indent);
  write(w, value);
  return out;
}

// What the transcoder writes of `text`, which must be one value alone.
std::optional<std::string> transcoded(const TypeDesc& type, const std::string& text, int indent) {
  Scanner in(text);
  std::string out;
  Writer w(out, indent);
  if (!transcode(type, in, w) || !in.at_end()) return std::nullopt;
  return out;
}

// Answers in the plain form: written exactly as a read and a write would,
// compact and indented.
TEST(Transcode, PlainAnswersComeOutAsReadingAndWritingGives) {
  const std::string answers[] = {
      R"({"name":"n","note":"a note","flag":true,"num":7,"opt":"o","opt_omit":false,"opt_note":"o n",)"
      R"("opt_num":-3,"tags":["a","b"],"tags_omit":["t"],"child":{"key":"c","negate":true},"opt_child":{"key":"oc"},)"
      R"("when":"2024-05-01T10:00:00.000Z","opt_when":"2024-05-01T10:00:00.5+02:00",)"
      R"("maybe_items":[{"key":"m"},null],"items":[{"key":"i1"},{"key":"i2","negate":true}],)"
      R"("events":[{"id":"e","steps":[{"order":1,"events":[]}]},null]})",
      R"({})",
      R"({"name":null,"note":null,"flag":null,"num":null,"opt":null,"opt_omit":null,"tags":null,)"
      R"("tags_omit":null,"child":null,"opt_child":null,"when":null,"opt_when":null,)"
      R"("maybe_items":null,"items":null,"events":null})",
      R"({"note":"","flag":false,"num":0,"opt":"","opt_note":"","opt_num":0,"tags":[],"tags_omit":[ ],)"
      R"("opt_child":{},"items":[]})",
      R"({"name":"\u00e9\ud83d\ude00 \"q\" \\ \/ \u2028 </script> & é ☃","note":"\t\n","num":-922337203685477580})",
      R"({"when":"1999-12-31T23:59:59-05:00","events":[{"steps":null},{"id":"only"}]})",
      R"({"num" : 120 ,"child":{"negate":false}, "opt_when":"2024-02-29T00:00:00.123456789Z"})",
      " {\n  \"name\": \"spaced\",\n  \"tags\": [ \"a\" , \"b\" ]\n } ",
      R"({"name":"<b>bold</b> & co","note":"x<y","opt_note":"&","tags":["<t>"],"child":{"key":"a>b"}})",
      R"({"name":"\u003cb\u003e \u0026 \"q\" \\ \n\r\t\b\f","note":"\u003C\u0026","tags":["\u003e"]})",
      R"({"name":")" + std::string(5000, '&') + R"(","note":")" + std::string(4094, '<') + R"("})",
  };
  for (const auto& answer : answers) {
    for (int indent : {0, 4}) {
      auto got = transcoded(type_of<Plain>(), answer, indent);
      ASSERT_TRUE(got) << "not taken as plain: " << answer;
      EXPECT_EQ(*got, read_then_write<Plain>(answer, indent)) << answer;
    }
  }
}

// A string's content is taken as it came only when the writer would write
// the same for the text it stands for: its own escapes for quotes,
// backslashes, line breaks, tabs and markup. Anything else, though the
// writer may write it the same, gets the closer look.
TEST(Transcode, AStringIsCopiedOnlyWhenWrittenAsItCame) {
  struct Case {
    std::string_view content;
    bool as_is;
  };
  for (const Case c :
       {Case{"plain", true}, Case{R"(\u003ca\u003e \u0026 \" \\ \n \r \t \b \f)", true}, Case{R"(\u003C)", false},
        Case{R"(\/)", false}, Case{R"(\u0041)", false}, Case{R"(\u00e9)", false}, Case{R"(\u2028)", false},
        Case{"caf\xc3\xa9", false}, Case{"<&>", false}, Case{R"(\u003)", false}, Case{R"(ends \)", false}}) {
    EXPECT_EQ(written_as_is(c.content), c.as_is) << c.content;
    if (!c.as_is) continue;
    const std::string quoted = "\"" + std::string(c.content) + "\"";
    std::string scratch;
    std::string_view text;
    ASSERT_TRUE(decode_string(StringToken{quoted, false}, scratch, text)) << c.content;
    std::string written;
    append_quoted(written, text);
    EXPECT_EQ(written, quoted);
  }
}

// Anything else is left to the usual read: the transcoder says so rather
// than guess, and never takes what a read refuses.
TEST(Transcode, OtherFormsAreLeftToTheUsualRead) {
  const char* const answers[] = {
      R"({"NAME":"another case"})",
      R"({"n\u0061me":"an escaped key"})",
      R"({"name":"a","name":"twice"})",
      R"({"unknown":1})",
      R"({"flag":"yes"})",
      R"({"flag":tru})",
      R"({"num":1.5})",
      R"({"num":1e3})",
      R"({"num":-0})",
      R"({"num":007})",
      R"({"num":9223372036854775808})",
      R"({"num":"3"})",
      R"({"tags":{}})",
      R"({"tags":[1]})",
      R"({"child":[]})",
      R"({"items":[{"key":1}]})",
      R"({"when":"yesterday"})",
      R"({"when":"2024-02-30T00:00:00Z"})",
      R"({"name":"a raw	tab"})",
      R"({"name":"\ud800 lone"})",
      R"({"name":"\udc00 low half first"})",
      R"({"name":"\x bad escape"})",
      R"({"name":"cut short)",
      "{\"name\":\"bad \xff byte\"}",
      "{\"name\":\"overlong \xc0\xaf slash\"}",
      R"({"name":"n",})",
      R"({"name":"n" "note":"no comma"})",
      R"({"tags":["a",]})",
      R"({"tags":["a" "b"]})",
      R"({"flag":true1})",
      R"({"num":12abc})",
      R"({"name":nul})",
      R"({"name":nullx})",
      R"({"name":"n"})"
      " trailing",
      R"([])",
  };
  for (const char* answer : answers) EXPECT_FALSE(transcoded(type_of<Plain>(), answer, 4)) << answer;
  // Members of kinds the transcoder does not write take the usual read.
  EXPECT_FALSE(transcoded(type_of<Sample>(), R"({"name":"n"})", 0));
  EXPECT_FALSE(transcoded(type_of<Map<int64_t>>(), R"({"a":1})", 0));
  EXPECT_FALSE(transcoded(type_of<double>(), "1.5", 0));
}

// Members may come in any order: each is written where its description
// puts it, so the text is what a read and a write give, and what the same
// members in described order give.
TEST(Transcode, MembersInAnyOrderComeOutAsInDescribedOrder) {
  struct Case {
    const char* in_order;
    const char* other_order;
  };
  const Case cases[] = {
      {R"({"name":"n","note":"out of order"})", R"({"note":"out of order","name":"n"})"},
      {R"({"opt_child":{"key":"k","negate":true}})", R"({"opt_child":{"negate":true,"key":"k"}})"},
      // every member reversed, nested records and list elements too
      {R"({"name":"n","note":"a note","flag":true,"num":7,"opt":"o","opt_omit":false,"tags":["a","b"],)"
       R"("tags_omit":["t"],"child":{"key":"c","negate":true},"opt_child":{"key":"oc"},)"
       R"("when":"2024-05-01T10:00:00.000Z","opt_when":"2024-05-01T10:00:00.5+02:00",)"
       R"("maybe_items":[{"key":"m"},null],"items":[{"key":"i1"},{"key":"i2","negate":true}],)"
       R"("events":[{"id":"e","steps":[{"order":1,"events":[]}]},null]})",
       R"({"events":[{"steps":[{"events":[],"order":1}],"id":"e"},null],)"
       R"("items":[{"key":"i1"},{"negate":true,"key":"i2"}],"maybe_items":[{"key":"m"},null],)"
       R"("opt_when":"2024-05-01T10:00:00.5+02:00","when":"2024-05-01T10:00:00.000Z",)"
       R"("opt_child":{"key":"oc"},"child":{"negate":true,"key":"c"},"tags_omit":["t"],)"
       R"("tags":["a","b"],"opt_omit":false,"opt":"o","num":7,"flag":true,"note":"a note","name":"n"})"},
      // shuffled, with nulls, blanks and members that do not come
      {R"({"name":"s","flag":false,"num":null,"tags":[],"child":{"negate":true},"when":null})",
       R"( { "child" : { "negate" : true } , "num":null, "name":"s" ,"when":null,"tags":[ ],"flag":false } )"},
      // in order but for one member that does not come, then out of order
      {R"({"name":"g","num":2,"opt":"o","items":[{"key":"x"}]})",
       R"({"name":"g","opt":"o","items":[{"key":"x"}],"num":2})"},
      // in described order with members left out
      {R"({"name":"g","num":2,"items":[{"key":"x"}]})", R"({"name":"g","num":2,"items":[{"key":"x"}]})"},
      // escaped and non-ASCII values keep their reading
      {R"({"name":"\u00e9 <b>","note":"\t"})", R"({"note":"\t","name":"\u00e9 <b>"})"},
  };
  for (const auto& c : cases) {
    for (int indent : {0, 4}) {
      auto in_order = transcoded(type_of<Plain>(), c.in_order, indent);
      auto other_order = transcoded(type_of<Plain>(), c.other_order, indent);
      ASSERT_TRUE(in_order) << c.in_order;
      ASSERT_TRUE(other_order) << "not taken: " << c.other_order;
      EXPECT_EQ(*other_order, *in_order) << c.other_order;
      EXPECT_EQ(*other_order, read_then_write<Plain>(c.other_order, indent)) << c.other_order;
    }
  }
}

// Out of order, a member twice, a key that names no member, a key that is
// not plain or a bad value are still left to the usual read.
TEST(Transcode, MembersOutOfOrderAreDeclinedUnlessPlain) {
  const char* const answers[] = {
      R"({"num":1,"name":"a","num":2})",
      R"({"note":"n","name":"a","note":"m"})",
      R"({"name":"a","note":"b","name":"c"})",
      R"({"name":"a","num":1,"note":"b","num":1})",
      R"({"num":1,"name":"a","unknown":1})",
      R"({"num":1,"n\u0061me":"a"})",
      R"({"num":1,"NAME":"a"})",
      R"({"num":1,"flag":tru})",
      R"({"num":1,"flag":"yes"})",
      R"({"num":1,"name":"a",})",
      R"({"num":1,"name":"a")",
      R"({"num":1,"tags":["a"]]})",
      R"({"num":1,"name":"a" "note":"b"})",
      R"({"num":1,"child":{"negate":true,"key":"k","negate":false}})",
  };
  for (const char* answer : answers) EXPECT_FALSE(transcoded(type_of<Plain>(), answer, 4)) << answer;
}

// Time stamps in the form they are written in are copied, others read and
// written: either way the text is what a read and a write give. Those a
// read refuses are declined.
TEST(Transcode, TimestampsComeOutAsReadingAndWritingGives) {
  const char* const written[] = {
      "2024-05-01T10:00:00Z",         "2024-05-01T10:00:00.5Z",         "2024-05-01T10:00:00.500Z",
      "2024-05-01T10:00:00.000Z",     "2024-05-01T10:00:00+02:00",      "2024-05-01T10:00:00.5+02:00",
      "2024-05-01T10:00:00.50+02:00", "2024-05-01T10:00:00+00:00",      "2024-05-01T10:00:00-00:00",
      "2024-05-01T10:00:00-05:30",    "0001-01-01T00:00:00Z",           "2024-02-29T23:59:59.123456789Z",
      "0000-01-01T00:30:00+01:00",    R"(2024-05-01T10:00:00\u002e5Z)",
  };
  for (const char* when : written) {
    for (int indent : {0, 4}) {
      const std::string answer = std::string(R"({"when":")") + when + R"(","opt_when":")" + when + R"("})";
      auto got = transcoded(type_of<Plain>(), answer, indent);
      ASSERT_TRUE(got) << answer;
      EXPECT_EQ(*got, read_then_write<Plain>(answer, indent)) << answer;
      const std::string alone = std::string("\"") + when + "\"";
      auto got_alone = transcoded(type_of<Timestamp>(), alone, indent);
      ASSERT_TRUE(got_alone) << alone;
      EXPECT_EQ(*got_alone, read_then_write<Timestamp>(alone, indent)) << alone;
    }
  }
  for (const char* when : {"2024-05-01t10:00:00Z", "2024-05-01T10:00:00z", "2024-05-01T10:00:00+24:00",
                           "2024-04-31T00:00:00Z", "2024-05-01T10:00:00.Z", "2024-05-01T10:00:00Z "}) {
    EXPECT_FALSE(transcoded(type_of<Plain>(), std::string(R"({"when":")") + when + R"("})", 0)) << when;
  }
}

struct WithFlexible {
  Flexible n;
  std::optional<Flexible> opt;
  std::vector<Flexible> all;
  static const RecordDesc& describe() {
    static const RecordDesc kD = record<WithFlexible>("WithFlexible", {
                                                                          field<&WithFlexible::n>("n"),
                                                                          field<&WithFlexible::opt>("opt", OmitEmpty),
                                                                          field<&WithFlexible::all>("all"),
                                                                      });
    return kD;
  }
};

// A custom scalar is copied from the text when the token is one a parse
// tree gives back unchanged; every other spelling takes the usual read,
// which alone knows how to refuse it.
TEST(Transcode, CustomScalarsThatReadFromTokensAreCopied) {
  for (const char* answer : {R"({"n":42,"opt":"7","all":[1,"-2",3]})", R"({"n":"0","opt":null,"all":[]})",
                             R"({"n":-922337203685477580,"all":null})"}) {
    for (int indent : {0, 4}) {
      auto got = transcoded(type_of<WithFlexible>(), answer, indent);
      ASSERT_TRUE(got) << answer;
      EXPECT_EQ(*got, read_then_write<WithFlexible>(answer, indent)) << answer;
    }
  }
  for (const char* answer :
       {R"({"n":"3\u0030"})", R"({"n":"\u0033"})", R"({"n":1.5})", R"({"n":1e3})", R"({"n":-0})",
        R"({"n":12345678901234567890})", R"({"n":true})", R"({"n":"x"})", R"({"n":""})", R"({"all":[1,"two"]})",
        // absent or null: only the type knows its zero value
        R"({"n":null})", R"({"all":[]})"}) {
    EXPECT_FALSE(transcoded(type_of<WithFlexible>(), answer, 4)) << answer;
  }
  // Without a way to read from tokens, a custom scalar is never copied.
  EXPECT_FALSE(transcoded(type_of<Count>(), "5", 0));
}

struct PageResult {
  bool taken = false;
  std::string text;
  Page record;
  PageList list;
  std::string_view answer;
};

PageResult take_page(std::string_view answer, ElementRange range, size_t before) {
  PageResult r;
  r.record.token = "stale";
  r.record.cursor = "stale";
  r.record.items.emplace(1);  // the list member is left alone
  Scanner in(answer);
  Writer w(r.text, 4);
  w.continue_array(before);
  r.taken = transcode_page(Page::describe(), in, &r.record, w, range, r.list) && in.at_end();
  r.answer = answer;
  return r;
}

// The elements written in pieces by a range each, as continuations of one
// array, make the array a read and a write of the whole list give.
TEST(TranscodePage, RangesWriteTheListInPieces) {
  const std::string page =
      R"({"items":[{"name":"a"},{"name":"b","tags":["x"]},{"name":"c"},{"name":"d"}],"token":"t2","cursor":"c"})";
  const std::string list = R"([{"name":"a"},{"name":"b","tags":["x"]},{"name":"c"},{"name":"d"}])";
  const std::string whole = read_then_write<std::vector<Plain>>(list, 4);

  std::string pieces = "[";
  for (ElementRange range : {ElementRange{0, 1}, ElementRange{1, 3}, ElementRange{3, 3}, ElementRange{3, SIZE_MAX}}) {
    PageResult r = take_page(page, range, range.first);
    ASSERT_TRUE(r.taken);
    EXPECT_EQ(r.list.count, 4u);
    EXPECT_EQ(r.record.token, "t2");
    EXPECT_EQ(r.record.cursor, "c");
    ASSERT_TRUE(r.record.items);
    EXPECT_EQ(r.record.items->size(), 1u);
    pieces += r.text;
  }
  Writer close(pieces, 4);
  close.continue_array(4);
  close.end_array();
  EXPECT_EQ(pieces, whole);
}

// Where the elements lie: the text from the first element to the one after
// the range, which a caller cuts out to leave the rest as a whole page.
TEST(TranscodePage, TellsWhereTheElementsLie) {
  PageResult r =
      take_page(R"({"items":[ {"name":"a"}, {"name":"b"} ,{"name":"c"}],"cursor":""})", ElementRange{0, 2}, 0);
  ASSERT_TRUE(r.taken);
  ASSERT_NE(r.list.first, nullptr);
  ASSERT_NE(r.list.after_range, nullptr);
  const size_t first = static_cast<size_t>(r.list.first - r.answer.data());
  const size_t after = static_cast<size_t>(r.list.after_range - r.answer.data());
  EXPECT_EQ(r.answer.substr(first, after - first), R"({"name":"a"}, {"name":"b"} ,)");

  r = take_page(R"({"items":[{"name":"a"}]})", ElementRange{0, 2}, 0);
  ASSERT_TRUE(r.taken);
  EXPECT_EQ(r.list.after_range, nullptr);  // nothing after the range
  EXPECT_EQ(r.list.count, 1u);
}

TEST(TranscodePage, AbsentMembersAreReadAsZeroAndOtherFormsDeclined) {
  PageResult r = take_page(R"({"items":null})", ElementRange{}, 0);
  ASSERT_TRUE(r.taken);
  EXPECT_EQ(r.list.count, 0u);
  EXPECT_EQ(r.text, "");
  EXPECT_FALSE(r.record.token);
  EXPECT_EQ(r.record.cursor, "");

  for (const char* page : {R"({"items":[],"token":5})", R"({"items":{}})", R"({"items":[],"extra":1})",
                           R"({"items":[{"name":1}]})", R"([])"}) {
    EXPECT_FALSE(take_page(page, ElementRange{}, 0).taken) << page;
  }
}

// A page's members come in any order, each once: the same elements are
// written and the same strings read as in described order.
TEST(TranscodePage, MembersInAnyOrder) {
  const std::string in_order = R"({"items":[{"name":"a"},{"note":"b","name":"c"}],"token":"t","cursor":"c"})";
  const PageResult plain = take_page(in_order, ElementRange{}, 0);
  ASSERT_TRUE(plain.taken);
  for (const char* page : {R"({"cursor":"c","token":"t","items":[{"name":"a"},{"name":"c","note":"b"}]})",
                           R"({"token":"t","items":[{"name":"a"},{"note":"b","name":"c"}],"cursor":"c"})"}) {
    PageResult r = take_page(page, ElementRange{}, 0);
    ASSERT_TRUE(r.taken) << page;
    EXPECT_EQ(r.text, plain.text) << page;
    EXPECT_EQ(r.list.count, 2u) << page;
    EXPECT_EQ(r.record.token, "t") << page;
    EXPECT_EQ(r.record.cursor, "c") << page;
  }
  for (const char* page : {R"({"items":[],"cursor":"a","items":[]})", R"({"cursor":"a","items":[],"cursor":"b"})",
                           R"({"cursor":"a","Items":[]})"}) {
    EXPECT_FALSE(take_page(page, ElementRange{}, 0).taken) << page;
  }
}

// Elements outside the range are passed over without being looked at (the
// part of the page that is written decides), whatever their strings hold;
// only the end of the text stops the pass.
TEST(TranscodePage, PassesOverElementsOutsideTheRange) {
  const char* const passed[] = {
      R"({"name":1})", R"({"name":"]}\"[{","tags":["\\",  "\""]})", R"([[{}],"}"])", R"("a string")", "null",
  };
  for (const char* element : passed) {
    const std::string page = std::string(R"({"items":[)") + element + R"(,{"name":"b"}],"cursor":"c"})";
    PageResult r = take_page(page, ElementRange{1, SIZE_MAX}, 1);
    EXPECT_TRUE(r.taken) << page;
    EXPECT_EQ(r.list.count, 2u) << page;
    EXPECT_EQ(r.record.cursor, "c") << page;
  }
  for (const char* cut : {R"({"items":[{"name":"b"},{"name":"unclosed}]})", R"({"items":[{"name":"b"},{"tags":[]})",
                          R"({"items":[{"name":"b"},{"name":"x\"}]})"}) {
    EXPECT_FALSE(take_page(cut, ElementRange{0, 1}, 0).taken) << cut;
  }
}

// Pages only: records with members other than lists and strings.
TEST(TranscodePage, DeclinesRecordsThatAreNotPages) {
  Scanner in(R"({"name":"n"})");
  std::string out;
  Writer w(out, 4);
  Plain record;
  PageList list;
  EXPECT_FALSE(transcode_page(Plain::describe(), in, &record, w, ElementRange{}, list));
}

}  // namespace
}  // namespace vl::json::testing
