/*
 * Checks the JSON text that encode writes and what decode leaves in a record, down to the wording
 * of its errors. Sample and Inner come from test_records.hpp; records defined inside a test
 * describe themselves through a static describe() that returns one RecordDesc by reference.
 * Several decode tests judge the outcome by encoding the record again, so a change in the written
 * form can fail them too. Key lookup is also tested apart from decoding, through RecordDesc::find.
 */
#include "platform/json/codec.hpp"

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "test_records.hpp"

namespace vl::json::testing {
namespace {

// Members missing here, such as note, flag and num, are the ones left out when empty. A member
// added to Sample that is written even when empty has to be added here at its declared place.
constexpr std::string_view kZeroSample =
    R"({"name":"","opt":null,"tags":null,"child":{"key":""},"total":0,"when":"0001-01-01T00:00:00Z","opt_when":null})";

TEST(Encode, OmitsEmptyMembersButNeverRecordsCustomScalarsOrTimestamps) { EXPECT_EQ(encode(Sample{}), kZeroSample); }

TEST(Encode, WritesEveryKindOfMemberInDeclarationOrder) {
  Sample s;
  s.Name = "n<&>";
  s.note = "x";
  s.Flag = true;
  s.num = -5;
  s.ratio = 0.25;
  s.opt = "";
  s.opt_omit = false;
  // Present and empty gives [] for tags, where the absent list in kZeroSample gives null.
  // tags_omit stays out in both cases.
  s.tags = std::vector<std::string>{};
  s.tags_omit = std::vector<std::string>{};  // empty counts as empty
  // std::map orders keys by byte value, so the upper-case B is written before a and b.
  s.counts = std::map<std::string, int64_t>{{"b", 1}, {"a", 2}, {"B", 3}};
  s.child.Negate = true;
  s.opt_child = Inner{};
  s.total.v = 7;
  // The trailing zeros of the fraction go, .500 becoming .5, but the +02:00 offset is kept rather
  // than turned into UTC.
  s.when = *Timestamp::parse("2021-06-01T10:00:00.500+02:00");
  s.opt_when = Timestamp{};
  // 1.50 keeps its zero because the number is written from its text; the members come out as a
  // then z, although they are given the other way round.
  s.extra = Value::make_object({{"z", Value::number("1.50")}, {"a", Value::null()}});
  s.maybe_items = {std::nullopt, Inner{"k", false}};
  s.items = {Inner{}};
  EXPECT_EQ(encode(s),
            R"({"name":"n\u003c\u0026\u003e","note":"x","flag":true,"num":-5,"ratio":0.25,"opt":"","opt_omit":false,)"
            R"("tags":[],"counts":{"B":3,"a":2,"b":1},"child":{"key":"","negate":true},"opt_child":{"key":""},)"
            R"("total":7,"when":"2021-06-01T10:00:00.5+02:00","opt_when":"0001-01-01T00:00:00Z",)"
            R"("extra":{"a":null,"z":1.50},"maybe_items":[null,{"key":"k"}],"items":[{"key":""}]})");
}

TEST(Encode, IndentsAndWritesScalarsAndListsAtTopLevel) {
  Inner in{"k", true};
  EXPECT_EQ(encode(in, 4), "{\n    \"key\": \"k\",\n    \"negate\": true\n}");
  // A List is null when it holds no vector and [] when it holds an empty one.
  EXPECT_EQ(encode(List<Inner>{}), "null");
  EXPECT_EQ(encode(List<Inner>{std::vector<Inner>{}}), "[]");
  EXPECT_EQ(encode(true), "true");
  EXPECT_EQ(encode(std::vector<bool>{true, false}), "[true,false]");
  EXPECT_EQ(encode(1e21), "1e+21");
}

struct DecodeCase {
  std::string input;
  std::string want;  // the record written after decoding into a zero Sample
};

TEST(Decode, ReadsMembersAndMatchesKeysExactlyElseWithoutCase) {
  // When a member is named twice, the last one stands: Name and name both reach the same member,
  // and exact is what remains. A null among items leaves a default Inner, written {"key":""},
  // while maybe_items can hold the null itself.
  const DecodeCase cases[] = {
      {R"({"name":"a","NOTE":"b","Flag":true,"nUm":3,"unknown":{"x":[1]}})",
       R"({"name":"a","note":"b","flag":true,"num":3,"opt":null,)"
       R"("tags":null,"child":{"key":""},"total":0,"when":"0001-01-01T00:00:00Z","opt_when":null})"},
      {R"({"name":"first","name":"last"})", R"({"name":"last")"},
      {R"({"Name":"folded","name":"exact"})", R"({"name":"exact")"},
      {R"({"ratio":3,"opt":"o","opt_omit":false,"tags":["x"],"counts":{"k":1}})",
       R"({"name":"","ratio":3,"opt":"o","opt_omit":false,"tags":["x"],"counts":{"k":1},)"},
      {R"({"child":{"key":"c","negate":true},"opt_child":{"key":"d"},"total":9})",
       R"("child":{"key":"c","negate":true},"opt_child":{"key":"d"},"total":9,)"},
      {R"({"when":"2021-06-01T10:00:00.000Z","opt_when":"2021-06-01T12:00:00+02:00"})",
       R"("when":"2021-06-01T10:00:00Z","opt_when":"2021-06-01T12:00:00+02:00")"},
      {R"({"extra":{"b":[1,2.50,"s",true,null],"a":123456789012345678}})",
       R"("extra":{"a":123456789012345678,"b":[1,2.50,"s",true,null]})"},
      {R"({"maybe_items":[null,{"key":"m"}],"items":[null,{"key":"i"}]})",
       R"("maybe_items":[null,{"key":"m"}],"items":[{"key":""},{"key":"i"}]})"},
  };
  for (const auto& c : cases) {
    Sample s;
    ASSERT_TRUE(decode(c.input, s)) << c.input;
    // The wanted text is searched for as a fragment, so a case can list just the members it is
    // about; this is why some of them end without a closing brace.
    EXPECT_NE(encode(s).find(c.want), std::string::npos) << c.input << "\n got " << encode(s);
  }
}

TEST(Decode, ExactKeyWinsOverCaseInsensitiveMatch) {
  struct Twins {
    std::string lower, mixed;
    static const RecordDesc& describe() {
      static const RecordDesc kD = record<Twins>("Twins", {field<&Twins::lower>("id"), field<&Twins::mixed>("Id")});
      return kD;
    }
  };
  Twins t;
  ASSERT_TRUE(decode(R"({"Id":"m","ID":"folded"})", t));
  EXPECT_EQ(t.mixed, "m");
  EXPECT_EQ(t.lower, "folded");  // "ID" matches no key exactly: first member without case
}

// The member a key names does not depend on where the lookup starts:
// exact keys anywhere, else the first member without case.
TEST(Decode, KeyLookupGivesTheSameMemberFromEveryHint) {
  struct Keys {
    std::string a, id, skipped, mixed, z;
    static const RecordDesc& describe() {
      // The key - makes a member unreachable: looking up - gives -1. The member still takes index
      // 2, so Id is 3 and z is 4.
      static const RecordDesc kD =
          record<Keys>("Keys", {field<&Keys::a>("a"), field<&Keys::id>("id"), field<&Keys::skipped>("-"),
                                field<&Keys::mixed>("Id"), field<&Keys::z>("z")});
      return kD;
    }
  };
  const RecordDesc& rd = Keys::describe();
  const std::pair<const char*, int> keys[] = {{"a", 0}, {"id", 1}, {"Id", 3}, {"ID", 1}, {"iD", 1},
                                              {"z", 4}, {"Z", 4},  {"A", 0},  {"-", -1}, {"y", -1}};
  for (const auto& [key, want] : keys) {
    // Hints 5 and 6 lie past the last member, so find must cope with a hint out of range.
    for (size_t hint = 0; hint < 7; ++hint) {
      // find gets a copy, so that a change it makes to the hint cannot disturb the loop.
      size_t h = hint;
      EXPECT_EQ(rd.find(key, h), want) << key << " from " << hint;
    }
  }
  // Whole records read the same whatever the order of their members.
  for (const char* text : {R"({"a":"1","id":"2","Id":"3","z":"4"})", R"({"z":"4","Id":"3","id":"2","a":"1"})",
                           R"({"Id":"3","z":"4","a":"1","id":"2"})", R"({"Z":"4","Id":"3","id":"2","A":"1"})"}) {
    Keys k;
    ASSERT_TRUE(decode(text, k)) << text;
    // Each value is a digit that fits one member, so a value sent to the wrong member shows. If Id
    // went to id in the first text, 3 would replace 2 and the result would be 134.
    EXPECT_EQ(k.a + k.id + k.mixed + k.z, "1234") << text;
  }
}

// Keys no member has are told apart from those that differ only in case,
// however long, and whatever they share with a member's key.
TEST(Decode, KeysNoMemberHasNameNothing) {
  struct Keys {
    std::string id, long_key, digit, other;
    static const RecordDesc& describe() {
      static const RecordDesc kD =
          record<Keys>("Keys", {field<&Keys::id>("id"), field<&Keys::long_key>(std::string(70, 'k')),
                                field<&Keys::digit>("0x"), field<&Keys::other>("\u00e9t\u00e9")});
      return kD;
    }
  };
  const RecordDesc& rd = Keys::describe();
  // The near misses differ from a member's key by one letter or by length. A key of 70 letters
  // still matches without case, while 64, 69 and 71 letters match nothing. Case is not ignored for
  // é: the key that starts with a capital É names no member.
  const std::pair<std::string, int> keys[] = {
      {"ID", 0},
      {"ix", -1},
      {"i", -1},
      {"idx", -1},
      {"", -1},
      {std::string(70, 'K'), 1},
      {std::string(69, 'k'), -1},
      {std::string(71, 'k'), -1},
      {std::string(64, 'k'), -1},
      {"0X", 2},
      {"0y", -1},
      {"\u00c9t\u00e9", -1},
      {"\u00e9t\u00e9", 3},
  };
  for (const auto& [key, want] : keys) {
    size_t hint = 0;
    EXPECT_EQ(rd.find(key, hint), want) << key;
  }
}

TEST(Decode, NullMakesOptionalsListsAndMapsAbsentAndLeavesOthersUnchanged) {
  Sample s;
  s.Name = "keep";
  s.Flag = true;
  s.num = 4;
  s.ratio = 1.5;
  s.opt = "drop";
  s.tags = std::vector<std::string>{"drop"};
  s.counts = std::map<std::string, int64_t>{{"drop", 1}};
  s.child.Key = "keep";
  s.opt_child = Inner{"drop", true};
  s.when = *Timestamp::parse("2020-01-01T00:00:00Z");
  s.opt_when = s.when;
  s.extra = Value::string("drop");
  s.items = {Inner{"drop", false}};
  ASSERT_TRUE(decode(R"({"name":null,"flag":null,"num":null,"ratio":null,"opt":null,"tags":null,
      "counts":null,"child":null,"opt_child":null,"when":null,"opt_when":null,"extra":null,"items":null})",
                     s));
  // counts, opt_child, extra and items are missing because null emptied them and they are left out
  // when empty; name, flag, num, ratio, child and when still show the values set above.
  EXPECT_EQ(encode(s),
            R"({"name":"keep","flag":true,"num":4,"ratio":1.5,"opt":null,"tags":null,"child":{"key":"keep"},)"
            R"("total":0,"when":"2020-01-01T00:00:00Z","opt_when":null})");
}

TEST(Decode, CustomScalarReceivesNullButOptionalCustomScalarBecomesAbsent) {
  struct Holder {
    Count plain;
    // It starts with a value, so a false has_value() after decoding can come only from the null.
    std::optional<Count> maybe = Count{3};
    static const RecordDesc& describe() {
      static const RecordDesc kD =
          record<Holder>("Holder", {field<&Holder::plain>("plain"), field<&Holder::maybe>("maybe")});
      return kD;
    }
  };
  Holder h;
  ASSERT_TRUE(decode(R"({"maybe":null})", h));
  EXPECT_FALSE(h.maybe.has_value());
  // Without an optional around it, the null is passed to Count itself, whose refusal becomes the
  // error of the whole decode.
  auto st = decode(R"({"plain":null})", h);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "bad count null");
}

TEST(Decode, ListsAreReplacedMapsAndPresentRecordsMerged) {
  Sample s;
  s.tags = std::vector<std::string>{"x", "y"};
  s.counts = std::map<std::string, int64_t>{{"a", 1}};
  s.opt_child = Inner{"old", true};
  s.items = {Inner{"a", true}, Inner{"b", true}};
  // The input names no negate. opt_child is decoded into the record already there, so its true
  // stays; the element of items starts from a default Inner, so its value is false.
  ASSERT_TRUE(decode(R"({"tags":["z"],"counts":{"b":2},"opt_child":{"key":"new"},"items":[{"key":"c"}]})", s));
  EXPECT_EQ(*s.tags, std::vector<std::string>{"z"});
  EXPECT_EQ(*s.counts, (std::map<std::string, int64_t>{{"a", 1}, {"b", 2}}));
  EXPECT_EQ(s.opt_child->Key, "new");
  EXPECT_TRUE(s.opt_child->Negate);
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].Key, "c");
  EXPECT_FALSE(s.items[0].Negate);  // a fresh element, not merged into the old one
}

struct WrongCase {
  std::string input;
  std::string error;
};

TEST(Decode, WrongTypesGiveErrorsNamingTheMemberAndType) {
  // The path in quotes joins nested members with a dot and gives no list index, as in
  // items.negate. A fault in a list or map element names the member, but with the type of the
  // element. The number's own text appears when it does not fit int64: 1.5, or
  // 9223372036854775808, which is one more than the largest int64.
  const WrongCase cases[] = {
      {R"({"flag":"yes"})", R"(json: cannot unmarshal string into field "flag" of type bool)"},
      {R"({"name":5})", R"(json: cannot unmarshal number into field "name" of type string)"},
      {R"({"num":1.5})", R"(json: cannot unmarshal number 1.5 into field "num" of type int64)"},
      {R"({"num":9223372036854775808})",
       R"(json: cannot unmarshal number 9223372036854775808 into field "num" of type int64)"},
      {R"({"num":"3"})", R"(json: cannot unmarshal string into field "num" of type int64)"},
      {R"({"ratio":true})", R"(json: cannot unmarshal bool into field "ratio" of type float64)"},
      {R"({"tags":{}})", R"(json: cannot unmarshal object into field "tags" of type []string)"},
      {R"({"tags":[1]})", R"(json: cannot unmarshal number into field "tags" of type string)"},
      {R"({"counts":{"a":"1"}})", R"(json: cannot unmarshal string into field "counts" of type int64)"},
      {R"({"counts":[]})", R"(json: cannot unmarshal array into field "counts" of type map[string]int64)"},
      {R"({"child":[]})", R"(json: cannot unmarshal array into field "child" of type Inner)"},
      {R"({"items":[{"negate":"x"}]})", R"(json: cannot unmarshal string into field "items.negate" of type bool)"},
      {R"({"when":5})", R"(json: cannot unmarshal number into field "when" of type Timestamp)"},
      {R"({"when":"2021-02-29T00:00:00Z"})", R"(parsing time "2021-02-29T00:00:00Z": day out of range)"},
      {R"([1])", R"(json: cannot unmarshal array into value of type Sample)"},
  };
  for (const auto& c : cases) {
    Sample s;
    auto st = decode(c.input, s);
    ASSERT_FALSE(st) << c.input;
    EXPECT_EQ(st.error().message(), c.error);
  }
}

TEST(Decode, Int64TakesOnlyIntegersInRange) {
  int64_t n = 0;
  // The magnitude of this value, 9223372036854775808, does not fit int64, so reading the digits as
  // a positive int64 and then negating would not work.
  ASSERT_TRUE(decode("-9223372036854775808", n));
  EXPECT_EQ(n, INT64_MIN);
  for (const char* bad : {"1e3", "1.0", "\"1\"", "true", "[]"}) {
    // 42 must survive: a refused value leaves the target as it was. 1e3 and 1.0 are whole numbers
    // but are refused for the way they are written.
    int64_t v = 42;
    EXPECT_FALSE(decode(bad, v)) << bad;
    EXPECT_EQ(v, 42) << bad;
  }
}

TEST(Codec, MutuallyRecursiveRecordsDecodeAndEncode) {
  const std::string text =
      R"({"id":"e1","steps":[{"order":1,"events":[{"id":"e2","steps":[{"order":2}]}]},{"order":3,"events":[]}]})";
  Event e;
  ASSERT_TRUE(decode(text, e));
  // The text does not come back unchanged: the empty events list of the last step is left out when
  // written.
  EXPECT_EQ(encode(e), R"({"id":"e1","steps":[{"order":1,"events":[{"id":"e2","steps":[{"order":2}]}]},{"order":3}]})");
}

TEST(Codec, ToValueGivesTheWrittenForm) {
  Inner in{"k", false};
  EXPECT_EQ(to_value(in), Value::make_object({{"key", Value::string("k")}}));
  EXPECT_EQ(to_value(int64_t{12}), Value::number("12"));
}

// The texts of type errors: the parts that an answer supplies are shown
// escaped, so that they keep the message on one line.

TEST(TypeError, MemberPathIsShownEscaped) {
  const Token got = Token::String;
  // Paths grow from the inside out: the innermost member is added first, and the outer in_field
  // puts its own name and a dot in front.
  Error inner = in_field(unmarshal_type_error(got, std::string("bool")), "b\nError: forged");
  EXPECT_EQ(in_field(inner, "a").message(),
            "json: cannot unmarshal string into field \"a.b\\x0aError: forged\" of type bool");
  EXPECT_EQ(in_field(unmarshal_type_error(got, std::string("bool")), "plain_key").message(),
            "json: cannot unmarshal string into field \"plain_key\" of type bool");
}

}  // namespace
}  // namespace vl::json::testing
