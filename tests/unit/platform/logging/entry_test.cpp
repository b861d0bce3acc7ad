/*
 * Pins the exact text of log entries in JSON and in plain text, the renaming of field keys that
 * clash with the entry's own, and the writing of local time with its offset. Each entry test
 * builds its fields, hands their address to an Entry and compares the whole output, so key order,
 * spacing and the final newline all count. The fields must outlive the formatting call. The zone
 * test changes TZ for the whole process and relies on scope exit to put it back.
 */
#include "platform/logging/entry.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace vl::logging {
namespace {

using vl::json::Value;

constexpr const char* kTime = "2024-03-01T00:59:59+01:00";

// Renaming has to come before sorting: the field "msg" lands as "fields.msg" between "empty" and
// "level", while the entry's own "msg" sorts after "list". The fixed members take part in the same
// order as the fields.
TEST(JSONForm, SortsKeysRenamesClashesAndEscapesMarkup) {
  Fields fields{
      {"b", Value::string("x<y>&z")},  {"a", Value::integer(1)},
      {"msg", Value::string("clash")}, {"list", Value::make_array({Value::string("p"), Value::boolean(true)})},
      {"empty", Value::make_object()},
  };
  Entry entry{Level::Info, "hello <b>", kTime, &fields};
  EXPECT_EQ(format_json_entry(entry),
            "{\n"
            "  \"a\": 1,\n"
            "  \"b\": \"x\\u003cy\\u003e\\u0026z\",\n"
            "  \"empty\": {},\n"
            "  \"fields.msg\": \"clash\",\n"
            "  \"level\": \"info\",\n"
            "  \"list\": [\n"
            "    \"p\",\n"
            "    true\n"
            "  ],\n"
            "  \"msg\": \"hello \\u003cb\\u003e\",\n"
            "  \"time\": \"2024-03-01T00:59:59+01:00\"\n"
            "}\n");
}

// No control character reaches a terminal raw: those JSON leaves as they
// are (DEL, U+0080 to U+009F) are escaped too; other text is untouched.
TEST(JSONForm, EscapesEveryControlCharacter) {
  // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
  // and the 2 of "2J" would become part of it. The bytes c2 9b are U+009B and get escaped; c2 a0
  // is U+00A0, the first code point past that range, and stays.
  Fields fields{{"error", Value::string("a\x1b]0;t\x07 \xc2\x9b"
                                        "2J \x7f \xc2\xa0\xc3\xa9 \xe2\x82\xac")}};
  Entry entry{Level::Info, "m\xc2\x85", kTime, &fields};
  EXPECT_EQ(format_json_entry(entry),
            "{\n"
            "  \"error\": \"a\\u001b]0;t\\u0007 \\u009b2J \\u007f \xc2\xa0\xc3\xa9 \xe2\x82\xac\",\n"
            "  \"level\": \"info\",\n"
            "  \"msg\": \"m\\u0085\",\n"
            "  \"time\": \"2024-03-01T00:59:59+01:00\"\n"
            "}\n");
}

// Unlike the text form, JSON keeps "msg" even when the message is empty.
TEST(JSONForm, WithoutFieldsHasTheThreeFixedMembers) {
  Fields none;
  Entry entry{Level::Warning, "", kTime, &none};
  EXPECT_EQ(format_json_entry(entry),
            "{\n"
            "  \"level\": \"warning\",\n"
            "  \"msg\": \"\",\n"
            "  \"time\": \"2024-03-01T00:59:59+01:00\"\n"
            "}\n");
}

// Five fields go in and four come out: "time" becomes "fields.time" and its value "t" replaces the
// "old" one already stored under that key.
TEST(RenameClashingFields, PrefixesAllThreeReservedKeysOnly) {
  Fields fields{
      {"time", Value::string("t")},          {"level", Value::string("l")}, {"msg", Value::string("m")},
      {"fields.time", Value::string("old")}, {"error", Value::string("e")},
  };
  Fields want{
      {"fields.time", Value::string("t")},
      {"fields.level", Value::string("l")},
      {"fields.msg", Value::string("m")},
      {"error", Value::string("e")},
  };
  EXPECT_EQ(rename_clashing_fields(fields), want);
}

// A value stays bare only if all its characters are harmless in key=value text; a space, colon,
// equals sign or non-ASCII letter brings quotes. The empty string stays bare. The valid UTF-8 of
// the accented letter is kept inside the quotes, while the lone byte FF is spelled out as \xff.
TEST(TextForm, WritesBareOrQuotedValues) {
  const struct {
    std::string value;
    std::string want;
  } cases[] = {
      {"plain", "plain"},
      {"a-b.c_d/e@f^g+h09", "a-b.c_d/e@f^g+h09"},
      {"", ""},
      {"two words", R"("two words")"},
      {"a:b", R"("a:b")"},
      {"x=1", R"("x=1")"},
      {"line\nbreak\t", R"("line\nbreak\t")"},
      {"say \"hi\" \\", R"("say \"hi\" \\")"},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"bad\xFF", R"("bad\xff")"},
      {"<tag>", R"("<tag>")"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_text_value(c.value), c.want) << c.value;
}

// Time, level and msg come first in a fixed order and only the fields are sorted, with the renamed
// "fields.level" falling between "count" and "flag". The list is written as compact JSON and then
// quoted as one value, hence the doubled escaping.
TEST(TextForm, WritesFixedKeysThenSortedFields) {
  Fields fields{
      {"zeta", Value::string("last one")},
      {"count", Value::integer(3)},
      {"flag", Value::boolean(false)},
      {"none", Value::null()},
      {"list", Value::make_array({Value::string("a"), Value::integer(1)})},
      {"path", Value::string("/tmp/x.yml")},
      {"level", Value::string("clash")},
  };
  Entry entry{Level::Debug, "hello world", "2024-02-29T23:59:59Z", &fields};
  EXPECT_EQ(format_text_entry(entry),
            "time=\"2024-02-29T23:59:59Z\" level=debug msg=\"hello world\" count=3 "
            "fields.level=clash flag=false list=\"[\\\"a\\\",1]\" none=null path=/tmp/x.yml "
            "zeta=\"last one\"\n");
}

TEST(TextForm, LeavesOutAnEmptyMessage) {
  Fields fields{{"error", Value::string("no HOME")}};
  Entry entry{Level::Info, "", "2024-02-29T23:59:59Z", &fields};
  EXPECT_EQ(format_text_entry(entry), "time=\"2024-02-29T23:59:59Z\" level=info error=\"no HOME\"\n");
}

using std::chrono::seconds;

// 2024-02-29T23:59:59Z: a leap day at the last second, so offsets move the
// local date across day, month and year-internal boundaries.
constexpr std::chrono::sys_seconds kLeapDayEnd{seconds{1709251199}};

// The offset is added to the UTC instant before the date is split up: 20700 s is 5 h 45 min, which
// takes 23:59:59 to 05:44:59 on the next day. Z stands for an offset of exactly zero, so 30 s
// gives +00:00.
TEST(FormatRFC3339, WritesLocalTimeWithOffsetOrZ) {
  const struct {
    long offset;
    std::string want;
  } cases[] = {
      {0, "2024-02-29T23:59:59Z"},           {3600, "2024-03-01T00:59:59+01:00"},
      {-19800, "2024-02-29T18:29:59-05:30"}, {20700, "2024-03-01T05:44:59+05:45"},
      {-43200, "2024-02-29T11:59:59-12:00"}, {30, "2024-03-01T00:00:29+00:00"},  // not UTC, though under a minute off
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_rf_c3339({kLeapDayEnd, seconds{c.offset}}), c.want) << c.offset;
  }
  EXPECT_EQ(format_rf_c3339({std::chrono::sys_seconds{seconds{0}}, seconds{0}}), "1970-01-01T00:00:00Z");
}

// Sets TZ for one test and restores it afterwards.
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* tz) {
    // The old value is copied before setenv, which may invalidate the pointer that getenv
    // returned.
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTZ() {
    // An unset TZ and an empty one mean different zones to the C library, so a variable that was
    // absent is removed again, not set to "".
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// POSIX zone strings count hours west of UTC as positive, so "EST5" is an offset of -18000 s. It
// names no daylight saving rule, so the result is the same all year.
TEST(LocalNow, TakesTheOffsetOfTheLocalZone) {
  {
    ScopedTZ tz("EST5");
    EXPECT_EQ(local_now().utc_offset, seconds{-5 * 3600});
  }
  {
    ScopedTZ tz("UTC0");
    auto now = local_now();
    EXPECT_EQ(now.utc_offset, seconds{0});
    EXPECT_EQ(format_rf_c3339(now).back(), 'Z');
  }
}

}  // namespace
}  // namespace vl::logging
