#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "auth/token.hpp"
#include "auth/token_cache.hpp"
#include "auth/token_path.hpp"
#include "auth_test_support.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/net/transport_error.hpp"
#include "support/fake_oauth_server.hpp"
#include "support/temp_dir.hpp"

namespace vl::auth {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

const char* kRenewed =
    R"({"access_token":"access-2","id_token":"id-2","expires_in":7200,"refresh_token":"refresh-2",)"
    R"("scope":"openid","token_type":"ignored"})";

// A token cache in a scratch directory and the OAuth domain as an HTTPS
// fake trusted through SSL_CERT_FILE.
class TokenCache : public ::testing::Test {
 protected:
  void SetUp() override {
    test::use_built_net_module();
    ASSERT_TRUE(server_.certificate().valid());
    env_.set("XDG_CACHE_HOME", cache_.path().string());
    env_.set("SSL_CERT_FILE", server_.cert_path().string());
    path_ = cache_ / "vl-oauth-cli" / ".token-cafe";
  }

  // Writes a token expiring `seconds_left` from now as the file of "cafe".
  OAuthToken write_token(int64_t seconds_left) {
    OAuthToken t = test::sample_token(server_.host_port(), seconds_left);
    test::write_token_file("cafe", encode_token(t));
    return t;
  }

  testing::TempDir cache_;
  testing::FakeOAuthServer server_;
  test::ScopedEnv env_;
  fs::path path_;
};

TEST_F(TokenCache, MissingFileGivesNoTokenAndCreatesNothing) {
  test::LogCapture log;
  EXPECT_FALSE(loadTokenFromFile("cafe").has_value());
  EXPECT_TRUE(log.has_message("open file")) << log.text();
  EXPECT_NE(log.text().find("No such file or directory"), std::string::npos) << log.text();
  EXPECT_FALSE(fs::exists(cache_ / "vl-oauth-cli"));
}

struct BadFileCase {
  std::string content;
  std::string logged;
};

TEST_F(TokenCache, UnusableFilesAreDeleted) {
  const BadFileCase cases[] = {
      {"{}", "refresh token"},  // no expiry, no domain to renew at
      {"not json", "parse file"},
      {R"({"id_token":"x","expires_in_date":"yesterday"})", "parse file"},
      {R"({"id_token":"x","expires_in":"12"})", "parse file"},
      {R"({"id_token":"x"} trailing)", "parse file"},
  };
  for (const auto& c : cases) {
    test::write_token_file("cafe", c.content);
    test::LogCapture log;
    EXPECT_FALSE(loadTokenFromFile("cafe").has_value()) << c.content;
    EXPECT_TRUE(log.has_message(c.logged)) << c.content << "\n" << log.text();
    EXPECT_FALSE(fs::exists(path_)) << c.content;
  }
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(TokenCache, UnreadableFileIsDeleted) {
  fs::create_directories(path_);  // a directory opens but cannot be read
  test::LogCapture log;
  EXPECT_FALSE(loadTokenFromFile("cafe").has_value());
  EXPECT_TRUE(log.has_message("read file")) << log.text();
}

TEST_F(TokenCache, TokenWithMoreThanFiveMinutesLeftIsUsedAsIs) {
  OAuthToken written = write_token(5 * 60 + 1);
  auto got = loadTokenFromFile("cafe");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->IDToken, "id-1");
  EXPECT_EQ(got->ExpiresInDate, written.ExpiresInDate);
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(TokenCache, TokenWithLessThanFiveMinutesLeftIsRenewedAndSaved) {
  write_token(5 * 60 - 1);
  server_.push(Reply::json(kRenewed));
  test::LogCapture log;
  json::Timestamp before = json::Timestamp::now_utc();
  auto got = loadTokenFromFile("cafe");
  ASSERT_TRUE(got.has_value()) << log.text();
  EXPECT_EQ(got->IDToken, "id-2");
  EXPECT_EQ(got->AccessToken, "access-2");
  EXPECT_EQ(got->RefreshToken, "refresh-2");
  EXPECT_EQ(got->ExpiresIn, 7200);
  EXPECT_EQ(got->TokenType, "Bearer");  // kept from the file
  EXPECT_EQ(got->Domain, server_.host_port());
  EXPECT_GE(*got->ExpiresInDate, before.add_seconds(7200));

  ASSERT_EQ(server_.request_count(), 1u);
  auto req = server_.request(0);
  EXPECT_EQ(req.path, "/oauth/token");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  EXPECT_EQ(req.body, R"({"grant_type":"refresh_token","refresh_token":"refresh-1","client_id":"client-1"})");

  auto reread = decode_token(testing::read_file_at(path_));
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->IDToken, "id-2");
  EXPECT_EQ(reread->Hash, "cafe");
  // The file holds secrets: none of its values reach the log.
  for (const char* secret : {"access-1", "refresh-1", "id-1", "access-2", "refresh-2", "id-2"}) {
    EXPECT_EQ(log.text().find(secret), std::string::npos) << secret;
  }
}

TEST_F(TokenCache, RefreshAnswerWithoutRefreshTokenLeavesItEmpty) {
  write_token(-10);
  server_.push(Reply::json(R"({"access_token":"a2","id_token":"i2","expires_in":60})"));
  auto got = loadTokenFromFile("cafe");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->RefreshToken, "");
  auto reread = decode_token(testing::read_file_at(path_));
  ASSERT_TRUE(reread);
  EXPECT_EQ(reread->RefreshToken, "");
  EXPECT_EQ(reread->IDToken, "i2");
}

TEST_F(TokenCache, RefusedRefreshDeletesTheFile) {
  write_token(-10);
  server_.push(Reply::json(R"({"error":"invalid_grant","error_description":"Unknown or invalid refresh token."})", 401));
  test::LogCapture log;
  EXPECT_FALSE(loadTokenFromFile("cafe").has_value());
  EXPECT_TRUE(log.has_message("refresh token"));
  EXPECT_NE(log.text().find("Oauth status code 401: invalid_grant"), std::string::npos) << log.text();
  EXPECT_FALSE(fs::exists(path_));
}

struct RefreshFailure {
  Reply reply;
  std::string error;
};

TEST_F(TokenCache, RefreshFailuresLeaveTheTokenUnchanged) {
  const RefreshFailure cases[] = {
      {Reply::json(R"({"error":"invalid_grant"})", 403), "Oauth status code 403: invalid_grant"},
      {Reply::json(R"({"message":"down"})", 503), "Oauth status code 503: "},
      {Reply::text(200, "<html>oops</html>"), "invalid character '<' looking for beginning of value"},
      {Reply::text(502, ""), "unexpected end of JSON input"},
  };
  for (const auto& c : cases) {
    OAuthToken t = test::sample_token(server_.host_port(), -10);
    const OAuthToken before = t;
    server_.push(c.reply);
    auto st = t.refresh();
    ASSERT_FALSE(st) << c.error;
    EXPECT_EQ(st.error().message(), c.error);
    EXPECT_EQ(t.IDToken, before.IDToken);
    EXPECT_EQ(t.RefreshToken, before.RefreshToken);
    EXPECT_EQ(t.ExpiresInDate, before.ExpiresInDate);
  }
}

TEST_F(TokenCache, UnreachableDomainGivesTheTransportError) {
  OAuthToken t = test::sample_token("127.0.0.1:1", -10);
  auto st = t.refresh();
  ASSERT_FALSE(st);
  ASSERT_NE(st.error().as<net::TransportError>(), nullptr) << st.error().message();
  EXPECT_EQ(st.error().message().rfind("Post \"https://127.0.0.1:1/oauth/token\": ", 0), 0u);
}

TEST_F(TokenCache, ExpiryUsesAFiveMinuteMargin) {
  const std::pair<int64_t, bool> cases[] = {{-3600, true}, {0, true}, {299, true}, {301, false}, {86400, false}};
  for (const auto& [left, expired] : cases) {
    EXPECT_EQ(test::sample_token("d", left).Expired(), expired) << left;
  }
  OAuthToken no_date;
  EXPECT_TRUE(no_date.Expired());
}

TEST_F(TokenCache, InvalidateKeepsARenewedToken) {
  OAuthToken t = write_token(3600);
  server_.push(Reply::json(kRenewed));
  t.Invalidate();
  EXPECT_EQ(t.IDToken, "id-2");
  auto got = loadTokenFromFile("cafe");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->IDToken, "id-2");
}

TEST_F(TokenCache, InvalidateDeletesTheFileWhenRenewalFails) {
  OAuthToken t = write_token(3600);
  server_.push(Reply::json(R"({"error":"invalid_grant"})", 403));
  t.Invalidate();
  EXPECT_EQ(t.IDToken, "id-1");
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(TokenCache, RenewedTokenIsUsableWhenItCannotBeSaved) {
  OAuthToken t = test::sample_token(server_.host_port(), -10);
  testing::write_file_at(cache_ / "blocker", "", 0600);
  env_.set("XDG_CACHE_HOME", (cache_ / "blocker").string());
  server_.push(Reply::json(kRenewed));
  test::LogCapture log;
  ASSERT_TRUE(t.refresh());
  EXPECT_EQ(t.IDToken, "id-2");
  EXPECT_TRUE(log.has_message("saving access token")) << log.text();
}

}  // namespace
}  // namespace vl::auth
