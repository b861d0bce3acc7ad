// Messages that tell the operator what to change: a setting written in a
// form the program cannot use names the form it needs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"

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

}  // namespace
}  // namespace vl::e2e
