// Messages that tell the operator what to change: a setting written in a
// form the program cannot use names the form it needs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"
#include "support/json_helpers.hpp"

namespace vl::e2e {
namespace {

const std::string kNoConnection =
    "Error: could not connect to the Mendora - check Internet connection.\n\nAPI response message:\n";

class OperatorMessagesTest : public CliTest {};

// The host as an operator types it from the sandbox's address, without the
// scheme: the cause under the fixed first line says to put https:// before
// it, and nothing is sent anywhere.
TEST_F(OperatorMessagesTest, AnApiHostWithoutSchemeSaysItNeedsHttps) {
  const std::string bare = server_.url().substr(server_.url().find("://") + 3);
  const std::string config = home_.write_file("bare.yml", "api-host: " + bare + "\n").string();
  struct Case {
    std::vector<std::string> args;
    testing::Env env;
    std::string host;
  };
  const Case cases[] = {
      {{"--api-host", bare}, {}, bare},
      {{"--api-host", "127.0.0.1:8080"}, {}, "127.0.0.1:8080"},
      {{}, {{"MD_API_HOST", bare}}, bare},
      {{"--config", config}, {}, bare},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    for (const char* word : {"--api-key", "k", "--customer-id", "c", "get", "machine", "--id", "m"}) {
      args.emplace_back(word);
    }
    auto r = run(args, c.env);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kNoConnection + "Post \"" + c.host +
                         "\": unsupported protocol scheme \"\": the URL needs https:// "
                         "(or http://) before the host, as in \"https://" +
                         c.host + "\"\n");
  }
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(OperatorMessagesTest, OtherUnusableHostsSayWhatIsNeeded) {
  struct Case {
    std::string host;
    std::string cause;
  };
  const Case cases[] = {
      {"ftp://files.example/", "unsupported protocol scheme \"ftp\": only https:// and http:// URLs are supported"},
      {"", "unsupported protocol scheme \"\": the URL is empty; it needs https:// and a host"},
  };
  for (const auto& c : cases) {
    auto r = run({"--api-host", c.host, "--api-key", "k", "--customer-id", "c", "get", "machine", "--id", "m"});
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.err, kNoConnection + "Post \"" + c.host + "\": " + c.cause + "\n");
  }
}

// The log entry (an indented JSON object on standard error) whose message is
// `msg`, or "" when there is none.
std::string log_entry(const std::string& err, const std::string& msg) {
  const auto at = err.find("\"msg\": \"" + msg + "\"");
  if (at == std::string::npos) return "";
  const auto start = err.rfind("{\n", at);
  const auto end = err.find("\n}", at);
  if (start == std::string::npos || end == std::string::npos) return "";
  return err.substr(start, end + 2 - start);
}

// At debug level every answered request says where it went (without the
// URL's user-info), its status, its size and when its first and last bytes
// came, so an operator sees whether the service or the client is slow.
TEST_F(OperatorMessagesTest, DebugLevelTimesEachRequest) {
  const std::string answer = R"({"data":{"deleteMachine":true}})";
  server_.push(testing::Reply::json(answer));
  const std::string url = server_.url();
  const std::string with_secret = "http://op:s3cret@" + url.substr(url.find("://") + 3);
  auto r = run({"--log-level", "debug", "--api-host", with_secret, "--api-key", "k", "--customer-id", "c", "delete",
                "machine", "--id", "m"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string entry = log_entry(r.err, "GraphQL request answered");
  ASSERT_FALSE(entry.empty()) << r.err;
  EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
  EXPECT_EQ(testing::json_string_member(entry, "endpoint").value_or(""), url) << entry;
  EXPECT_EQ(testing::json_member(entry, "status").value_or(""), "200") << entry;
  EXPECT_EQ(testing::json_member(entry, "bytes").value_or(""), std::to_string(answer.size())) << entry;
  const double first = std::stod(testing::json_member(entry, "first_byte_ms").value_or("-1"));
  const double last = std::stod(testing::json_member(entry, "last_byte_ms").value_or("-1"));
  EXPECT_GT(first, 0) << entry;
  EXPECT_LE(first, last) << entry;
  // One entry per request, and none at the default level.
  EXPECT_EQ(r.err.find("GraphQL request answered", r.err.find("GraphQL request answered") + 1), std::string::npos);
  server_.push(testing::Reply::json(answer));
  auto quiet = run({"--api-host", url, "--api-key", "k", "--customer-id", "c", "delete", "machine", "--id", "m"});
  ASSERT_TRUE(quiet.exited_with(0)) << quiet.describe();
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
}  // namespace vl::e2e
