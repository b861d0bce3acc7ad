/*
 * Drives a login from the browser's redirect to a decoded token, with a fake HTTPS OAuth server as
 * the token endpoint. The fixture makes a login URL first, because that step creates the state a
 * redirect is compared with; each test then builds a query, queues a reply if an exchange is
 * expected, and calls handleLoginRedirect. State is checked before a reported error, and a missing
 * code fails before any request is sent. Tests read the request the server recorded as well as the
 * result. The plain tests at the end of each group cover the accepted Host values and the HTML
 * result page.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth/auth0.hpp"
#include "auth/login_server.hpp"
#include "auth/token_endpoint.hpp"
#include "auth/token_json.hpp"
#include "auth_test_support.hpp"
#include "platform/net/http_client.hpp"
#include "support/fake_oauth_server.hpp"

namespace vl::auth {
namespace {

using testing::Reply;

// Holds no expiry date, just a lifetime in seconds, so a date found in the decoded token would
// have been added by the exchange.
const char* k_token_answer = R"({"access_token":"acc","id_token":"idt","refresh_token":"ref","expires_in":86400,)"
                             R"("token_type":"Bearer","scope":"openid profile email offline_access"})";

// The browser's redirect as the local server hands it over, checked against
// a login whose state and verifier were just made.
class LoginRedirect : public ::testing::Test {
 protected:
  // The order matters: the certificate must be trusted before the first exchange, and the state
  // can be read only once getAuth0LoginURL has made it. A failed assertion here keeps the test
  // body from running.
  void SetUp() override {
    ASSERT_TRUE(server_.certificate().valid());
    env_.set("SSL_CERT_FILE", server_.cert_path().string());
    ASSERT_TRUE(auth_.getAuth0LoginURL());
    state_ = auth_.current_state();
  }

  // The query stays an ordered list and not a map, so tests can repeat a name and choose which
  // value comes first.
  static net::ServerRequest redirect(std::vector<net::QueryParam> query) {
    net::ServerRequest r;
    r.method = "GET";
    r.path = "/";
    r.query = std::move(query);
    return r;
  }

  // Must stay declared before auth_: members are initialised in declaration order, and auth_ is
  // built from this server's host and port.
  testing::FakeOAuthServer server_;
  test::ScopedEnv env_;
  Auth0 auth_{server_.host_port(), "client-1"};
  std::string state_;
};

TEST_F(LoginRedirect, ExchangesTheCodeForATokenAtTheTokenEndpoint) {
  server_.push(Reply::json(k_token_answer));
  auto token = auth_.handleLoginRedirect(redirect({{"code", "the-code"}, {"state", state_}}));
  // The text after << is evaluated only when the assertion fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(token) << token.error().message();
  EXPECT_EQ(token->IDToken, "idt");
  EXPECT_EQ(token->AccessToken, "acc");
  EXPECT_EQ(token->RefreshToken, "ref");
  EXPECT_EQ(token->ExpiresIn, 86400);
  EXPECT_EQ(token->TokenType, "Bearer");
  // The exchange hands back the lifetime alone; the expiry date is still unset at this point.
  EXPECT_FALSE(token->ExpiresInDate.has_value());

  ASSERT_EQ(server_.request_count(), 1u);
  auto req = server_.request(0);
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.path, "/oauth/token");
  EXPECT_EQ(req.header("Content-Type"), "application/json");
  // The body is compared as one string, so the order of its members is fixed too. The verifier
  // must be the one made with the login URL, and reading it here after the exchange shows that the
  // exchange leaves it in place.
  EXPECT_EQ(req.body, R"({"grant_type":"authorization_code","client_id":"client-1","code_verifier":")" +
                          auth_.current_code_verifier() +
                          R"(","code":"the-code","redirect_uri":"http://localhost:3000"})");
}

TEST_F(LoginRedirect, StateIsJudgedByItsFirstValue) {
  server_.push(Reply::json(k_token_answer));
  EXPECT_TRUE(auth_.handleLoginRedirect(redirect({{"state", state_}, {"code", "c"}, {"state", "other"}})));
  // No reply is queued for this call, since a wrong first state has to stop it before the
  // exchange, even though the right value follows later in the query.
  auto bad = auth_.handleLoginRedirect(redirect({{"state", "other"}, {"code", "c"}, {"state", state_}}));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "Received invalid oauth state");
}

TEST_F(LoginRedirect, RejectsMissingOrWrongStateAndMissingCode) {
  // The "x" in front of the right state shows that the whole value must match and not just its
  // end, and "STATE" that parameter names are case-sensitive. In the last case a description
  // without an "error" member does not count as a refusal, so the missing code is reported.
  const std::pair<std::vector<net::QueryParam>, std::string> cases[] = {
      {{{"code", "c"}}, "Received invalid oauth state"},
      {{{"code", "c"}, {"state", ""}}, "Received invalid oauth state"},
      {{{"code", "c"}, {"state", "x" + state_}}, "Received invalid oauth state"},
      {{{"code", "c"}, {"STATE", state_}}, "Received invalid oauth state"},
      {{{"state", state_}}, "Missing code in request"},
      {{{"state", state_}, {"error_description", "no code"}}, "Missing code in request"},
  };
  for (const auto& [query, error] : cases) {
    auto got = auth_.handleLoginRedirect(redirect(query));
    ASSERT_FALSE(got) << error;
    EXPECT_EQ(got.error().message(), error);
  }
  EXPECT_EQ(server_.request_count(), 0u);
}

// A login the user cancelled (or the server refused) comes back with an
// error instead of a code: the server's words are quoted, escaped, and no
// exchange is tried.
TEST_F(LoginRedirect, RedirectWithAnErrorReportsTheRefusal) {
  // An error wins even when a code came with it, and an empty description drops the parentheses as
  // an absent one does. Control bytes become \x and two hex digits: the newline in "x\nError" is
  // printed as \x0a, so the message stays on one line.
  const std::pair<std::vector<net::QueryParam>, std::string> cases[] = {
      {{{"state", state_}, {"error", "access_denied"}, {"error_description", "User cancelled"}},
       "the authorization server refused the login: access_denied (User cancelled)"},
      {{{"error", "access_denied"}, {"state", state_}}, "the authorization server refused the login: access_denied"},
      {{{"state", state_}, {"error", "server_error"}, {"error_description", ""}},
       "the authorization server refused the login: server_error"},
      {{{"state", state_}, {"code", "c"}, {"error", "temporarily_unavailable"}},
       "the authorization server refused the login: temporarily_unavailable"},
      {{{"state", state_}, {"error", "x\nError: forged"}, {"error_description", "a\x1b[31mred\r"}},
       "the authorization server refused the login: x\\x0aError: forged (a\\x1b[31mred\\x0d)"},
      // The state is checked first.
      {{{"state", "other"}, {"error", "access_denied"}}, "Received invalid oauth state"},
  };
  for (const auto& [query, error] : cases) {
    auto got = auth_.handleLoginRedirect(redirect(query));
    ASSERT_FALSE(got) << error;
    EXPECT_EQ(got.error().message(), error);
  }
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(LoginRedirect, NoRedirectMatchesBeforeTheLoginUrlIsMade) {
  // This object has never made a login URL, so it has no state to compare with. An empty state in
  // the redirect must not count as equal to that.
  Auth0 fresh(server_.host_port(), "client-1");
  auto got = fresh.handleLoginRedirect(redirect({{"state", ""}, {"code", "c"}}));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "Received invalid oauth state");
  EXPECT_EQ(server_.request_count(), 0u);
}

// The login server answers only by its own names: the loopback name and
// addresses, with its port or none.
TEST(LoginServerHost, OnlyLoopbackNamesOfThisServer) {
  // The name is matched whole and without regard to case, so a longer name that merely starts with
  // "localhost" fails, as does a trailing dot or space. A colon must be followed by exactly 3000,
  // and the IPv6 address needs its brackets.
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

// A code that is present but empty is not a missing one: it goes to the endpoint, which decides.
// The first of two values counts, so "second" is not sent.
TEST_F(LoginRedirect, EmptyCodeIsSentAsIs) {
  server_.push(Reply::json(k_token_answer));
  ASSERT_TRUE(auth_.handleLoginRedirect(redirect({{"state", state_}, {"code", ""}, {"code", "second"}})));
  EXPECT_NE(server_.request(0).body.find(R"("code":"",)"), std::string::npos) << server_.request(0).body;
}

TEST_F(LoginRedirect, RefusedExchangeFailsWithTheOAuthError) {
  // With an error status the message holds the status and the "error" member, which is empty for
  // {}. With status 200 the JSON decoder's own error is passed on: "not json" starts like null,
  // but has 'o' where 'u' is due.
  const std::pair<Reply, std::string> cases[] = {
      {Reply::json(R"({"error":"invalid_grant","error_description":"Invalid authorization code"})", 403),
       "Oauth status code 403: invalid_grant"},
      {Reply::json(R"({})", 500), "Oauth status code 500: "},
      // The code comes from outside: it cannot put a line of its own into the output.
      {Reply::json(R"({"error":"x\nError: forged second line"})", 403),
       "Oauth status code 403: x\\x0aError: forged second line"},
      {Reply::text(200, "not json"), "invalid character 'o' in literal null (expecting 'u')"},
  };
  for (const auto& [reply, error] : cases) {
    server_.push(reply);
    // The same state is accepted on each pass, so a failed exchange does not use it up.
    auto got = auth_.handleLoginRedirect(redirect({{"state", state_}, {"code", "c"}}));
    ASSERT_FALSE(got) << error;
    EXPECT_EQ(got.error().message(), error);
  }
}

// The description stays out of the error text, but a debug entry keeps it.
TEST_F(LoginRedirect, RefusedExchangeLogsTheDescription) {
  server_.push(Reply::json(R"({"error":"invalid_grant","error_description":"Invalid authorization code"})", 403));
  // Must exist before the call, or the entry written during the exchange would be missed.
  test::LogCapture log;
  auto got = auth_.handleLoginRedirect(redirect({{"state", state_}, {"code", "c"}}));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "Oauth status code 403: invalid_grant");
  EXPECT_NE(log.text().find("Invalid authorization code"), std::string::npos) << log.text();
}

struct UnusableAnswer {
  std::string answer;  // members after "expires_in":60
  // What follows the prefix shared by all the messages.
  std::string error;
};

// A token that a header or the token file could not carry is refused when
// it arrives, not saved to fail later.
TEST_F(LoginRedirect, TokenThatCannotBeSentOrKeptIsRefused) {
  const std::string prefix = "the token endpoint's answer cannot be used: ";
  const UnusableAnswer cases[] = {
      {R"("id_token":"abc\ndef")", "its id_token holds a byte that an HTTP header cannot carry (0x0a at offset 3)"},
      {R"("id_token":"\r")", "its id_token holds a byte that an HTTP header cannot carry (0x0d at offset 0)"},
      {R"("id_token":"a\u0000")", "its id_token holds a byte that an HTTP header cannot carry (0x00 at offset 1)"},
      {R"("id_token":"a\tb")", "its id_token holds a byte that an HTTP header cannot carry (0x09 at offset 1)"},
      {R"("id_token":"a\u007f")", "its id_token holds a byte that an HTTP header cannot carry (0x7f at offset 1)"},
      {R"("id_token":"\u00e9")", "its id_token holds a byte that an HTTP header cannot carry (0xc3 at offset 0)"},
      {R"("id_token":"i","access_token":"a\n")",
       "its access_token holds a byte that an HTTP header cannot carry (0x0a at offset 1)"},
      {R"("id_token":"i","refresh_token":"\u001b[2J")",
       "its refresh_token holds a byte that an HTTP header cannot carry (0x1b at offset 0)"},
  };
  for (const auto& c : cases) {
    server_.push(Reply::json(R"({"expires_in":60,)" + c.answer + "}"));
    auto got = auth_.handleLoginRedirect(redirect({{"state", state_}, {"code", "c"}}));
    ASSERT_FALSE(got) << c.answer;
    EXPECT_EQ(got.error().message(), prefix + c.error) << c.answer;
  }

  // '<' is written as \u003c in the token file: 200,000 of them are 200 kB
  // here and 1.2 MB there, past what the file's reader accepts.
  server_.push(Reply::json(R"({"expires_in":60,"id_token":")" + std::string(200000, '<') + R"("})"));
  auto got = auth_.handleLoginRedirect(redirect({{"state", state_}, {"code", "c"}}));
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message().rfind(prefix + "its token file would take 12", 0), 0u) << got.error().message();
  EXPECT_NE(got.error().message().find("bytes, more than the 1048576 a token file may hold"), std::string::npos)
      << got.error().message();
}

// A lifetime past what a time stamp holds, or below zero, is brought
// within range when it arrives.
TEST_F(LoginRedirect, LifetimeIsClamped) {
  // The values are text because they are pasted into the JSON as numbers. They include both ends
  // of int64_t, and the limit itself beside the limit plus one, to show that the largest allowed
  // lifetime is kept unchanged.
  const std::pair<std::string, int64_t> cases[] = {
      {"9223372036854775807", kMaxTokenLifetimeSeconds},
      {std::to_string(kMaxTokenLifetimeSeconds + 1), kMaxTokenLifetimeSeconds},
      {std::to_string(kMaxTokenLifetimeSeconds), kMaxTokenLifetimeSeconds},
      {"-9223372036854775808", 0},
      {"-5", 0},
      {"86400", 86400},
  };
  for (const auto& [expires_in, lifetime] : cases) {
    server_.push(Reply::json(R"({"id_token":"i","expires_in":)" + expires_in + "}"));
    auto got = auth_.handleLoginRedirect(redirect({{"state", state_}, {"code", "c"}}));
    ASSERT_TRUE(got) << expires_in << ": " << got.error().message();
    EXPECT_EQ(got->ExpiresIn, lifetime) << expires_in;
  }
}

// The members that are only kept, not sent, may hold anything JSON can:
// the token file still reads back as it was written.
TEST_F(LoginRedirect, OtherMembersWithControlsStillReadBack) {
  server_.push(Reply::json(R"({"id_token":"i","token_type":"a\u2028b\u0000\n\u001b"})"));
  auto got = auth_.handleLoginRedirect(redirect({{"state", state_}, {"code", "c"}}));
  ASSERT_TRUE(got) << got.error().message();
  auto reread = decode_token(encode_token(*got));
  ASSERT_TRUE(reread) << reread.error().message();
  // The length is given because the string holds a NUL, at which a plain literal would end. U+2028
  // takes three bytes in UTF-8, so the count is 1 + 3 + 1 + 1 + 1 + 1 = 8.
  EXPECT_EQ(reread->TokenType, std::string("a\u2028b\0\n\x1b", 8));
}

TEST_F(LoginRedirect, UnreachableEndpointGivesTheTransportError) {
  // Nothing is expected to listen on port 1, so the connection itself fails. This object needs its
  // own login URL and state, as the fixture's state belongs to auth_.
  Auth0 auth("127.0.0.1:1", "client-1");
  ASSERT_TRUE(auth.getAuth0LoginURL());
  auto got = auth.handleLoginRedirect(redirect({{"state", auth.current_state()}, {"code", "c"}}));
  ASSERT_FALSE(got);
  // The error keeps its type on the way out, so a caller can tell a transport failure from a
  // refusal by the endpoint.
  EXPECT_NE(got.error().as<net::TransportError>(), nullptr) << got.error().message();
}

TEST(ResultPage, IsHtml5WithHeadingAppDivAndClosingScript) {
  std::string page = getPageTemplate().render(kLoginSucceededMessage);
  // rfind with position 0 can match only at the very start, so this means "begins with".
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u) << page;
  EXPECT_NE(page.find("<h1>Login process complete, you can now close this window</h1>"), std::string::npos);
  size_t div = page.find("<div id=\"app\"></div>");
  size_t script = page.find("<script>window.close()</script>");
  ASSERT_NE(div, std::string::npos);
  ASSERT_NE(script, std::string::npos);
  // The script closes the window, so it has to come after the heading and the div.
  EXPECT_LT(page.find("</h1>"), div);
  EXPECT_LT(div, script);
}

TEST(ResultPage, EscapesTheMessage) {
  std::string page = getPageTemplate().render("<b>\"Tom\" & 'Jerry'</b>");
  // Both kinds of quote are written as numeric references, and the ampersand of the message is
  // escaped once, not again in the references.
  EXPECT_NE(page.find("<h1>&lt;b&gt;&#34;Tom&#34; &amp; &#39;Jerry&#39;&lt;/b&gt;</h1>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos);
}

TEST(ResultPage, FailureMessageText) {
  // The closing tag follows the fixed text directly, so the heading carries no error detail.
  EXPECT_NE(getPageTemplate()
                .render(kLoginFailedMessage)
                .find("<h1>Login process failed, please contact Veltrane support</h1>"),
            std::string::npos);
}

}  // namespace
}  // namespace vl::auth
