// Completing and checking the customer id from the fetched customers.

#include "cmd/configure/customer_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/configure/configure.hpp"

namespace vl::cmd::configure {
namespace {

using cmd::customer::Customer;

std::vector<std::string> texts(const prompt::Suggestions& list) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i)
    out.push_back(std::string(list[i].text) + "=" + std::string(list[i].Description));
  return out;
}

std::vector<std::string> complete(const CustomerMap& map, const std::string& line, std::size_t cursor) {
  return texts(customerCompleter(map, prompt::Document(line, cursor)));
}

const CustomerMap& sample() {
  static const CustomerMap kMap(std::vector<Customer>{
      {"c-beta", "Beta"},
      {"c-alpha", "alpha"},
      {"c-gamma", "Gamma"},
      {"c-alp2", "ALPINE Corp"},
      {"c-eu", "\xc3\x89tudes \xc3\x89l\xc3\xa9mentaires"},  // capital E acute
  });
  return kMap;
}

TEST(CustomerCompleter, MatchesTheWordBeforeTheCursorInNamesWithoutRegardToCase) {
  struct Case {
    std::string line;
    std::size_t cursor;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      // Sorted by name bytewise: capitals first.
      {"",
       0,
       {"c-alp2=ALPINE Corp", "c-beta=Beta", "c-gamma=Gamma", "c-alpha=alpha",
        "c-eu=\xc3\x89tudes \xc3\x89l\xc3\xa9mentaires"}},
      {"AL", 2, {"c-alp2=ALPINE Corp", "c-alpha=alpha"}},
      {"alpi", 4, {"c-alp2=ALPINE Corp"}},
      {"mm", 2, {"c-gamma=Gamma"}},
      {"beta gam", 8, {"c-gamma=Gamma"}},  // only the last word
      {"gam beta", 8, {"c-beta=Beta"}},
      {"gamma", 3, {"c-gamma=Gamma"}},  // the word ends at the cursor
      {"beta ",
       5,
       {"c-alp2=ALPINE Corp", "c-beta=Beta", "c-gamma=Gamma", "c-alpha=alpha",
        "c-eu=\xc3\x89tudes \xc3\x89l\xc3\xa9mentaires"}},
      {"c-beta", 6, {}},                                                        // ids are not searched
      {"\xc3\xa9tudes", 7, {"c-eu=\xc3\x89tudes \xc3\x89l\xc3\xa9mentaires"}},  // non-ASCII lower case
      {"ZZZ", 3, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(complete(sample(), c.line, c.cursor), c.want) << c.line;
}

TEST(CustomerMap, ALaterIdReplacesTheEarlierNameAndTheValidatorWantsWholeIds) {
  const CustomerMap map(std::vector<Customer>{{"c-1", "Old"}, {"c-2", "Other"}, {"c-1", "New"}});
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(complete(map, "", 0), (std::vector<std::string>{"c-1=New", "c-2=Other"}));
  EXPECT_EQ(complete(map, "old", 3), std::vector<std::string>{});
  for (const char* ok : {"c-1", "c-2"}) EXPECT_TRUE(customerValidator(map, ok)) << ok;
  for (const char* bad : {"", "C-1", "c-", "c-1 ", " c-1", "New"}) EXPECT_FALSE(customerValidator(map, bad)) << bad;
}

TEST(CustomerMap, HostileNamesAreMatchedAsBytes) {
  const CustomerMap map(std::vector<Customer>{{"x", "a\xff\x1b[2Jb"}, {"y", "\xe4\xb8\xad\xe6\x96\x87 Ltd"}});
  EXPECT_EQ(complete(map, "\x1b[2j", 5), std::vector<std::string>{"x=a\xff\x1b[2Jb"});
  EXPECT_EQ(complete(map, "\xe6\x96\x87", 3), std::vector<std::string>{"y=\xe4\xb8\xad\xe6\x96\x87 Ltd"});
}

TEST(CustomerCompleter, NamesWhoseLowerCaseIsNotTheirAsciiLettersAreFoundToo) {
  // The Kelvin sign lowers to "k", the capital I with dot above to "i"
  // (fewer bytes); the sharp s and CJK have no case.
  const CustomerMap map(std::vector<Customer>{
      {"kelvin", "273 \xe2\x84\xaa"},
      {"dot", "\xc4\xb0stanbul"},
      {"sharp",
       "Stra\xc3\x9f"
       "e"},
      {"cjk", "\xe4\xb8\xad\xe6\x96\x87 Corp"},
      {"plain", "Kilo Istanbul"},
  });
  struct Case {
    std::string word;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"k", {"kelvin=273 \xe2\x84\xaa", "plain=Kilo Istanbul"}},
      {"istanbul", {"plain=Kilo Istanbul", "dot=\xc4\xb0stanbul"}},
      {"stra\xc3\x9f",
       {"sharp=Stra\xc3\x9f"
        "e"}},
      {"corp", {"cjk=\xe4\xb8\xad\xe6\x96\x87 Corp"}},
      {"\xe6\x96\x87 c", {"cjk=\xe4\xb8\xad\xe6\x96\x87 Corp"}},  // the word is "c"
  };
  for (const auto& c : cases) EXPECT_EQ(complete(map, c.word, c.word.size()), c.want) << c.word;
}

TEST(CustomerCompleter, ANarrowedSearchFindsWhatAFreshOneFinds) {
  // Long names, so the search runs over many blocks of sixteen bytes, with
  // matches at block edges, at the very end and across case.
  std::vector<Customer> list;
  for (int i = 0; i < 300; ++i) {
    std::string name(static_cast<std::size_t>(17 + i % 50), 'x');
    const std::string word = i % 3 == 0 ? "NeedLe" : i % 3 == 1 ? "neeDle" : "needl";
    name.insert(static_cast<std::size_t>(i) % name.size(), word);
    if (i % 7 == 0) name += "END";
    list.push_back({"c-" + std::to_string(i), name});
  }
  const CustomerMap typed(list);
  std::string line;
  for (const char* step : {"n", "ne", "nee", "need", "needl", "needle", "eedle", "end", "xend", "xxend", "q", ""}) {
    line = step;
    const CustomerMap fresh(list);
    EXPECT_EQ(complete(typed, line, line.size()), complete(fresh, line, line.size())) << line;
  }
  EXPECT_EQ(complete(typed, "needle", 6).size(), 200u);
  EXPECT_EQ(complete(typed, "xend", 4).size(), 43u);
}

TEST(ContainsAsciiFolded, MatchesEveryPlaceWithoutRegardToAsciiCase) {
  struct Case {
    std::string haystack;
    std::string needle;
    bool found;
  };
  const std::string pad(40, '.');
  const Case cases[] = {
      {"", "", true},
      {"abc", "", true},
      {"ab", "abc", false},
      {"ABC", "abc", true},
      {pad + "Abc", "abc", true},                      // at the very end, after the blocks
      {"abC" + pad, "abc", true},                      // at the very start
      {pad.substr(0, 15) + "aBc" + pad, "abc", true},  // across a block edge
      {pad + "ab" + pad + "c", "abc", false},
      {"[{", "[{", true},  // not letters: matched exactly
      {"{[", "[{", false},
      {"@", "`", false},                      // bit 0x20 turns '@' into '`', which is no case pair
      {pad + "\xc3\x89", "\xc3\xa9", false},  // only ASCII folds here
  };
  for (const auto& c : cases)
    EXPECT_EQ(contains_ascii_folded(c.haystack, c.needle), c.found) << c.haystack << " / " << c.needle;
}

TEST(Configure, MaskedKeyNeverShowsTheKey) {
  EXPECT_EQ(mask_key(""), "");
  EXPECT_EQ(mask_key("short-key"), "****");
  EXPECT_EQ(mask_key("0123456789abcdefWXYZ"), "************WXYZ");
  // The mask does not tell the length of a long key.
  EXPECT_EQ(mask_key(std::string(100, 'k').append("WXYZ")), "************WXYZ");
}

}  // namespace
}  // namespace vl::cmd::configure
