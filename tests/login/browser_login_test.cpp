// The browser login end to end: the local redirect server on port 3000, a
// fake `xdg-open` that plays the browser and a fake HTTPS token endpoint.

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "auth/auth0.hpp"
#include "auth/authorizer.hpp"
#include "auth/token_cache.hpp"
#include "auth/token_json.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/net/local_server.hpp"
#include "support/fake_browser.hpp"
#include "support/fake_oauth_server.hpp"
#include "support/raw_connection.hpp"
#include "support/temp_dir.hpp"
#include "unit/auth/auth_test_support.hpp"

namespace vl::auth {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::BrowserMode;
using testing::Reply;

const char* k_token_answer = R"({"access_token":"acc","id_token":"idt","refresh_token":"ref","expires_in":86400,)"
                             R"("token_type":"Bearer","scope":"openid profile email offline_access"})";

class BrowserLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(oauth_.certificate().valid());
    env_.set("XDG_CACHE_HOME", cache_.path().string());
    env_.set("SSL_CERT_FILE", oauth_.cert_path().string());
    env_.set("PATH", browser_.search_path());
    auth_.set_login_time_limit(60s);
    auto hash = auth_.hash();
    ASSERT_TRUE(hash);
    token_path_ = getTokenPath(*hash);
  }

  // Logs in and waits until the browser has finished its requests.
  Result<OAuthToken> login() {
    auto token = auth_.GetToken();
    EXPECT_TRUE(browser_.wait_until_done()) << browser_.log();
    return token;
  }

  testing::TempDir cache_;
  testing::FakeOAuthServer oauth_;
  testing::FakeBrowser browser_;
  test::ScopedEnv env_;
  Auth0 auth_{oauth_.host_port(), "client-1"};
  std::string token_path_;
};

TEST_F(BrowserLogin, CompletesAndSavesTheToken) {
  oauth_.push(Reply::json(k_token_answer));
  test::LogCapture log;
  json::Timestamp before = json::Timestamp::now_utc();
  auto token = login();
  json::Timestamp after = json::Timestamp::now_utc();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
  EXPECT_EQ(token->ClientID, "client-1");
  EXPECT_EQ(token->Domain, oauth_.host_port());

  // The browser got the login URL with the scope's blanks encoded and the
  // redirect URI as it is; the page it came back to reports success.
  ASSERT_EQ(browser_.urls().size(), 1u);
  const std::string url = browser_.urls()[0];
  EXPECT_EQ(url.rfind("https://" + oauth_.host_port() + "/authorize?response_type=code&client_id=client-1&", 0), 0u);
  EXPECT_NE(url.find("&redirect_uri=http://localhost:3000&scope=openid%20profile%20email%20offline_access&state=" +
                     auth_.current_state()),
            std::string::npos)
      << url;
  EXPECT_NE(browser_.page(0).find("Login process complete, you can now close this window"), std::string::npos);

  // The code was exchanged with the verifier of this login.
  ASSERT_EQ(oauth_.request_count(), 1u);
  EXPECT_EQ(oauth_.request(0).body, R"({"grant_type":"authorization_code","client_id":"client-1","code_verifier":")" +
                                        auth_.current_code_verifier() +
                                        R"(","code":"test-auth-code","redirect_uri":"http://localhost:3000"})");
  EXPECT_EQ(testing::url_param(url, "code_challenge"), *code_challenge_of(auth_.current_code_verifier())) << url;

  // The token file: owner-only, the record's values, expiry one day after saving.
  struct stat st {};
  ASSERT_EQ(::stat(token_path_.c_str(), &st), 0) << token_path_;
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto saved = decode_token(testing::read_file_at(token_path_));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->IDToken, "idt");
  EXPECT_EQ(saved->RefreshToken, "ref");
  EXPECT_EQ(saved->ClientID, "client-1");
  EXPECT_EQ(saved->Domain, oauth_.host_port());
  EXPECT_EQ(saved->Hash, *auth_.hash());
  ASSERT_TRUE(saved->ExpiresInDate);
  EXPECT_LE(before.add_seconds(86400), *saved->ExpiresInDate);
  EXPECT_LE(*saved->ExpiresInDate, after.add_seconds(86400));

  for (const char* msg : {"Creating auth page server", "Building auth template", "Listening on localhost:3000"}) {
    EXPECT_TRUE(log.has_message(msg)) << msg;
  }
  for (const char* secret : {"acc", "idt", "ref", "test-auth-code"}) {
    EXPECT_EQ(log.text().find(std::string("\"") + secret + "\""), std::string::npos) << secret;
  }
}

TEST_F(BrowserLogin, ValidCachedTokenNeedsNoBrowser) {
  OAuthToken cached = test::sample_token(oauth_.host_port(), 3600);
  cached.Hash = *auth_.hash();
  test::write_token_file(cached.Hash, encode_token(cached));
  test::LogCapture log;
  auto token = auth_.GetToken();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "id-1");
  EXPECT_TRUE(browser_.urls().empty());
  EXPECT_TRUE(log.has_message("Found valid token in the .token file"));
  EXPECT_FALSE(log.has_message("Creating auth page server"));
}

// The redirect with the login's state but no code (the user refused
// consent, say) ends the login with the failure page.
TEST_F(BrowserLogin, RedirectWithoutCodeFailsTheLoginAndShowsTheFailurePage) {
  browser_.set_mode(BrowserMode::NoCode);
  auto token = login();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message(), "Missing code in request");
  EXPECT_NE(browser_.page(0).find("Login process failed, please contact Veltrane support"), std::string::npos)
      << browser_.page(0);
  EXPECT_EQ(oauth_.request_count(), 0u);
  EXPECT_FALSE(fs::exists(token_path_));
}

// A redirect with another state (a stale tab, or a page that had the
// browser request localhost) is refused and the login goes on waiting for
// its own.
TEST_F(BrowserLogin, RedirectWithAnotherStateIsRefusedAndTheRealOneStillLogsIn) {
  browser_.set_mode(BrowserMode::WrongStateThenRedirect);
  oauth_.push(Reply::json(k_token_answer));
  auto token = login();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
  auto requests = browser_.requests();
  ASSERT_EQ(requests.size(), 2u) << browser_.log();
  EXPECT_NE(requests[0].url.find("&state=wrong-"), std::string::npos) << requests[0].url;
  EXPECT_EQ(requests[0].status, 400);
  EXPECT_EQ(requests[1].status, 200);
  EXPECT_NE(browser_.page(0).find("Login process complete"), std::string::npos) << browser_.page(0);
  EXPECT_EQ(oauth_.request_count(), 1u);
}

// Starts a login in the background whose browser only records the URL;
// returns the login's state (empty on failure).
std::string start_login(testing::FakeBrowser& browser, std::future<Result<OAuthToken>>& pending, Auth0& auth) {
  browser.set_mode(BrowserMode::OpenOnly);
  pending = std::async(std::launch::async, [&auth] { return auth.GetToken(); });
  for (int i = 0; i < 3000 && browser.urls().empty(); ++i) std::this_thread::sleep_for(10ms);
  if (browser.urls().size() != 1) return {};
  return testing::url_param(browser.urls()[0], "state");
}

// Sends one raw request to the login server and returns the whole answer.
std::string send_raw(const std::string& request) {
  testing::RawConnection c(3000);
  if (!c.send_text(request)) return {};
  return c.read_until("\r\n\r\n");
}

// Only the request for "/" with the login's state, sent to this server by
// one of its own names, takes part; anything else gets 400 and the login
// goes on.
TEST_F(BrowserLogin, RequestsThatAreNotTheRedirectGet400AndTheLoginGoesOn) {
  oauth_.push(Reply::json(k_token_answer));
  std::future<Result<OAuthToken>> pending;
  const std::string state = start_login(browser_, pending, auth_);
  ASSERT_FALSE(state.empty());
  const std::string redirect = "/?code=test-auth-code&state=" + state;
  const std::string own_host = "\r\nHost: localhost:3000\r\nConnection: close\r\n\r\n";
  const std::string refused[] = {
      "GET / HTTP/1.1" + own_host,
      "HEAD / HTTP/1.1" + own_host,
      "GET /?state=xyz&code=abc HTTP/1.1" + own_host,
      "GET /?state=&code=abc HTTP/1.1" + own_host,
      "GET /?code=abc HTTP/1.1" + own_host,
      "GET /?code=abc&state=" + state + "x HTTP/1.1" + own_host,
      "POST / HTTP/1.1" + own_host.substr(0, own_host.size() - 2) + "Content-Length: 0\r\n\r\n",
      // The right state, but not addressed to this server.
      "GET " + redirect + " HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n",
      "GET " + redirect + " HTTP/1.1\r\nHost: evil.example:3000\r\nConnection: close\r\n\r\n",
      "GET " + redirect + " HTTP/1.1\r\nHost: localhost.evil.example:3000\r\nConnection: close\r\n\r\n",
      "GET " + redirect + " HTTP/1.1\r\nHost: localhost:3001\r\nConnection: close\r\n\r\n",
      "GET " + redirect + " HTTP/1.1\r\nHost: 127.0.0.2:3000\r\nConnection: close\r\n\r\n",
      "GET " + redirect + " HTTP/1.1\r\nHost: localhost:3000\r\nHost: evil.example\r\nConnection: close\r\n\r\n",
      "GET " + redirect + " HTTP/1.0\r\n\r\n",
  };
  for (const std::string& request : refused) {
    const std::string answer = send_raw(request);
    EXPECT_EQ(testing::http_status(answer), 400) << request << "\n" << answer;
  }
  EXPECT_EQ(pending.wait_for(0s), std::future_status::timeout) << "the login ended early";
  EXPECT_EQ(oauth_.request_count(), 0u);

  testing::RawConnection real(3000);
  ASSERT_TRUE(real.send_text("GET " + redirect + " HTTP/1.1\r\nHost: 127.0.0.1:3000\r\nConnection: close\r\n\r\n"));
  const std::string page = real.read_until("</html>");
  EXPECT_EQ(testing::http_status(page), 200) << page;
  EXPECT_NE(page.find("Login process complete"), std::string::npos) << page;
  auto token = pending.get();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
  EXPECT_EQ(oauth_.request_count(), 1u);
}

// A browser that sends the redirect twice (a reload, two tabs) must not
// have the code exchanged twice: a reused code lets the OAuth domain
// revoke what the first exchange gave.
TEST_F(BrowserLogin, TwoIdenticalRedirectsMakeOneExchange) {
  // The exchange takes a moment, so that both redirects are in before it ends.
  oauth_.push(Reply::json(k_token_answer).after(500ms));
  std::future<Result<OAuthToken>> pending;
  const std::string state = start_login(browser_, pending, auth_);
  ASSERT_FALSE(state.empty());
  const std::string request =
      "GET /?code=test-auth-code&state=" + state + " HTTP/1.1\r\nHost: localhost:3000\r\nConnection: close\r\n\r\n";
  testing::RawConnection first(3000);
  testing::RawConnection second(3000);
  ASSERT_TRUE(first.send_text(request));
  ASSERT_TRUE(second.send_text(request));
  std::vector<std::string> pages{first.read_until("</html>"), second.read_until("</html>")};
  auto token = pending.get();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
  EXPECT_EQ(oauth_.request_count(), 1u);
  int completed = 0;
  int already = 0;
  for (const auto& page : pages) {
    EXPECT_EQ(testing::http_status(page), 200) << page;
    completed += page.find("Login process complete,") != std::string::npos ? 1 : 0;
    already += page.find("Login process already completed") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(completed, 1) << pages[0] << "\n----\n" << pages[1];
  EXPECT_EQ(already, 1) << pages[0] << "\n----\n" << pages[1];
}

TEST_F(BrowserLogin, EmptyCodeIsExchangedAsIs) {
  browser_.set_mode(BrowserMode::EmptyCode);
  oauth_.push(Reply::json(k_token_answer));
  auto token = login();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_NE(oauth_.request(0).body.find(R"("code":"",)"), std::string::npos);
}

TEST_F(BrowserLogin, LaterRequestsDoNotChangeTheResult) {
  browser_.set_mode(BrowserMode::RedirectThenFavicon);
  oauth_.push(Reply::json(k_token_answer));
  auto token = login();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
  EXPECT_EQ(browser_.requests().size(), 2u) << browser_.log();
  EXPECT_NE(browser_.page(0).find("Login process complete"), std::string::npos);
  EXPECT_EQ(oauth_.request_count(), 1u);
}

// A browser may ask for the site icon before the redirect page: only the
// path "/" takes part in the login.
TEST_F(BrowserLogin, IconRequestBeforeTheRedirectDoesNotEndTheLogin) {
  browser_.set_mode(BrowserMode::FaviconThenRedirect);
  oauth_.push(Reply::json(k_token_answer));
  auto token = login();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
  auto requests = browser_.requests();
  ASSERT_EQ(requests.size(), 2u) << browser_.log();
  EXPECT_EQ(requests[0].url, "http://localhost:3000/favicon.ico");
  EXPECT_EQ(requests[0].status, 404);
  EXPECT_EQ(requests[1].status, 200);
  EXPECT_NE(browser_.page(0).find("Login process complete"), std::string::npos);
}

// Requests that others on the machine may send to the redirect port while
// the login waits: other paths, a huge body, connections that trickle in
// forever. None ends the login or keeps the real redirect waiting.
TEST_F(BrowserLogin, HostileRequestsNeitherEndNorHoldUpTheLogin) {
  browser_.set_mode(BrowserMode::OpenOnly);
  auth_.set_login_time_limit(45s);
  oauth_.push(Reply::json(k_token_answer));
  auto pending = std::async(std::launch::async, [this] { return auth_.GetToken(); });
  for (int i = 0; i < 3000 && browser_.urls().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(browser_.urls().size(), 1u);
  const std::string state = testing::url_param(browser_.urls()[0], "state");

  for (const char* path : {"/favicon.ico", "/other?state=x&code=y", "/%2F?state="}) {
    testing::RawConnection c(3000);
    ASSERT_TRUE(c.send_text(std::string("GET ") + path + " HTTP/1.1\r\nHost: localhost:3000\r\n\r\n"));
    EXPECT_EQ(testing::http_status(c.read_until("\r\n\r\n")), 404) << path;
  }

  // A 200 MB body is refused unread: the answer comes while it is sent.
  {
    testing::RawConnection big(3000);
    ASSERT_TRUE(big.send_text("POST / HTTP/1.1\r\nHost: localhost:3000\r\nContent-Length: 209715200\r\n\r\n"));
    big.send_text(std::string(128 * 1024, 'x'));
    EXPECT_EQ(testing::http_status(big.read_until("\r\n\r\n")), 413);
  }

  // More slow connections than a small pool of threads, each sending a
  // header line now and then, never finishing its request.
  std::atomic<bool> done{false};
  std::vector<std::unique_ptr<testing::RawConnection>> slow;
  for (int i = 0; i < 24; ++i) {
    slow.push_back(std::make_unique<testing::RawConnection>(3000));
    slow.back()->send_text("GET /?state=slow HTTP/1.1\r\nHost: localhost:3000\r\n");
  }
  std::thread trickle([&] {
    while (!done) {
      for (auto& c : slow) c->send_text("X-Slow: 1\r\n");
      for (int i = 0; i < 10 && !done; ++i) std::this_thread::sleep_for(100ms);
    }
  });
  std::this_thread::sleep_for(200ms);

  testing::RawConnection redirect(3000);
  ASSERT_TRUE(redirect.send_text("GET /?code=test-auth-code&state=" + state +
                                 " HTTP/1.1\r\nHost: localhost:3000\r\nConnection: close\r\n\r\n"));
  const std::string page = redirect.read_until("</html>");
  done = true;
  trickle.join();
  EXPECT_EQ(testing::http_status(page), 200) << page;
  EXPECT_NE(page.find("Login process complete"), std::string::npos) << page;
  auto token = pending.get();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
}

TEST_F(BrowserLogin, RefusedCodeExchangeFailsTheLogin) {
  oauth_.push(Reply::json(R"({"error":"invalid_grant","error_description":"Invalid authorization code"})", 403));
  test::LogCapture log;
  auto token = login();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message(), "Oauth status code 403: invalid_grant");
  EXPECT_NE(log.text().find("Invalid authorization code"), std::string::npos) << log.text();
  EXPECT_NE(browser_.page(0).find("Login process failed"), std::string::npos);
  EXPECT_FALSE(fs::exists(token_path_));
}

TEST_F(BrowserLogin, TakenPortFailsAtOnceNamingIt) {
  auto blocker = net::new_local_server();
  ASSERT_TRUE(blocker);
  ASSERT_TRUE((*blocker)->start("localhost", 3000, [](const net::ServerRequest&) { return net::ServerReply{}; }));
  auto token = auth_.GetToken();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message().rfind("cannot listen on localhost:3000 for the login redirect: ", 0), 0u)
      << token.error().message();
  EXPECT_TRUE(browser_.urls().empty());
}

// A browser may try any address of "localhost": with one of them taken by
// somebody else, the login does not start.
TEST_F(BrowserLogin, TakenIPv6LoopbackFailsAtOnceNamingIt) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_family = AF_INET6;
  addrinfo* found = nullptr;
  if (::getaddrinfo("localhost", nullptr, &hints, &found) != 0) {
    GTEST_SKIP() << "\"localhost\" names no IPv6 address here";
  }
  ::freeaddrinfo(found);
  int blocker = ::socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 addr{};
  addr.sin6_family = AF_INET6;
  addr.sin6_addr = in6addr_loopback;
  addr.sin6_port = htons(3000);
  ASSERT_EQ(::bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(blocker, 4), 0);
  auto token = auth_.GetToken();
  ::close(blocker);
  ASSERT_FALSE(token);
  EXPECT_EQ(
      token.error().message(),
      "cannot listen on localhost:3000 for the login redirect: cannot listen on [::1]:3000: Address already in use");
  EXPECT_TRUE(browser_.urls().empty());
}

TEST_F(BrowserLogin, FailingOrMissingBrowserFailsTheLogin) {
  browser_.set_mode(BrowserMode::Fail);
  auto token = auth_.GetToken();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message(), "cannot open the Internet browser for authentication: exit status 3");

  // A search path of the test's own: whatever the machine has installed
  // is not on it.
  env_.set("PATH", (cache_ / "empty-bin").string());
  token = auth_.GetToken();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message(),
            "cannot open the Internet browser for authentication: "
            "exec: \"xdg-open\": executable file not found in $PATH");
}

// The state letter of process `pid` (R, S, Z, ...), or 0 once it is gone.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const size_t paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() ? 0 : line[paren + 2];
}

// Without a desktop the opener runs the browser itself and returns only
// when the browser closes, with whatever status the browser had. The
// redirect ends the login while the opener still runs, and the opener's
// later failure does not undo it.
TEST_F(BrowserLogin, RedirectEndsTheLoginWhileTheOpenerStillRuns) {
  browser_.set_mode(BrowserMode::RedirectThenLinger);
  oauth_.push(Reply::json(k_token_answer));
  auto token = login();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
  EXPECT_NE(browser_.page(0).find("Login process complete"), std::string::npos) << browser_.page(0);
  const pid_t opener = browser_.opener_pid(0);
  ASSERT_GT(opener, 0);
  EXPECT_NE(process_state(opener), 0) << "the opener should still run";
  EXPECT_NE(process_state(opener), 'Z');
  EXPECT_TRUE(fs::exists(token_path_));

  // The opener ends with status 1: it is reaped, and the login stands.
  browser_.release();
  bool gone = false;
  for (int i = 0; i < 1000 && !gone; ++i) {
    gone = process_state(opener) == 0;
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "opener left as " << process_state(opener);
  auto again = auth_.GetToken();
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(again->IDToken, "idt");
  EXPECT_EQ(browser_.urls().size(), 1u);
}

// A cancelled login comes back with an error instead of a code: the
// server's words reach the user, and the browser shows the failure page.
TEST_F(BrowserLogin, CancelledLoginReportsTheRefusal) {
  browser_.set_mode(BrowserMode::Cancelled);
  auto token = login();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message(), "the authorization server refused the login: access_denied (User cancelled)");
  EXPECT_NE(browser_.page(0).find("Login process failed, please contact Veltrane support"), std::string::npos)
      << browser_.page(0);
  EXPECT_EQ(oauth_.request_count(), 0u);
  EXPECT_FALSE(fs::exists(token_path_));
}

// An expired token without a refresh token cannot be renewed: the login
// goes to the browser at once, and the only request to the token endpoint
// is the code exchange.
TEST_F(BrowserLogin, ExpiredTokenWithoutRefreshTokenGoesStraightToTheBrowser) {
  OAuthToken cached = test::sample_token(oauth_.host_port(), -60);
  cached.RefreshToken = "";
  cached.Hash = *auth_.hash();
  test::write_token_file(cached.Hash, encode_token(cached));
  oauth_.push(Reply::json(k_token_answer));
  auto token = login();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
  EXPECT_EQ(browser_.urls().size(), 1u);
  ASSERT_EQ(oauth_.request_count(), 1u);
  EXPECT_NE(oauth_.request(0).body.find(R"("grant_type":"authorization_code")"), std::string::npos)
      << oauth_.request(0).body;
}

TEST_F(BrowserLogin, WaitForTheBrowserHasATimeLimitAndTheNextLoginStartsAfresh) {
  browser_.set_mode(BrowserMode::OpenOnly);
  auth_.set_login_time_limit(200ms);
  auto token = auth_.GetToken();
  ASSERT_FALSE(token);
  EXPECT_EQ(token.error().message(), "login timed out: the browser did not come back to localhost:3000 within 200ms");
  const std::string first_state = auth_.current_state();

  browser_.set_mode(BrowserMode::Redirect);
  auth_.set_login_time_limit(60s);
  oauth_.push(Reply::json(k_token_answer));
  token = login();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_NE(auth_.current_state(), first_state);
}

TEST_F(BrowserLogin, TokenIsReturnedWhenItCannotBeSaved) {
  testing::write_file_at(cache_ / "blocker", "", 0600);
  env_.set("XDG_CACHE_HOME", (cache_ / "blocker").string());
  oauth_.push(Reply::json(k_token_answer));
  test::LogCapture log;
  auto token = login();
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
  EXPECT_TRUE(log.has_message("saving access token")) << log.text();
  EXPECT_NE(browser_.page(0).find("Login process complete"), std::string::npos);
}

TEST_F(BrowserLogin, SignerFallsBackToTheBrowserWhenRenewalFails) {
  OAuthAuthorizer signer(oauth_.host_port(), "client-1");
  signer.login().set_login_time_limit(60s);
  OAuthToken cached = test::sample_token(oauth_.host_port(), 3600);
  cached.Hash = *auth_.hash();
  test::write_token_file(cached.Hash, encode_token(cached));
  std::map<std::string, std::string> headers;
  HeaderSetter set = [&](std::string name, std::string value) { headers[name] = value; };
  ASSERT_TRUE(signer.Sign(set));
  EXPECT_EQ(headers["Authorization"], "id-1");

  oauth_.push(Reply::json(R"({"error":"invalid_grant"})", 403));  // the renewal
  oauth_.push(Reply::json(k_token_answer));                       // the code exchange
  ASSERT_TRUE(signer.ReSign(set));
  EXPECT_TRUE(browser_.wait_until_done());
  EXPECT_EQ(headers["Authorization"], "idt");
  EXPECT_EQ(browser_.urls().size(), 1u);
}

TEST_F(BrowserLogin, SignerReportsTheLoginError) {
  OAuthAuthorizer signer(oauth_.host_port(), "client-1");
  browser_.set_mode(BrowserMode::Fail);
  std::map<std::string, std::string> headers;
  auto st = signer.Sign([&](std::string name, std::string value) { headers[name] = value; });
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "cannot open the Internet browser for authentication: exit status 3");
  EXPECT_TRUE(headers.empty());
}

}  // namespace
}  // namespace vl::auth
