/*
 * Checks timestamps from text to value and back: parsing, the wording of refusals, formatting,
 * ordering and conversion to local time. Most tests run tables of input and expected output
 * through parse() and then compare the formatted text or the start of the error message. Tests
 * that depend on the local zone use a fixture that sets TZ for the whole process and puts it back
 * afterwards.
 */
#include "platform/json/timestamp.hpp"

#include <array>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace vl::json {
namespace {

// unix_seconds is the whole second at or before the instant; a fraction shows only in out.
struct FormatCase {
  std::string in;
  std::string out;
  int64_t unix_seconds;
};

// The first four rows are the same second written in different ways: 04:30:00.5 at -05:30 is
// 10:00:00.5 UTC, hence 1622541600 as well. Trailing zeros of a fraction go (.120 becomes .12,
// .000 vanishes), and a +00:00 offset is written as Z. The row just before 1970 shows rounding
// down: 0.1 seconds before the epoch gives -1, not 0.
TEST(Timestamp, ParsesAndWritesInItsOwnOffsetWithTrimmedFraction) {
  const FormatCase cases[] = {
      {"2021-06-01T10:00:00.000Z", "2021-06-01T10:00:00Z", 1622541600},
      {"2021-06-01T12:00:00+02:00", "2021-06-01T12:00:00+02:00", 1622541600},
      {"2021-06-01T04:30:00.5-05:30", "2021-06-01T04:30:00.5-05:30", 1622541600},
      {"2021-06-01T10:00:00.123456789Z", "2021-06-01T10:00:00.123456789Z", 1622541600},
      {"2021-06-01T10:00:00.120+00:00", "2021-06-01T10:00:00.12Z", 1622541600},
      {"1970-01-01T00:00:00Z", "1970-01-01T00:00:00Z", 0},
      {"1969-12-31T23:59:59.9Z", "1969-12-31T23:59:59.9Z", -1},
      {"2000-02-29T23:59:59Z", "2000-02-29T23:59:59Z", 951868799},
      {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z", 1709164800},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z", -62135596800},
      {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z", 253402300799},
  };
  for (const auto& c : cases) {
    auto t = Timestamp::parse(c.in);
    // Has to be an ASSERT, since the lines below dereference t.
    ASSERT_TRUE(t) << c.in << ": " << t.error().message();
    EXPECT_EQ(t->format(), c.out) << c.in;
    EXPECT_EQ(t->unix_seconds(), c.unix_seconds) << c.in;
  }
}

// Each text must fail for the stated reason, not merely fail. 1900 has no 29 February because a
// century is a leap year only when divisible by 400.
TEST(Timestamp, RefusesMalformedAndOutOfRangeTexts) {
  const std::pair<std::string, std::string> cases[] = {
      {"2021-02-29T00:00:00Z", "day out of range"},
      {"1900-02-29T00:00:00Z", "day out of range"},
      {"2021-04-31T00:00:00Z", "day out of range"},
      {"2021-06-00T00:00:00Z", "day out of range"},
      {"2021-13-01T00:00:00Z", "month out of range"},
      {"2021-00-01T00:00:00Z", "month out of range"},
      {"2021-06-01T24:00:00Z", "hour out of range"},
      {"2021-06-01T10:60:00Z", "minute out of range"},
      {"2021-06-01T10:00:60Z", "second out of range"},
      {"2021-06-01T10:00:00+24:00", "time zone offset out of range"},
      {"2021-06-01T10:00:00.1234567890Z", "more than nine fractional digits"},
      {"2021-06-01 10:00:00Z", "not an RFC 3339"},
      {"2021-06-01T10:00:00", "not an RFC 3339"},
      {"2021-06-01T10:00:00z", "not an RFC 3339"},
      {"2021-06-01T10:00:00.Z", "not an RFC 3339"},
      {"2021-06-01T10:00:00+2:00", "not an RFC 3339"},
      {"2021-06-01T10:00:00+0200", "not an RFC 3339"},
      {"2021-06-01T10:00:00Zjunk", "not an RFC 3339"},
      {"2021-6-01T10:00:00Z", "not an RFC 3339"},
      {"+021-06-01T10:00:00Z", "not an RFC 3339"},
      {"", "not an RFC 3339"},
  };
  for (const auto& [in, reason] : cases) {
    auto t = Timestamp::parse(in);
    ASSERT_FALSE(t) << in;
    // rfind with position 0 can match only at the very start, so this is a prefix test, and the
    // message may go on after the reason.
    EXPECT_EQ(t.error().message().rfind("parsing time \"" + in + "\": " + reason, 0), 0u)
        << in << " → " << t.error().message();
  }
}

// The text comes from an answer: its control characters are shown escaped
// (a line feed cannot end the message's line), and a long text is cut at
// the start of a character after 64 bytes.
TEST(Timestamp, ParseErrorShowsTheTextEscapedAndCut) {
  // Two bytes in UTF-8, used to straddle the cut. After 63 letters it would end at byte 65, so it
  // is dropped whole; after 62 it ends exactly at 64 and is kept, and only the b goes.
  const std::string e_acute = "\xc3\xa9";
  // The limit counts bytes of the input, not of the escaped output: of 70 line feeds 64 are kept,
  // and each is shown as four characters, 256 in all.
  std::string escaped_feeds;
  for (int i = 0; i < 64; ++i) escaped_feeds += "\\x0a";
  // The row with month 13 and a trailing tab is reported as a month out of range, so that check
  // comes before the one for trailing bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"x\nError: forged line", "\"x\\x0aError: forged line\": not an RFC 3339"},
      {"2021-06-01T10:00:00Z\x1b[2J", "\"2021-06-01T10:00:00Z\\x1b[2J\": not an RFC 3339"},
      {"2021-13-01T00:00:00Z\t", "\"2021-13-01T00:00:00Z\\x09\": month out of range"},
      {std::string(64, 'a') + "b", "\"" + std::string(64, 'a') + "...\": not an RFC 3339"},
      {std::string(63, 'a') + e_acute, "\"" + std::string(63, 'a') + "...\": not an RFC 3339"},
      {std::string(62, 'a') + e_acute + "b", "\"" + std::string(62, 'a') + e_acute + "...\": not an RFC 3339"},
      {std::string(70, '\n'), "\"" + escaped_feeds + "...\": not an RFC 3339"},
  };
  for (const auto& [in, want] : cases) {
    auto t = Timestamp::parse(in);
    ASSERT_FALSE(t) << in;
    EXPECT_EQ(t.error().message().rfind("parsing time " + want, 0), 0u) << t.error().message();
    EXPECT_EQ(t.error().message().find('\n'), std::string::npos) << t.error().message();
  }
}

// Texts that read and write as the same text may be copied; every other
// text, readable or not, is not.
const char* const kTimeTexts[] = {
    "2024-05-01T10:00:00Z",
    "2024-05-01T10:00:00.5Z",
    "2024-05-01T10:00:00.500Z",
    "2024-05-01T10:00:00.000Z",
    "2024-05-01T10:00:00.123456789Z",
    "2024-05-01T10:00:00.1234567890Z",
    "2024-05-01T10:00:00+02:00",
    "2024-05-01T10:00:00.5+02:00",
    "2024-05-01T10:00:00+00:00",
    "2024-05-01T10:00:00-00:00",
    "2024-05-01T10:00:00-05:30",
    "2024-05-01T10:00:00+00:01",
    "2024-05-01t10:00:00Z",
    "2024-05-01T10:00:00z",
    "2024-05-01 10:00:00Z",
    "2024-02-29T23:59:59Z",
    "2023-02-29T00:00:00Z",
    "2024-04-31T00:00:00Z",
    "0000-01-01T00:00:00Z",
    "0000-01-01T00:30:00+01:00",
    "9999-12-31T23:59:59-23:59",
    "0001-01-01T00:00:00Z",
    "2024-05-01T24:00:00Z",
    "2024-05-01T10:60:00Z",
    "2024-05-01T10:00:60Z",
    "2024-13-01T10:00:00Z",
    "2024-00-01T10:00:00Z",
    "2024-05-00T10:00:00Z",
    "2024-05-01T10:00:00+24:00",
    "2024-05-01T10:00:00+02:60",
    "2024-05-01T10:00:00.Z",
    "2024-05-01T10:00:00Z ",
    "2024-05-01T10:00:00+02:00x",
    "2024-05-01T10:00:00+0200",
    "2024-05-01T10:00:00",
    "+024-05-01T10:00:00Z",
    "2024-05-01T10:00:00.0000000001Z",
    "2024-05-01T10:00:00.1a",
    "",
    // A wrong byte at each place of the date and time, and bytes just
    // outside the digits ('/' and ':') or with the high bit set.
    "2024/05-01T10:00:00Z",
    "2024-05/01T10:00:00Z",
    "2024-05-01T10.00:00Z",
    "2024-05-01T10:00.00Z",
    "/024-05-01T10:00:00Z",
    "2:24-05-01T10:00:00Z",
    "20\xb2"
    "4-05-01T10:00:00Z",
    "2024-0:-01T10:00:00Z",
    "2024-05-/1T10:00:00Z",
    "2024-05-01T1:00:00Z",
    "2024-05-01T10:0/:00Z",
    "2024-05-01T10:00:0:Z",
    "2024-05-01T10:00:\xb0\xb0Z",
    "1900-02-29T00:00:00Z",
    "2000-02-29T00:00:00Z",
};

TEST(Timestamp, FormatsIntoRoomAsFormatDoes) {
  for (const char* text : kTimeTexts) {
    auto t = Timestamp::parse(text);
    // The table also holds texts that parse() refuses; they have no value to format.
    if (!t) continue;
    std::array<char, Timestamp::kFormatRoom> room;
    EXPECT_EQ(t->format_to(room), t->format()) << text;
  }
  // Years beyond four digits are left to format().
  std::array<char, Timestamp::kFormatRoom> room;
  // About 12,675 years after 1970, which lands in the year 14645.
  const Timestamp far = Timestamp::from_unix(400000000000);
  // An empty result tells the caller that the room was not used and format() is needed.
  EXPECT_EQ(far.format_to(room), "");
  EXPECT_EQ(far.format().substr(0, 6), "14645-");
}

// Only the cut keeps this message short, as the input alone is 10,000 bytes.
TEST(Timestamp, ErrorTextShortensLongInput) {
  auto t = Timestamp::parse(std::string(10000, '9'));
  ASSERT_FALSE(t);
  EXPECT_LT(t.error().message().size(), 200u);
}

// The default value is the start of year 1, not the Unix epoch, so from_unix(0) is not zero.
TEST(Timestamp, ZeroValueAndUnixConversions) {
  Timestamp zero;
  EXPECT_TRUE(zero.is_zero());
  EXPECT_EQ(zero.format(), "0001-01-01T00:00:00Z");
  EXPECT_FALSE(Timestamp::from_unix(0).is_zero());
  EXPECT_EQ(Timestamp::from_unix(0, 500000000).format(), "1970-01-01T00:00:00.5Z");
  // Negative nanoseconds borrow from the seconds: 10 s less 1 ns is 9.999999999 s.
  EXPECT_EQ(Timestamp::from_unix(10, -1).format(), "1970-01-01T00:00:09.999999999Z");
  // The offset changes how the instant is shown, not the instant: the epoch seen one hour west is
  // 23:00 on the day before.
  EXPECT_EQ(Timestamp::from_unix_at(0, 0, -3600).format(), "1969-12-31T23:00:00-01:00");
  EXPECT_EQ(Timestamp::from_unix_at(0, 1000, 5 * 3600 + 45 * 60).format(), "1970-01-01T05:45:00.000001+05:45");
  // format_seconds() drops the fraction.
  EXPECT_EQ(Timestamp::from_unix(0, 500000000).format_seconds(), "1970-01-01T00:00:00Z");
  // Years beyond four digits.
  EXPECT_EQ(Timestamp::from_unix(253402300800).format(), "10000-01-01T00:00:00Z");
  EXPECT_EQ(Timestamp::from_unix(1622541600).add_seconds(3600).format_seconds(), "2021-06-01T11:00:00Z");
}

// a and b are the same instant, since 12:00 at +02:00 is 10:00 UTC, and c is one nanosecond later.
// Equality therefore says nothing about offsets; tests that care about them compare formatted
// text.
TEST(Timestamp, ComparesInstantsWhateverTheOffset) {
  auto a = *Timestamp::parse("2021-06-01T12:00:00+02:00");
  auto b = *Timestamp::parse("2021-06-01T10:00:00Z");
  auto c = *Timestamp::parse("2021-06-01T10:00:00.000000001Z");
  EXPECT_EQ(a, b);
  EXPECT_LT(b, c);
  EXPECT_GT(c, a);
  EXPECT_LT(Timestamp{}, b);
}

// Runs with a fixed local zone (two hours east in summer, "CEST").
class LocalZone : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string before setenv, which may invalidate the pointer getenv returned.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    // POSIX offsets count westward, so CET-1 is one hour east of UTC. Summer time runs from the
    // last Sunday of March to the last Sunday of October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library take up the new TZ; changing the environment alone need not do so.
    tzset();
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // Empty when TZ was not set, so that TearDown can unset it again and not leave a value behind.
  std::optional<std::string> saved_;
};

// The offset follows the date converted: 10:00 UTC becomes 12:00 in June but 11:00 in January. The
// display form shows a zone name when the offset is the local one at that instant, even for a
// parsed text that never went through to_local(); with another offset, such as +0530, the offset
// is repeated in place of the name.
TEST_F(LocalZone, ConvertsToLocalTimeAndShowsZoneNames) {
  auto utc = *Timestamp::parse("2021-06-01T10:00:00Z");
  Timestamp local = utc.to_local();
  EXPECT_EQ(local.format(), "2021-06-01T12:00:00+02:00");
  EXPECT_EQ(local, utc);
  EXPECT_EQ(Timestamp::parse("2021-01-01T10:00:00Z")->to_local().format_seconds(), "2021-01-01T11:00:00+01:00");
  EXPECT_EQ(utc.format_display(), "2021-06-01 10:00:00 +0000 UTC");
  EXPECT_EQ(local.format_display(), "2021-06-01 12:00:00 +0200 CEST");
  EXPECT_EQ(Timestamp::parse("2021-06-01T12:00:00.25+02:00")->format_display(), "2021-06-01 12:00:00.25 +0200 CEST");
  EXPECT_EQ(Timestamp::parse("2021-06-01T15:30:00+05:30")->format_display(), "2021-06-01 15:30:00 +0530 +0530");
  // The local zone is one hour east in winter, so two hours east is not local then.
  EXPECT_EQ(Timestamp::parse("2021-01-01T12:00:00+02:00")->format_display(), "2021-01-01 12:00:00 +0200 +0200");
}

TEST_F(LocalZone, NowLocalUsesTheLocalOffset) {
  Timestamp now = Timestamp::now_local();
  int32_t off = now.offset_seconds();
  // One or two hours east, depending on the season in which the test runs.
  EXPECT_TRUE(off == 3600 || off == 7200) << off;
  EXPECT_FALSE(now.is_utc());
  auto back = Timestamp::parse(now.format());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, now);
  // Needed besides the equality above, which ignores the offset: the text shows that the offset
  // survived too.
  EXPECT_EQ(back->format(), now.format());
}

}  // namespace
}  // namespace vl::json
