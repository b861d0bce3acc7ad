// Completing and checking the customer id from the fetched customers.

#include "cmd/configure/customer_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/configure/configure.hpp"

namespace vl::cmd::configure {
namespace {

using customers::Customer;

std::vector<std::string> texts(const std::vector<prompt::Suggestion>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.Text + "=" + s.Description);
  return out;
}

std::vector<std::string> complete(const CustomerMap& map, const std::string& line, std::size_t cursor) {
  return texts(customerCompleter(map, prompt::Document(line, cursor)));
}

const CustomerMap& sample() {
  static const CustomerMap map(std::vector<Customer>{
      {"c-beta", "Beta"},
      {"c-alpha", "alpha"},
      {"c-gamma", "Gamma"},
      {"c-alp2", "ALPINE Corp"},
      {"c-eu", "\xc3\x89tudes \xc3\x89l\xc3\xa9mentaires"},  // capital E acute
  });
  return map;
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

TEST(Configure, MaskedKeyNeverShowsTheKey) {
  EXPECT_EQ(maskKey(""), "");
  EXPECT_EQ(maskKey("short-key"), "****");
  EXPECT_EQ(maskKey("0123456789abcdefWXYZ"), "************WXYZ");
  // The mask does not tell the length of a long key.
  EXPECT_EQ(maskKey(std::string(100, 'k').append("WXYZ")), "************WXYZ");
}

}  // namespace
}  // namespace vl::cmd::configure
