// Credentials on the wire: never over plain http beyond loopback, under the
// header name the service expects; and a password written into the API
// host never shows on the terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"
#include "support/raw_connection.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

std::string refusal_for(const std::string& shown) {
  return "Error: refusing to send credentials in clear text to " + shown +
         ": use an https:// API host (plain http:// is for loopback addresses only)\n";
}

class CredentialWireTest : public CliTest {
 protected:
  // A URL opener that notes it was asked and fails, first on a search path
  // that holds nothing else of the machine's but the shell's tools.
  testing::Env with_noting_opener() const {
    const auto bin = home_.path() / "bin";
    home_.write_file(bin / "xdg-open", "#!/bin/sh\necho \"$1\" > '" + opened_.string() + "'\nexit 1\n", 0755);
    return {{"PATH", bin.string() + ":/usr/bin:/bin"}};
  }

  // Bounded well inside the 30 s a connection attempt to an address that
  // never answers would take.
  testing::RunResult run_bounded(const std::vector<std::string>& args, const testing::Env& extra) const {
    testing::RunOptions options;
    options.timeout = std::chrono::seconds(20);
    return testing::run_cli(args, env(extra), options);
  }

  std::filesystem::path opened_ = home_.path() / "opener-was-asked";
};

// Every such host is refused before a byte leaves: no connection, not even
// to a proxy that would carry it, and with the OAuth signer no browser login.
TEST_F(CredentialWireTest, PlainHttpBeyondLoopbackIsRefusedBeforeAnythingIsSent) {
  struct Case {
    std::string host;
    std::string shown;
  };
  const Case cases[] = {
      {"http://192.0.2.1:9/", "http://192.0.2.1:9/"},  // an address that never answers
      {"http://api.example.invalid/graphql", "http://api.example.invalid/graphql"},
      {"HTTP://203.0.113.7/", "HTTP://203.0.113.7/"},
      {"http://127.0.0.1.example.invalid/", "http://127.0.0.1.example.invalid/"},
      {"http://127.0.0.1@192.0.2.1:9/", "http://192.0.2.1:9/"},
  };
  for (const auto& c : cases) {
    for (const bool via_proxy : {false, true}) {
      testing::Env extra{{"MD_API_HOST", c.host}};
      // The fake service plays a proxy: whatever the run would send lands there.
      if (via_proxy) extra["HTTP_PROXY"] = server_.url();
      auto keyed = run_bounded({"--api-key", "test-key", "--customer-id", "c", "get", "machine", "--id", "m"}, extra);
      EXPECT_TRUE(keyed.exited_with(1)) << keyed.describe();
      EXPECT_EQ(keyed.out, "");
      EXPECT_EQ(keyed.err, refusal_for(c.shown));

      for (const auto& [name, value] : with_noting_opener()) extra[name] = value;
      auto oauth = run_bounded({"--customer-id", "c", "get", "machine", "--id", "m"}, extra);
      EXPECT_TRUE(oauth.exited_with(1)) << oauth.describe();
      EXPECT_EQ(oauth.err, refusal_for(c.shown));
      EXPECT_FALSE(std::filesystem::exists(opened_)) << c.host;
    }
  }
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(CredentialWireTest, LoopbackHostsStillTakeTheKeyOverPlainHttp) {
  const std::string port = std::to_string(server_.port());
  const std::string hosts[] = {server_.url(), "http://localhost:" + port + "/", "HTTP://LOCALHOST:" + port,
                               "http://127.0.0.1:" + port + "/graphql?x=1"};
  for (const auto& host : hosts) {
    server_.push(Reply::json(R"({"data":{"deleteMachine":true}})"));
    auto r = run({"--api-host", host, "--api-key", "test-key", "--customer-id", "c", "delete", "machine", "--id", "m"});
    ASSERT_TRUE(r.exited_with(0)) << host << "\n" << r.describe();
    EXPECT_EQ(r.out, "true\n");
  }
  ASSERT_EQ(server_.request_count(), std::size(hosts));
  for (size_t i = 0; i < std::size(hosts); ++i) EXPECT_EQ(server_.request(i).header("x-api-key"), "test-key");
}

// The key goes out under the name the service documents, spelled exactly
// so, once; the trace line shows that name with the value masked.
TEST_F(CredentialWireTest, ApiKeyTravelsUnderItsNameAsWritten) {
  server_.push(Reply::json(R"({"data":{"deleteMachine":true}})"));
  auto r = run_api({"--log-level", "trace", "delete", "machine", "--id", "m"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  ASSERT_EQ(server_.request_count(), 1u);
  std::vector<std::string> sent;
  const auto headers = server_.request(0).headers;
  for (auto [it, end] = headers.equal_range("x-api-key"); it != end; ++it)
    sent.push_back(it->first + ": " + it->second);
  EXPECT_EQ(sent, std::vector<std::string>{"X-Api-Key: test-key"});
  EXPECT_NE(r.err.find(" X-Api-Key:[********]"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("test-key"), std::string::npos) << r.err;
}

// A password written into the API host reaches no message and no log entry,
// at any level; the messages still name the host.
TEST_F(CredentialWireTest, UserInfoOfTheApiHostIsNeverShown) {
  const std::string closed = std::to_string(testing::unused_local_port());
  const std::string live = std::to_string(server_.port());
  struct Case {
    std::string host;
    std::string named;  // what the error line shows of the host
  };
  const Case cases[] = {
      {"https://user:PASSWORD@127.0.0.1:" + closed + "/", "Post \"https://127.0.0.1:" + closed + "/\": "},
      {"http://user:PASSWORD@127.0.0.1:" + live + "/graphql", "Post \"http://127.0.0.1:" + live + "/graphql\": "},
      {"http://user:PASSWORD@192.0.2.1:9/", "to http://192.0.2.1:9/: "},
      {"https://PASSWORD@api.example.invalid/", "Post \"https://api.example.invalid/\": "},
  };
  for (const auto& c : cases) {
    for (const std::string level : {"", "debug", "trace"}) {
      server_.push(Reply::close_connection());
      std::vector<std::string> args{"--customer-id", "c", "--api-key", "test-key", "get", "machine", "--id", "m"};
      if (!level.empty()) args.insert(args.begin(), {"--log-level", level});
      auto r = run_bounded(args, {{"MD_API_HOST", c.host}});
      EXPECT_TRUE(r.exited_with(1)) << r.describe();
      EXPECT_EQ(r.err.find("PASSWORD"), std::string::npos) << c.host << " " << level << "\n" << r.err;
      EXPECT_NE(r.err.find(c.named), std::string::npos) << c.host << " " << level << "\n" << r.err;
    }
  }
}

}  // namespace
}  // namespace vl::e2e
