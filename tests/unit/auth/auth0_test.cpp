/*
 * Checks the PKCE and login-URL building blocks of the Auth0 client without a network, mixing
 * fixed reference values with checks on random ones. Random strings become the verifier and state
 * held by an `Auth0` object, and the challenge is derived from the verifier. Each request for a
 * challenge or login URL replaces the held values, so the tests read them back after the call they
 * belong to.
 */
#include "auth/auth0.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "auth_test_support.hpp"

namespace vl::auth {
namespace {

class Pkce : public ::testing::Test {};

// True also for empty text, so callers check the length separately. Padding "=" and the standard
// alphabet's "+" and "/" are refused.
bool is_base64url(const std::string& s) {
  return s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") == std::string::npos;
}

TEST(Base64Url, EncodesUnpaddedWithUrlAlphabet) {
  // The bytes fb ff split into 62, 63 and 60, giving "-_8", which covers both characters that
  // differ from standard base64. The explicit length 3 keeps the leading NUL bytes, which would
  // otherwise end the string.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg"},
      {"fo", "Zm8"},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg"},
      {"fooba", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff", "-_8"},
      {std::string("\x00\x00\x3e", 3), "AAA-"},
      {"\xff\xff\xff", "____"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(base64url_encode(in), want);
}

TEST_F(Pkce, RandomStringsAreLongUrlSafeAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    auto s = get_random_string(kRandomLength);
    ASSERT_TRUE(s) << s.error().message();
    // 32 bytes are 256 bits, which at 6 bits a character need 43 characters unpadded.
    EXPECT_EQ(s->size(), 43u);
    EXPECT_TRUE(is_base64url(*s)) << *s;
    seen.insert(*s);
  }
  EXPECT_EQ(seen.size(), 20u);
  // The argument counts random bytes, not characters: one byte's 8 bits take two characters.
  auto short_one = get_random_string(1);
  ASSERT_TRUE(short_one);
  EXPECT_EQ(short_one->size(), 2u);
}

TEST_F(Pkce, ChallengeIsBase64UrlOfSha256) {
  // Reference value from `openssl dgst -sha256 -binary | base64`, URL alphabet, unpadded.
  auto c = code_challenge_of("abc");
  ASSERT_TRUE(c) << c.error().message();
  EXPECT_EQ(*c, "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
}

TEST_F(Pkce, GetCodeChallengeStoresTheVerifierItAnswersFor) {
  Auth0 auth("auth.example.com", "client-1");
  auto challenge = auth.getCodeChallenge();
  ASSERT_TRUE(challenge) << challenge.error().message();
  // Copied, because the second call below replaces the stored verifier.
  std::string verifier = auth.current_code_verifier();
  EXPECT_EQ(verifier.size(), 43u);
  EXPECT_EQ(challenge->size(), 43u);
  EXPECT_EQ(*challenge, *code_challenge_of(verifier));
  auto again = auth.getCodeChallenge();
  ASSERT_TRUE(again);
  EXPECT_NE(auth.current_code_verifier(), verifier);
  EXPECT_NE(*again, *challenge);
}

TEST_F(Pkce, HashIsMd5OfClientIdThenDomain) {
  // md5sum of "client-1auth.example.com" and of "".
  auto h = Auth0("auth.example.com", "client-1").hash();
  ASSERT_TRUE(h) << h.error().message();
  EXPECT_EQ(*h, "1028bae34a22b316460679a466b94b83");
  EXPECT_EQ(*Auth0("", "").hash(), "d41d8cd98f00b204e9800998ecf8427e");
  // Swapping the two values selects another file.
  EXPECT_NE(*Auth0("client-1", "auth.example.com").hash(), *h);
}

TEST_F(Pkce, LoginUrlHasTheExactFormWithUnencodedValues) {
  Auth0 auth("tenant.example.com", "client-1");
  auto url = auth.getAuth0LoginURL();
  ASSERT_TRUE(url) << url.error().message();
  const std::string state = auth.current_state();
  const std::string challenge = *code_challenge_of(auth.current_code_verifier());
  // The blanks in the scope stay as they are here; `openBrowser` encodes them as %20 when it
  // passes the URL on.
  EXPECT_EQ(*url,
            "https://tenant.example.com/authorize?response_type=code&client_id=client-1"
            "&code_challenge=" +
                challenge +
                "&code_challenge_method=S256&redirect_uri=http://localhost:3000"
                "&scope=openid profile email offline_access&state=" +
                state);
  EXPECT_EQ(state.size(), 43u);
  EXPECT_TRUE(is_base64url(state));

  auto second = auth.getAuth0LoginURL();
  ASSERT_TRUE(second);
  EXPECT_NE(auth.current_state(), state);
  EXPECT_NE(*second, *url);
}

}  // namespace
}  // namespace vl::auth
