// The token endpoint's limits: an answer far larger than any token, or one
// that drips in, ends the request with an error naming the limit, for the
// code exchange and the refresh alike.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "auth/token.hpp"
#include "auth/token_endpoint.hpp"
#include "auth_test_support.hpp"
#include "platform/net/http_client.hpp"
#include "support/fake_oauth_server.hpp"

namespace vl::auth {
namespace {

using namespace std::chrono_literals;
using testing::Reply;

// Sets the token endpoint's limits for the life of the object.
class ScopedTokenLimits {
 public:
  explicit ScopedTokenLimits(const TokenEndpointLimits& limits) : saved_(token_endpoint_limits()) {
    set_token_endpoint_limits(limits);
  }
  ~ScopedTokenLimits() { set_token_endpoint_limits(saved_); }
  ScopedTokenLimits(const ScopedTokenLimits&) = delete;
  ScopedTokenLimits& operator=(const ScopedTokenLimits&) = delete;

 private:
  TokenEndpointLimits saved_;
};

class TokenEndpoint : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.certificate().valid());
    env_.set("SSL_CERT_FILE", server_.cert_path().string());
    env_.set("XDG_CACHE_HOME", cache_.path().string());
  }

  // The error of the exchange and of the refresh, each answered by `reply`.
  std::vector<std::string> errors_of(const Reply& reply) {
    std::vector<std::string> out;
    server_.push(reply);
    auto exchanged = exchange_code(server_.host_port(), TokenRequest{.GrantType = "authorization_code"});
    out.push_back(exchanged ? "no error" : exchanged.error().message());
    server_.push(reply);
    OAuthToken t = test::sample_token(server_.host_port(), -10);
    auto refreshed = t.refresh();
    out.push_back(refreshed ? "no error" : refreshed.error().message());
    return out;
  }

  testing::TempDir cache_;
  testing::FakeOAuthServer server_;
  test::ScopedEnv env_;
};

TEST_F(TokenEndpoint, DefaultLimitsFitATokenFileAndTheLockWaiters) {
  const TokenEndpointLimits limits = token_endpoint_limits();
  EXPECT_EQ(limits.max_answer_bytes, size_t{1} << 20);
  EXPECT_EQ(limits.time_limit, 60s);
}

TEST_F(TokenEndpoint, AnswerPastTheBodyLimitNamesIt) {
  const std::string big = R"({"id_token":")" + std::string(2u << 20, 'a') + R"("})";
  const std::string want =
      "Post \"" + server_.url() + "/oauth/token\": the token endpoint's answer exceeds 1048576 bytes";
  for (const std::string& error : errors_of(Reply::json(big))) EXPECT_EQ(error, want);
  // And with a limit of the test's choosing.
  ScopedTokenLimits small({.max_answer_bytes = 100, .time_limit = 60s});
  const std::string want_small =
      "Post \"" + server_.url() + "/oauth/token\": the token endpoint's answer exceeds 100 bytes";
  for (const std::string& error : errors_of(Reply::json(R"({"id_token":")" + std::string(200, 'a') + R"("})"))) {
    EXPECT_EQ(error, want_small);
  }
}

// An endpoint that sends a byte now and then never trips the low-speed
// rule; the time limit ends it.
TEST_F(TokenEndpoint, AnswerThatDripsInIsCutAtTheTimeLimit) {
  ScopedTokenLimits quick({.max_answer_bytes = size_t{1} << 20, .time_limit = 300ms});
  const Reply dripping =
      Reply::json(R"({"id_token":"i","refresh_token":"r","expires_in":60,"token_type":"Bearer"})").in_pieces(1, 100ms);
  const std::string want = "Post \"" + server_.url() + "/oauth/token\": the token endpoint did not answer within 0.3 s";
  for (const std::string& error : errors_of(dripping)) EXPECT_EQ(error, want);
}

TEST_F(TokenEndpoint, LimitErrorsAreTransportErrors) {
  ScopedTokenLimits small({.max_answer_bytes = 10, .time_limit = 60s});
  server_.push(Reply::json(R"({"id_token":"0123456789"})"));
  auto got = post_token_request(server_.host_port(), "{}");
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().as<net::TransportError>(), nullptr) << got.error().message();
}

}  // namespace
}  // namespace vl::auth
