// The login as runs of the built program live it: several runs at once
// sharing one token file, a run that waits for another's browser login, a
// token file replaced by something that is not a file, and what the
// browser's opener inherits. The OAuth domain is played as hosted identity
// providers run it: refresh tokens rotate, and the reuse of a retired one
// revokes the whole family.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "auth/auth0.hpp"
#include "auth/token_json.hpp"
#include "platform/json/timestamp.hpp"
#include "support/fake_browser.hpp"
#include "support/fake_graphql_server.hpp"
#include "support/fake_oauth_server.hpp"
#include "support/pty_session.hpp"
#include "support/raw_connection.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"
#include "unit/auth/auth_test_support.hpp"

namespace vl::auth {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::BrowserMode;
using testing::Reply;

const char* k_no_plans = R"({"data":{"plans":[]}})";

class CliLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(oauth_.certificate().valid());
    Auth0 auth(oauth_.host_port(), "client-1");
    auto hash = auth.hash();
    ASSERT_TRUE(hash);
    hash_ = *hash;
    token_path_ = home_ / ".cache" / "vl-oauth-cli" / (".token-" + hash_);
  }

  [[nodiscard]] testing::Env env() const {
    testing::Env e = testing::base_env(home_.path());
    e["PATH"] = browser_.search_path();
    e["SSL_CERT_FILE"] = oauth_.cert_path().string();
    return e;
  }

  // `list plans` against the fake service, signed with the OAuth login.
  [[nodiscard]] std::vector<std::string> list_plans(bool debug = false) const {
    std::vector<std::string> args{"--api-host",     api_.url(),         "--customer-id",     "cust-1",
                                  "--oauth-domain", oauth_.host_port(), "--oauth-client-id", "client-1"};
    if (debug) args.insert(args.end(), {"--log-level", "debug"});
    args.insert(args.end(), {"list", "plans"});
    return args;
  }

  // Writes the token file with `issued` tokens, expiring `seconds_left`
  // from now, as a run of the program would have saved it.
  void plant_token(const testing::IssuedTokens& issued, int64_t seconds_left) {
    OAuthToken t = test::sample_token(oauth_.host_port(), seconds_left);
    t.IDToken = issued.id_token;
    t.RefreshToken = issued.refresh_token;
    t.Hash = hash_;
    fs::create_directories(token_path_.parent_path());
    fs::permissions(token_path_.parent_path(), fs::perms::owner_all);
    testing::write_file_at(token_path_, encode_token(t), 0600);
  }

  // The token file as it is now; a test failure when it does not parse.
  [[nodiscard]] OAuthToken saved_token() const {
    auto t = decode_token(testing::read_file_at(token_path_));
    EXPECT_TRUE(t) << (t ? "" : t.error().message());
    return t ? *t : OAuthToken{};
  }

  testing::TempDir home_;
  testing::FakeGraphQLServer api_;
  testing::FakeOAuthServer oauth_{testing::TokenPolicy::Rotate};
  testing::FakeBrowser browser_;
  std::string hash_;
  fs::path token_path_;
};

// Eight runs start at once with an expired token: one of them renews it,
// the others wait and use the renewed token. A second use of the retired
// refresh token would have revoked everything.
TEST_F(CliLogin, ParallelRunsWithAnExpiredTokenRenewItOnce) {
  constexpr int kRuns = 8;
  plant_token(oauth_.issuer().start_family(), -60);
  for (int i = 0; i < kRuns; ++i) api_.push(Reply::json(k_no_plans));
  std::vector<std::future<testing::RunResult>> runs;
  for (int i = 0; i < kRuns; ++i) {
    runs.push_back(std::async(std::launch::async, [this] { return testing::run_cli(list_plans(), env()); }));
  }
  for (auto& run : runs) {
    testing::RunResult r = run.get();
    EXPECT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, "[]\n") << r.describe();
  }
  EXPECT_EQ(oauth_.issuer().refresh_requests(), 1u);
  EXPECT_EQ(oauth_.issuer().reuses(), 0u);
  EXPECT_EQ(oauth_.issuer().code_exchanges(), 0u);
  EXPECT_TRUE(browser_.urls().empty());

  const OAuthToken saved = saved_token();
  EXPECT_FALSE(saved.Expired());
  EXPECT_TRUE(oauth_.issuer().id_token_valid(saved.IDToken)) << saved.IDToken;
  ASSERT_EQ(api_.request_count(), static_cast<size_t>(kRuns));
  for (const auto& request : api_.requests()) EXPECT_EQ(request.header("Authorization"), saved.IDToken);
  // One token file and its lock, nothing left over from writing.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(token_path_.parent_path())) {
    names.insert(entry.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{".token-" + hash_, ".token-" + hash_ + ".lock"}));
}

// A run that needs a login while another run's browser login is under way
// waits for it (instead of failing on the taken port or opening a second
// browser) and then uses the token that login saved.
TEST_F(CliLogin, SecondRunWaitsForTheFirstRunsBrowserLogin) {
  browser_.set_mode(BrowserMode::OpenOnly);
  api_.push({Reply::json(k_no_plans), Reply::json(k_no_plans)});
  auto first = std::async(std::launch::async, [this] { return testing::run_cli(list_plans(), env()); });
  for (int i = 0; i < 3000 && browser_.urls().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(browser_.urls().size(), 1u);

  testing::PtySession second("", list_plans(true), env(), 200, 50);
  ASSERT_TRUE(second.wait_for("Waiting for another run's login")) << second.output();

  // The browser comes back to the first run.
  testing::RawConnection redirect(3000);
  ASSERT_TRUE(redirect.send_text("GET /?code=the-code&state=" + testing::url_param(browser_.urls()[0], "state") +
                                 " HTTP/1.1\r\nHost: localhost:3000\r\nConnection: close\r\n\r\n"));
  EXPECT_NE(redirect.read_until("</html>").find("Login process complete"), std::string::npos);

  testing::RunResult r = first.get();
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(second.wait_exit(60s), 0) << second.output();
  EXPECT_EQ(second.output().find("cannot listen"), std::string::npos) << second.output();
  EXPECT_EQ(browser_.urls().size(), 1u);
  EXPECT_EQ(oauth_.issuer().code_exchanges(), 1u);
  EXPECT_EQ(oauth_.issuer().refresh_requests(), 0u);

  const OAuthToken saved = saved_token();
  ASSERT_EQ(api_.request_count(), 2u);
  for (const auto& request : api_.requests()) EXPECT_EQ(request.header("Authorization"), saved.IDToken);
}

// A FIFO in the token file's place would block a reading open for good: the
// run goes on to the browser login, and its token replaces the FIFO.
TEST_F(CliLogin, FifoAsTheTokenFileDoesNotHoldTheRunUp) {
  fs::create_directories(token_path_.parent_path());
  fs::permissions(token_path_.parent_path(), fs::perms::owner_all);
  ASSERT_EQ(::mkfifo(token_path_.c_str(), 0600), 0);
  api_.push(Reply::json(k_no_plans));
  testing::RunOptions opts;
  opts.timeout = 60s;  // a guard against a hang, not a measure
  testing::RunResult r = testing::run_cli(list_plans(), env(), opts);
  EXPECT_FALSE(r.timed_out) << r.describe();
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(browser_.wait_until_done());
  EXPECT_EQ(browser_.urls().size(), 1u);
  struct stat st {};
  ASSERT_EQ(::lstat(token_path_.c_str(), &st), 0);
  ASSERT_TRUE(S_ISREG(st.st_mode));  // reading a FIFO here would hang the test
  EXPECT_TRUE(oauth_.issuer().id_token_valid(saved_token().IDToken));
}

// The browser's opener, which may outlive the program by far, gets none of
// the program's descriptors: here the program holds its keep-alive
// connection to the service when the refused token sends it to the browser.
TEST_F(CliLogin, BrowserOpenerInheritsNoDescriptors) {
  plant_token({"unknown-id", "unknown-refresh"}, 3600);  // refused, and not renewable
  api_.push({Reply::json(R"({"errors":[{"message":"Unauthorized","errorType":"UnauthorizedException"}]})"),
             Reply::json(k_no_plans)});
  testing::RunResult r = testing::run_cli(list_plans(), env());
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(browser_.wait_until_done());
  ASSERT_EQ(browser_.urls().size(), 1u);
  EXPECT_EQ(browser_.descriptors(0), (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(api_.request_count(), 2u);
  EXPECT_EQ(api_.request(1).header("Authorization"), saved_token().IDToken);
}

// Without a desktop the opener runs the browser in the foreground and ends
// only when the browser closes. The run takes the redirect's token, ends,
// and leaves the browser be.
TEST_F(CliLogin, RunEndsWhileTheBrowserOpenerStillRuns) {
  browser_.set_mode(BrowserMode::RedirectThenLinger);
  api_.push(Reply::json(k_no_plans));
  testing::RunResult r = testing::run_cli(list_plans(), env());
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "[]\n") << r.describe();
  const pid_t opener = browser_.opener_pid(0);
  ASSERT_GT(opener, 0);
  EXPECT_EQ(::kill(opener, 0), 0) << "the opener should still run";
  EXPECT_NE(browser_.page(0).find("Login process complete"), std::string::npos) << browser_.page(0);
  ASSERT_EQ(api_.request_count(), 1u);
  EXPECT_EQ(api_.request(0).header("Authorization"), saved_token().IDToken);
  EXPECT_TRUE(oauth_.issuer().id_token_valid(saved_token().IDToken));
}

// At trace level every request's headers are logged: the ID token that
// signs them is not among what is shown.
TEST_F(CliLogin, TraceLogDoesNotShowTheIDToken) {
  const testing::IssuedTokens issued = oauth_.issuer().start_family();
  plant_token(issued, 3600);
  api_.push(Reply::json(k_no_plans));
  std::vector<std::string> args = list_plans();
  args.insert(args.begin(), {"--log-level", "trace"});
  testing::RunResult r = testing::run_cli(args, env());
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  ASSERT_EQ(api_.request_count(), 1u);
  ASSERT_EQ(api_.request(0).header("Authorization"), issued.id_token);
  EXPECT_NE(r.err.find("headers: map["), std::string::npos) << "no header line to check\n" << r.err;
  EXPECT_EQ(r.err.find(issued.id_token), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(issued.refresh_token), std::string::npos) << r.err;
}

// The OAuth error code comes from outside: a line feed in it cannot add an
// "Error:" line of its own to the output.
TEST_F(CliLogin, OAuthErrorCannotForgeAnErrorLine) {
  testing::FakeOAuthServer scripted;
  ASSERT_TRUE(scripted.certificate().valid());
  scripted.push(Reply::json(R"({"error":"x\nError: forged second line"})", 403));
  testing::Env e = env();
  e["SSL_CERT_FILE"] = scripted.cert_path().string();
  testing::RunResult r = testing::run_cli({"--api-host", api_.url(), "--customer-id", "cust-1", "--oauth-domain",
                                           scripted.host_port(), "--oauth-client-id", "client-1", "list", "plans"},
                                          e);
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_TRUE(browser_.wait_until_done());
  size_t error_lines = 0;
  for (const std::string& line : testing::split_lines(r.err)) error_lines += line.starts_with("Error:") ? 1 : 0;
  EXPECT_EQ(error_lines, 1u) << r.err;
  EXPECT_NE(r.err.find("Oauth status code 403: x\\x0aError: forged second line"), std::string::npos) << r.err;
  EXPECT_EQ(api_.request_count(), 0u);
}

}  // namespace
}  // namespace vl::auth
