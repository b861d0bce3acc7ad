#include "auth/authorizer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "auth/token_json.hpp"
#include "auth_test_support.hpp"
#include "support/fake_oauth_server.hpp"
#include "support/temp_dir.hpp"

namespace vl::auth {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

// The signer with a cached token file; the browser login is covered by the
// login tests, which may bind the redirect port.
class Authorizer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.certificate().valid());
    env_.set("XDG_CACHE_HOME", cache_.path().string());
    env_.set("SSL_CERT_FILE", server_.cert_path().string());
    auto hash = signer_.login().hash();
    ASSERT_TRUE(hash);
    OAuthToken t = test::sample_token(server_.host_port(), 3600);
    t.Hash = *hash;
    path_ = test::write_token_file(*hash, encode_token(t));
  }

  // Signs into a header map, as the runner's request would hold it.
  Status sign(std::map<std::string, std::string>& headers, bool again = false) {
    HeaderSetter set = [&](std::string name, std::string value) { headers[name] = value; };
    return again ? signer_.ReSign(set) : signer_.Sign(set);
  }

  testing::TempDir cache_;
  testing::FakeOAuthServer server_;
  test::ScopedEnv env_;
  OAuthAuthorizer signer_{server_.host_port(), "client-1"};
  std::string path_;
};

TEST_F(Authorizer, ReadsTheTokenOnceAndPutsTheIdTokenOnEveryRequest) {
  std::map<std::string, std::string> first{{"Authorization", "stale"}};
  ASSERT_TRUE(sign(first));
  EXPECT_EQ(first["Authorization"], "id-1");
  fs::remove(path_);  // a second read would now find nothing
  std::map<std::string, std::string> second;
  ASSERT_TRUE(sign(second));
  EXPECT_EQ(second["Authorization"], "id-1");
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(Authorizer, ReSignRenewsTheTokenAndSignsWithTheNewOne) {
  std::map<std::string, std::string> headers;
  ASSERT_TRUE(sign(headers));
  server_.push(Reply::json(R"({"access_token":"a2","id_token":"id-2","expires_in":3600,"refresh_token":"r2"})"));
  ASSERT_TRUE(sign(headers, true));
  EXPECT_EQ(headers["Authorization"], "id-2");
  EXPECT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(signer_.held_token()->IDToken, "id-2");
}

}  // namespace
}  // namespace vl::auth
