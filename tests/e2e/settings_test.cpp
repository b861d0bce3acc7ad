// Where each setting comes from: flag, MD_ environment variable, the YAML
// file, the built-in default; and which credential signs the requests.

#include <gtest/gtest.h>

#include <filesystem>

#include <openssl/evp.h>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

const char* const kDefaultDomain = "login.mendora.example";
const char* const kDefaultClientID = "0123456789abcdefABCDEF0123456789";

std::string md5_hex(const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

class SettingsTest : public CliTest {
 protected:
  // Runs `get machine` against the fake service and returns the customer id
  // it sent ("<none>" when the command refused to run).
  std::string sent_customer_id(std::vector<std::string> flags, const testing::Env& extra) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(R"({"data":{"machine":null}})"));
    std::vector<std::string> args{"--api-host", server.url(), "--api-key", "k"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {"get", "machine", "--id", "m"});
    auto r = run(args, extra);
    if (!r.exited_with(0) || server.request_count() != 1) return "<none>";
    std::string vars = server.graphql(0).variables;
    auto start = vars.find("\"customer_id\":\"") + 15;
    return vars.substr(start, vars.find('"', start) - start);
  }

  // A cached, valid OAuth token for the default domain and client id, so a
  // run without an API key signs without a browser.
  void cache_token(const std::string& id_token) {
    const std::string hash = md5_hex(std::string(kDefaultClientID) + kDefaultDomain);
    auto path = home_.path() / "cache" / "vl-oauth-cli" / (".token-" + hash);
    home_.write_file(
        path,
        R"({"access_token":"a","refresh_token":"r","id_token":")" + id_token +
            R"(","token_type":"Bearer","expires_in":86400,"expires_in_date":"2099-01-01T00:00:00Z","domain":")" +
            kDefaultDomain + R"(","client_id":")" + kDefaultClientID + R"(","hash":")" + hash + R"("})",
        0600);
    // The token folder is the user's own, whatever the umask.
    std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
  }
};

TEST_F(SettingsTest, FlagBeatsEnvironmentBeatsFile) {
  home_.write_file(".vl-mendora-cli.yml", "customer-id: C\n");
  EXPECT_EQ(sent_customer_id({"--customer-id", "A"}, {{"MD_CUSTOMER_ID", "B"}}), "A");
  EXPECT_EQ(sent_customer_id({}, {{"MD_CUSTOMER_ID", "B"}}), "B");
  EXPECT_EQ(sent_customer_id({}, {{"MD_CUSTOMER_ID", ""}}), "C");
  EXPECT_EQ(sent_customer_id({}, {}), "C");
  // A flag given with an empty value counts as given.
  EXPECT_EQ(sent_customer_id({"--customer-id="}, {{"MD_CUSTOMER_ID", "B"}}), "<none>");
}

TEST_F(SettingsTest, FileValuesAreReadAsTextWithKeysInAnyCase) {
  struct Case {
    std::string yaml;
    std::string want;
  };
  const Case cases[] = {
      {"customer-id: 12345\n", "12345"}, {"CUSTOMER-ID: upper\n", "upper"}, {"customer-id: \"\"\n", "<none>"},
      {"customer-id:\n", "<none>"},      {"customer-id: true\n", "true"},   {"other: x\ncustomer-id: '007'\n", "007"},
  };
  for (const auto& c : cases) {
    home_.write_file(".vl-mendora-cli.yml", c.yaml);
    EXPECT_EQ(sent_customer_id({}, {}), c.want) << c.yaml;
  }
}

TEST_F(SettingsTest, ApiHostFromTheFileAndItsNullForm) {
  testing::FakeGraphQLServer server;
  server.push(Reply::json(R"({"data":{"deleteMachine":true}})"));
  home_.write_file(".vl-mendora-cli.yml", "api-host: " + server.url() + "\napi-key: file-key\ncustomer-id: c\n");
  auto r = run({"delete", "machine", "--id", "m"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(server.request(0).header("X-Api-Key"), "file-key");

  // Present with no value: the built-in default host is used.
  home_.write_file(".vl-mendora-cli.yml", "api-host:\napi-key: k\ncustomer-id: c\n");
  auto d = run({"delete", "machine", "--id", "m"});
  EXPECT_TRUE(d.exited_with(1));
  EXPECT_NE(d.err.find("Post \"https://api.mendora.example/\""), std::string::npos) << d.err;
}

TEST_F(SettingsTest, EmptyApiKeySelectsTheOAuthSigner) {
  cache_token("the-id-token");
  const testing::Env cache{{"XDG_CACHE_HOME", (home_.path() / "cache").string()}};
  struct Case {
    std::vector<std::string> flags;
    testing::Env env;
  };
  const Case cases[] = {
      {{"--api-key="}, {{"MD_API_KEY", "env-key"}}},  // an empty flag overrides the environment
      {{}, {{"MD_API_KEY", ""}}},                     // an empty variable is ignored
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(R"({"data":{"deleteMachine":true}})"));
    std::vector<std::string> args{"--api-host", server.url(), "--customer-id", "c"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.insert(args.end(), {"delete", "machine", "--id", "m"});
    testing::Env env = cache;
    env.insert(c.env.begin(), c.env.end());
    auto r = run(args, env);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(server.request(0).header("Authorization"), "the-id-token");
    EXPECT_EQ(server.request(0).header("X-Api-Key"), "");
  }
}

TEST_F(SettingsTest, CustomConfigFileRules) {
  testing::FakeGraphQLServer server;
  server.push({Reply::json(R"({"data":{"deleteMachine":true}})"), Reply::json(R"({"data":{"deleteMachine":true}})")});
  // Any extension is read as YAML: a JSON object parses.
  auto json =
      home_.write_file("conf.json", R"({"api-host": ")" + server.url() + R"(", "api-key": "j", "customer-id": "c"})");
  auto r = run({"--config", json.string(), "delete", "machine", "--id", "m"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(server.request(0).header("X-Api-Key"), "j");

  // An empty --config means the default file, whose absence is no error.
  home_.write_file(".vl-mendora-cli.yml", "api-host: " + server.url() + "\napi-key: d\ncustomer-id: c\n");
  auto e = run({"--config=", "delete", "machine", "--id", "m"});
  ASSERT_TRUE(e.exited_with(0)) << e.describe();
  EXPECT_EQ(server.request(1).header("X-Api-Key"), "d");

  // A broken custom file stops every command, even version.
  const std::string cases[] = {": [broken", std::string("\x00\xff\xfe garbage", 11), std::string(20000, '[')};
  for (const auto& content : cases) {
    auto bad = home_.write_file("bad.yml", content);
    auto b = run({"--config", bad.string(), "version"});
    EXPECT_TRUE(b.exited_with(1)) << b.describe();
    EXPECT_EQ(b.out, "");
    EXPECT_EQ(b.err.rfind("Error: failed to read custom config: While parsing config: ", 0), 0u) << b.err;
  }
}

TEST_F(SettingsTest, ConfigAndLogLevelHaveNoEnvironmentVariables) {
  auto r = run({"version"}, {{"MD_CONFIG", "/nonexistent.yml"}, {"MD_LOG_LEVEL", "trace"}});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace vl::e2e
