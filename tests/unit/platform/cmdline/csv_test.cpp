// The comma-separated records behind list flags.

#include <gtest/gtest.h>

#include "platform/cmdline/csv.hpp"

namespace vl::cmdline {
namespace {

using Items = std::vector<std::string>;

TEST(CsvRecord, ReadsItemsWithQuotingRules) {
  struct Case {
    std::string text;
    Items items;
  };
  // Only the first record is read, ended by a newline with or without a carriage return, while a
  // newline inside quotes belongs to the item. Spaces are kept, and a trailing comma adds an empty
  // item.
  const Case cases[] = {
      {"a", {"a"}},
      {"a,b,c", {"a", "b", "c"}},
      {"a,,b,", {"a", "", "b", ""}},
      {" a , b", {" a ", " b"}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"two\nlines\",x", {"two\nlines", "x"}},
      {"first\nsecond", {"first"}},
      {"a\r\nb", {"a"}},
  };
  for (const auto& c : cases) {
    auto items = read_csv_record(c.text);
    ASSERT_TRUE(items.has_value()) << c.text << ": " << items.error().message();
    EXPECT_EQ(*items, c.items) << c.text;
  }
}

TEST(CsvRecord, RejectsStrayQuotes) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Columns count from 1. In the second case column 5 is the character after the closing quote; in
  // the third, column 8 is one past the seven characters, where the missing quote was expected.
  const Case cases[] = {
      {"ab\"c", "parse error on line 1, column 3: bare \" in non-quoted field"},
      {"\"ab\"c", "parse error on line 1, column 5: extraneous or missing \" in quoted-field"},
      {"x,\"open", "parse error on line 1, column 8: extraneous or missing \" in quoted-field"},
  };
  for (const auto& c : cases) {
    auto items = read_csv_record(c.text);
    ASSERT_FALSE(items.has_value()) << c.text;
    EXPECT_EQ(items.error().message(), c.message);
  }
}

TEST(CsvRecord, WritesWhatItReads) {
  // The two arrays pair up by index. A comma, a quote, a newline or a leading space puts an item
  // in quotes; a trailing space does not.
  const Items samples[] = {{"A", "B", "C"}, {"x,y", "z"}, {"q\"uote"}, {" lead", "trail "}, {"", "e"}, {"l\nf"}};
  const std::string written[] = {"A,B,C", "\"x,y\",z", "\"q\"\"uote\"", "\" lead\",trail ", ",e", "\"l\nf\""};
  for (std::size_t i = 0; i < std::size(samples); ++i) {
    EXPECT_EQ(write_csv_record(samples[i]), written[i]);
    auto back = read_csv_record(written[i]);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, samples[i]) << written[i];
  }
}

}  // namespace
}  // namespace vl::cmdline
