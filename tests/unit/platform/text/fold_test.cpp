/*
 * Runs to_lower over ASCII, accented Latin, Greek, Cyrillic and caseless text, and over bytes that
 * are not UTF-8.
 */
#include "platform/text/fold.hpp"

#include <gtest/gtest.h>

namespace vl::text {
namespace {

TEST(ToLower, LowersLettersOfAnyScriptAndKeepsInvalidBytes) {
  struct Case {
    std::string in;
    std::string want;
  };
  // In the last case \xc3 opens a two-byte sequence that Z cannot finish, so the byte stays and Z
  // is still lowered.
  const Case cases[] = {
      {"ABC def 123", "abc def 123"},
      {"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9"},                // ÉTÉ
      {"\xce\xa3\xce\x9f\xce\xa6", "\xcf\x83\xce\xbf\xcf\x86"},  // ΣΟΦ
      {"\xd0\x9c\xd0\x98\xd0\xa0", "\xd0\xbc\xd0\xb8\xd1\x80"},  // МИР
      {"\xe4\xb8\xad", "\xe4\xb8\xad"},                          // no case
      {"A\xff\xc3Z", "a\xff\xc3z"},                              // invalid bytes stay
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vl::text
