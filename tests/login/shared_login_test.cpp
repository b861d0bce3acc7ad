// Runs that share one token file take turns: a run that waited for the
// token file's lock uses what the run before it saved, and sends nothing to
// the OAuth domain. These tests run in one process, where a second open of
// the lock file stands in for another run; a mistake in them would start a
// browser login, hence the login label.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "auth/auth0.hpp"
#include "auth/authorizer.hpp"
#include "auth/token_cache.hpp"
#include "auth/token_json.hpp"
#include "auth/token_lock.hpp"
#include "support/fake_oauth_server.hpp"
#include "support/temp_dir.hpp"
#include "unit/auth/auth_test_support.hpp"

namespace vl::auth {
namespace {

using namespace std::chrono_literals;
using testing::Reply;

class SharedLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(oauth_.certificate().valid());
    env_.set("XDG_CACHE_HOME", cache_.path().string());
    env_.set("SSL_CERT_FILE", oauth_.cert_path().string());
    // No browser: a run that wrongly starts a login fails at once.
    env_.set("PATH", (cache_ / "no-browser").string());
    auto hash = auth_.hash();
    ASSERT_TRUE(hash);
    hash_ = *hash;
    token_path_ = getTokenPath(hash_);
  }

  // A token of this configuration expiring `seconds_left` from now, saved
  // as the token file.
  OAuthToken save_token(const std::string& id, int64_t seconds_left) {
    OAuthToken t = test::sample_token(oauth_.host_port(), seconds_left);
    t.IDToken = id;
    t.RefreshToken = "refresh-of-" + id;
    t.Hash = hash_;
    test::write_token_file(hash_, encode_token(t));
    return t;
  }

  // The lock as another run would hold it; none when it cannot be had.
  std::optional<TokenFileLock> hold_lock() const {
    auto lock = TokenFileLock::take(token_path_, 1s);
    if (!lock || !lock->held()) return std::nullopt;
    return std::move(*lock);
  }

  // Waits until the run under test says it waits for the lock.
  static bool wait_for_waiting(const test::LogCapture& log) {
    for (int i = 0; i < 3000; ++i) {
      if (log.has_message("Waiting for another run's login")) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  testing::TempDir cache_;
  testing::FakeOAuthServer oauth_;
  test::ScopedEnv env_;
  Auth0 auth_{oauth_.host_port(), "client-1"};
  std::string hash_;
  std::string token_path_;
};

// The run found the token expired; while it waited, another run renewed it.
TEST_F(SharedLogin, RunThatWaitedUsesTheTokenAnotherRunRenewed) {
  save_token("expired-id", -60);
  auto other = hold_lock();
  ASSERT_TRUE(other);
  test::LogCapture log;
  auto pending = std::async(std::launch::async, [this] { return auth_.GetToken(); });
  ASSERT_TRUE(wait_for_waiting(log)) << log.text();
  save_token("renewed-id", 3600);
  other.reset();
  auto token = pending.get();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "renewed-id");
  EXPECT_EQ(oauth_.request_count(), 0u);
}

// A valid token is read without the lock, so a run that holds it for a
// long login delays nobody who has a token.
TEST_F(SharedLogin, ValidTokenIsUsedWhileAnotherRunHoldsTheLock) {
  save_token("valid-id", 3600);
  auto other = hold_lock();
  ASSERT_TRUE(other);
  auth_.set_login_time_limit(30s);
  auto pending = std::async(std::launch::async, [this] { return auth_.GetToken(); });
  ASSERT_EQ(pending.wait_for(20s), std::future_status::ready) << "the run waited for the lock";
  auto token = pending.get();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "valid-id");
}

// The service refused the held token, but another run has meanwhile put a
// different one in the file: that one is used, and the refused token's
// refresh token (which the other run's renewal retired) is not sent.
TEST_F(SharedLogin, RenewalAfterRefusalUsesTheTokenAnotherRunSaved) {
  OAuthAuthorizer signer(oauth_.host_port(), "client-1");
  save_token("first-id", 3600);
  std::map<std::string, std::string> headers;
  HeaderSetter set = [&](std::string name, std::string value) { headers[name] = value; };
  ASSERT_TRUE(signer.Sign(set));
  EXPECT_EQ(headers["Authorization"], "first-id");

  save_token("second-id", 3600);
  ASSERT_TRUE(signer.ReSign(set));
  EXPECT_EQ(headers["Authorization"], "second-id");
  EXPECT_EQ(oauth_.request_count(), 0u);
}

// When the file still holds the refused token, it is renewed as before.
TEST_F(SharedLogin, RenewalAfterRefusalRefreshesTheRefusedToken) {
  OAuthAuthorizer signer(oauth_.host_port(), "client-1");
  save_token("first-id", 3600);
  std::map<std::string, std::string> headers;
  HeaderSetter set = [&](std::string name, std::string value) { headers[name] = value; };
  ASSERT_TRUE(signer.Sign(set));
  oauth_.push(Reply::json(R"({"access_token":"a2","id_token":"id-2","expires_in":3600,"refresh_token":"r2"})"));
  ASSERT_TRUE(signer.ReSign(set));
  EXPECT_EQ(headers["Authorization"], "id-2");
  ASSERT_EQ(oauth_.request_count(), 1u);
  EXPECT_NE(oauth_.request(0).body.find(R"("refresh_token":"refresh-of-first-id")"), std::string::npos)
      << oauth_.request(0).body;
}

// A run that waits longer than its login time limit gives up with an error
// that says why, and sends nothing.
TEST_F(SharedLogin, WaitForAnotherRunsLoginHasTheLoginTimeLimit) {
  auto other = hold_lock();
  ASSERT_TRUE(other);
  auth_.set_login_time_limit(100ms);
  auto token = auth_.GetToken();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message(), "login timed out: another run of the program was still logging in after 100ms");
  EXPECT_EQ(oauth_.request_count(), 0u);
}

}  // namespace
}  // namespace vl::auth
