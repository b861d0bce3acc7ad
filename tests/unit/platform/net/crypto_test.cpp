// Digests from OpenSSL's libcrypto and random bytes from the kernel.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/net/crypto.hpp"

namespace vl::net {
namespace {

// Bytes are read as unsigned char because a negative char would give a negative index into the
// digits. The byte 0xba gives 11 and 10, so "ba".
std::string hex(const std::string& raw) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : raw) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

TEST(Digest, Md5HexMatchesReferenceVectors) {
  // The explicit length 3 keeps the zero byte inside the last input; without it the string would
  // end after "a".
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
  };
  for (const auto& [input, expected] : cases) {
    auto digest = md5_hex(input);
    ASSERT_TRUE(digest);
    EXPECT_EQ(*digest, expected) << input;
  }
}

TEST(Digest, Sha256GivesRawBytesOfReferenceVectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const auto& [input, expected] : cases) {
    auto digest = sha256(input);
    ASSERT_TRUE(digest);
    ASSERT_EQ(digest->size(), 32U);
    EXPECT_EQ(hex(*digest), expected) << input;
  }
}

TEST(RandomBytes, GivesTheRequestedCountOfFreshBytes) {
  // A count of 0 must succeed with an empty string, not fail.
  for (std::size_t count : {0U, 1U, 32U, 70000U}) {
    auto bytes = random_bytes(count);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), count);
  }
  // The set drops duplicates, so a size of 4 means that all four draws differ.
  std::set<std::string> draws;
  for (int i = 0; i < 4; ++i) draws.insert(random_bytes(32).value());
  EXPECT_EQ(draws.size(), 4U);
  // 70000 random bytes are never all zero (the buffer starts zeroed).
  auto big = random_bytes(70000).value();
  // The search starts at byte 60000, so it fails if only the front of the buffer was filled.
  EXPECT_NE(big.find_first_not_of('\0', 60000), std::string::npos);
}

}  // namespace
}  // namespace vl::net
