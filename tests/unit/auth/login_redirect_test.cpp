/*
 * Checks how Auth0 treats the redirect that ends a browser login, and which host values the login
 * server accepts as its own. The fixture makes a login URL against a fake OAuth server, which
 * creates the state that a redirect must carry. Tests queue a reply where an exchange is expected,
 * pass a hand-built request straight to handleLoginRedirect and compare the token or the error
 * text. Where a redirect must be refused early, the server's request count shows that no exchange
 * was tried.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/auth0.hpp"
#include "auth/login_server.hpp"
#include "auth_test_support.hpp"
#include "platform/net/transport_error.hpp"
#include "support/fake_oauth_server.hpp"

namespace vl::auth {
namespace {

using testing::Reply;

const char* k_token_answer = R"({"access_token":"acc","id_token":"idt","refresh_token":"ref","expires_in":86400,)"
                             R"("token_type":"Bearer","scope":"openid profile email offline_access"})";

// The browser's redirect as the local server hands it over, checked against
// a login whose state and verifier were just made.
class LoginRedirect : public ::testing::Test {
 protected:
  void SetUp() override {
    test::use_built_net_module();
    ASSERT_TRUE(server_.certificate().valid());
    // The fake server's certificate is self-signed, so the client has to be pointed at it before
    // the first exchange.
    env_.set("SSL_CERT_FILE", server_.cert_path().string());
    // Making the URL creates the state and the verifier. The state is read afterwards, since
    // another URL would replace it.
    ASSERT_TRUE(auth_.getAuth0LoginURL());
    state_ = auth_.current_state();
  }

  // The query is a list and not a map, so a test can repeat a name and choose the order.
  static net::ServerRequest redirect(std::vector<net::QueryParam> query) {
    net::ServerRequest r;
    r.method = "GET";
    r.path = "/";
    r.query = std::move(query);
    return r;
  }

  testing::FakeOAuthServer server_;
  test::ScopedEnv env_;
  // Declared after server_, because members are initialized in order and this one needs the
  // server's address.
  Auth0 auth_{server_.host_port(), "client-1"};
  std::string state_;
};

TEST_F(LoginRedirect, ExchangesTheCodeForATokenAtTheTokenEndpoint) {
  server_.push(Reply::json(k_token_answer));
  auto token = auth_.handleLoginRedirect(redirect({{"code", "the-code"}, {"state", state_}}));
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
  EXPECT_EQ(token->AccessToken, "acc");
  EXPECT_EQ(token->RefreshToken, "ref");
  EXPECT_EQ(token->ExpiresIn, 86400);
  EXPECT_EQ(token->TokenType, "Bearer");
  // The answer gives only a lifetime in seconds; the absolute expiry is still unset at this point.
  EXPECT_FALSE(token->ExpiresInDate.has_value());

  // Stops the test here when nothing arrived, since the lines below read request 0.
  ASSERT_EQ(server_.request_count(), 1u);
  auto req = server_.request(0);
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.path, "/oauth/token");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  // The body is compared as one text, so the order of its members counts. The verifier must be the
  // one stored when the login URL was made.
  EXPECT_EQ(req.body, R"({"grant_type":"authorization_code","client_id":"client-1","code_verifier":")" +
                          auth_.current_code_verifier() +
                          R"(","code":"the-code","redirect_uri":"http://localhost:3000"})");
}

TEST_F(LoginRedirect, StateIsJudgedByItsFirstValue) {
  // One reply is enough: the second redirect is expected to fail on its state, before an exchange.
  server_.push(Reply::json(k_token_answer));
  EXPECT_TRUE(auth_.handleLoginRedirect(redirect({{"state", state_}, {"code", "c"}, {"state", "other"}})));
  auto bad = auth_.handleLoginRedirect(redirect({{"state", "other"}, {"code", "c"}, {"state", state_}}));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "Received invalid oauth state");
}

TEST_F(LoginRedirect, RejectsMissingOrWrongStateAndMissingCode) {
  // The first four cases have no state, an empty one, one with a character added in front, and one
  // under a name in the wrong letter case. The last two have the right state and fail on the code
  // instead; an "error" parameter does not change that message.
  const std::pair<std::vector<net::QueryParam>, std::string> cases[] = {
      {{{"code", "c"}}, "Received invalid oauth state"},
      {{{"code", "c"}, {"state", ""}}, "Received invalid oauth state"},
      {{{"code", "c"}, {"state", "x" + state_}}, "Received invalid oauth state"},
      {{{"code", "c"}, {"STATE", state_}}, "Received invalid oauth state"},
      {{{"state", state_}}, "Missing code in request"},
      {{{"state", state_}, {"error", "access_denied"}}, "Missing code in request"},
  };
  for (const auto& [query, error] : cases) {
    auto got = auth_.handleLoginRedirect(redirect(query));
    ASSERT_FALSE(got) << error;
    EXPECT_EQ(got.error().message(), error);
  }
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(LoginRedirect, NoRedirectMatchesBeforeTheLoginUrlIsMade) {
  // This object has not made a login URL yet. Comparing an empty state with one that was never set
  // could succeed, so the redirect must be refused all the same.
  Auth0 fresh(server_.host_port(), "client-1");
  auto got = fresh.handleLoginRedirect(redirect({{"state", ""}, {"code", "c"}}));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "Received invalid oauth state");
  EXPECT_EQ(server_.request_count(), 0u);
}

// The login server answers only by its own names: the loopback name and
// addresses, with its port or none.
TEST(LoginServerHost, OnlyLoopbackNamesOfThisServer) {
  // Letter case does not count, and the port may be left out. The refused values include near
  // misses: another port, a colon with no port, a trailing dot, a longer name that starts with
  // "localhost", an IPv6 address without brackets, a trailing blank and a user part.
  const std::pair<std::string, bool> cases[] = {
      {"localhost:3000", true},
      {"localhost", true},
      {"LocalHost:3000", true},
      {"127.0.0.1:3000", true},
      {"127.0.0.1", true},
      {"[::1]:3000", true},
      {"[::1]", true},
      {"", false},
      {"localhost:3001", false},
      {"localhost:", false},
      {"localhost:3000:3000", false},
      {"localhost.:3000", false},
      {"evil.example", false},
      {"evil.example:3000", false},
      {"localhost.evil.example:3000", false},
      {"127.0.0.2:3000", false},
      {"0.0.0.0:3000", false},
      {"::1", false},
      {"[::2]:3000", false},
      {"127.0.0.1:3000 ", false},
      {"user@localhost:3000", false},
  };
  for (const auto& [host, own] : cases) EXPECT_EQ(is_login_server_host(host), own) << host;
}

TEST_F(LoginRedirect, EmptyCodeIsSentAsIs) {
  server_.push(Reply::json(k_token_answer));
  // An empty code counts as present, unlike a missing one. It is also the first of two, so
  // "second" must not be used in its place.
  ASSERT_TRUE(auth_.handleLoginRedirect(redirect({{"state", state_}, {"code", ""}, {"code", "second"}})));
  EXPECT_NE(server_.request(0).body.find(R"("code":"",)"), std::string::npos) << server_.request(0).body;
}

TEST_F(LoginRedirect, RefusedExchangeFailsWithTheOAuthError) {
  // The cases are a refusal with an OAuth error, a refusal without one, which leaves nothing after
  // the colon, and a 200 whose body is not JSON. In "not json" the "n" is read as the start of
  // null, so the parser stops at "o", where "u" should follow.
  const std::pair<Reply, std::string> cases[] = {
      {Reply::json(R"({"error":"invalid_grant","error_description":"Invalid authorization code"})", 403),
       "Oauth status code 403: invalid_grant"},
      {Reply::json(R"({})", 500), "Oauth status code 500: "},
      {Reply::text(200, "not json"), "invalid character 'o' in literal null (expecting 'u')"},
  };
  for (const auto& [reply, error] : cases) {
    // The same login serves all three rounds, so a failed exchange must leave its state usable for
    // the next redirect.
    server_.push(reply);
    auto got = auth_.handleLoginRedirect(redirect({{"state", state_}, {"code", "c"}}));
    ASSERT_FALSE(got) << error;
    EXPECT_EQ(got.error().message(), error);
  }
}

TEST_F(LoginRedirect, UnreachableEndpointGivesTheTransportError) {
  // Nothing is expected to listen on port 1, so the connection itself fails.
  Auth0 auth("127.0.0.1:1", "client-1");
  ASSERT_TRUE(auth.getAuth0LoginURL());
  auto got = auth.handleLoginRedirect(redirect({{"state", auth.current_state()}, {"code", "c"}}));
  ASSERT_FALSE(got);
  // The error must keep its type and not just its text; as() gives null for an error of another
  // kind.
  EXPECT_NE(got.error().as<net::TransportError>(), nullptr) << got.error().message();
}

}  // namespace
}  // namespace vl::auth
