// The completion scripts' hidden entry point against a fake service that
// counts its requests: ids completed from a part of the name or the start
// of the id, the settings on the line honoured, answers kept for a while,
// a time limit, and nothing at all without a credential.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {
// Named, so that the other tests of a unity batch meet none of these.
namespace id_completion {

using testing::Reply;
namespace fs = std::filesystem;

constexpr const char* kMachines =
    R"({"data":{"machinesBatch":{"machines":[{"id":"m-0001","name":"acme-web-0001"},)"
    R"({"id":"m-0002","name":"acme-db-0002"},{"id":"x-9","name":null}],"continuation_token":"more"}}})";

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

class IdCompletionTest : public CliTest {
 protected:
  // The entry point's answer for the words typed after the program's name.
  testing::RunResult ask(std::vector<std::string> words, const testing::Env& extra = {}) const {
    words.insert(words.begin(), "__complete");
    testing::Env e = env({{"XDG_CACHE_HOME", (home_ / "cache").string()}});
    for (const auto& [k, v] : extra) e[k] = v;
    testing::RunOptions opts;
    // A completion that hung would hold the shell: bound the wait.
    opts.timeout = std::chrono::seconds(10);
    return testing::run_cli(words, e, opts);
  }

  // The words of a line that names the fake service, an API key and a
  // customer, before `rest`.
  [[nodiscard]] std::vector<std::string> with_service(const std::vector<std::string>& rest) const {
    std::vector<std::string> words{"--api-host", server_.url(), "--api-key", "k", "--customer-id", "cust-1"};
    words.insert(words.end(), rest.begin(), rest.end());
    return words;
  }

  // A valid OAuth token in the token file, for the default domain and
  // client id.
  void cache_token(const std::string& id_token) const {
    const std::string hash = md5_hex(std::string(kDefaultClientID) + kDefaultDomain);
    const fs::path path = home_ / "cache" / "vl-oauth-cli" / (".token-" + hash);
    home_.write_file(
        path,
        R"({"access_token":"a","refresh_token":"r","id_token":")" + id_token +
            R"(","token_type":"Bearer","expires_in":86400,"expires_in_date":"2099-01-01T00:00:00Z","domain":")" +
            kDefaultDomain + R"(","client_id":")" + kDefaultClientID + R"(","hash":")" + hash + R"("})",
        0600);
    fs::permissions(path.parent_path(), fs::perms::owner_all, fs::perm_options::replace);
  }
};

TEST_F(IdCompletionTest, AFragmentOfANameOrTheStartOfAnIdCompletesTheId) {
  server_.push(Reply::json(kMachines));
  struct Case {
    std::string typed;
    std::string answer;
  };
  const Case cases[] = {
      {"web", "found\nm-0001\tacme-web-0001\n"},
      {"WEB-00", "found\nm-0001\tacme-web-0001\n"},
      {"m-", "found\nm-0001\tacme-web-0001\nm-0002\tacme-db-0002\n"},
      {"M-0002", "found\nm-0002\tacme-db-0002\n"},
      {"acme", "found\nm-0001\tacme-web-0001\nm-0002\tacme-db-0002\n"},
      {"x", "found\nx-9\t\n"},
      {"", "found\nm-0001\tacme-web-0001\nm-0002\tacme-db-0002\nx-9\t\n"},
      {"0001", "found\nm-0001\tacme-web-0001\n"},
      // Only the start of an id counts.
      {"-9", "found\n"},
      {"zzz", "found\n"},
  };
  for (const auto& c : cases) {
    auto r = ask(with_service({"get", "machine", "--id", c.typed}));
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, c.answer) << c.typed;
    EXPECT_EQ(r.err, "") << c.typed;
  }
  // One request for all of them, the first page of the customer's
  // machines, signed with the key on the line.
  ASSERT_EQ(server_.request_count(), 1u);
  EXPECT_NE(server_.graphql(0).query.find("machinesBatch"), std::string::npos);
  EXPECT_NE(server_.graphql(0).variables.find(R"("customer_id":"cust-1")"), std::string::npos)
      << server_.graphql(0).variables;
  EXPECT_NE(server_.graphql(0).variables.find(R"("limit":1000)"), std::string::npos) << server_.graphql(0).variables;
  EXPECT_EQ(server_.request(0).header("X-Api-Key"), "k");
}

// Each flag that takes an id asks for its kind, with the operation its
// command's listing uses; flags of other commands keep their own offers.
TEST_F(IdCompletionTest, EachFlagAsksForItsKindOfId) {
  struct Case {
    std::vector<std::string> words;
    std::string reply;
    std::string operation;  // in the document sent; "" when nothing is sent
    std::string variable;   // in the variables sent
    std::string answer;
  };
  const std::string named = R"([{"id":"i-1","name":"One"},{"id":"i-2","name":"Two"}])";
  const std::string named_answer = "found\ni-1\tOne\ni-2\tTwo\n";
  const std::string event =
      R"({"data":{"event":{"pre_hooks":[{"name":"drain","source":"s3://d.sh"}],"post_hooks":[{"name":null,)"
      R"("source":"https://hook"}],"machines":[{"id":"m-1","name":"web","pre_host_hooks":[{"name":"stop",)"
      R"("source":"x"}],"post_host_hooks":null},{"id":"m-2","name":"db","pre_host_hooks":null,)"
      R"("post_host_hooks":[{"name":"start","source":"y"}]}]}}})";
  const Case cases[] = {
      {{"get", "plan", "--id", ""}, R"({"data":{"plans":)" + named + "}}", "plans", "cust-1", named_answer},
      {{"delete", "plan", "--id", "t"}, R"({"data":{"plans":)" + named + "}}", "plans", "cust-1", "found\ni-2\tTwo\n"},
      {{"plan", "force_update", "--id", ""}, R"({"data":{"plans":)" + named + "}}", "plans", "cust-1", named_answer},
      {{"get", "pipeline", "--id", ""}, R"({"data":{"pipelines":)" + named + "}}", "pipelines", "cust-1", named_answer},
      {{"pipeline", "force_update", "--id", ""},
       R"({"data":{"pipelines":)" + named + "}}",
       "pipelines",
       "cust-1",
       named_answer},
      {{"delete", "notification_group", "--id", ""},
       R"({"data":{"notificationGroups":)" + named + "}}",
       "notificationGroups",
       "cust-1",
       named_answer},
      {{"delete", "machine", "--id", "db"}, kMachines, "machinesBatch", "cust-1", "found\nm-0002\tacme-db-0002\n"},
      {{"get", "event", "--id", ""}, R"({"data":{"events":)" + named + "}}", "events", "start_date", named_answer},
      {{"event", "approve", "--id", ""}, R"({"data":{"events":)" + named + "}}", "events", "end_date", named_answer},
      {{"get", "hook_output", "--event", "o"},
       R"({"data":{"events":)" + named + "}}",
       "events",
       "cust-1",
       "found\ni-1\tOne\ni-2\tTwo\n"},
      {{"get", "update_log", "--event", "ev-7", "--machine", "d"},
       event,
       "event",
       R"("event_id":"ev-7")",
       "found\nm-2\tdb\n"},
      {{"get", "hook_output", "--machine", "m-"},
       kMachines,
       "machinesBatch",
       "cust-1",
       "found\nm-0001\tacme-web-0001\nm-0002\tacme-db-0002\n"},
      {{"get", "hook_output", "--event", "ev-7", "--name", ""},
       event,
       "event",
       R"("event_id":"ev-7")",
       "found\npost_0\thttps://hook\npost_host_0\tstart\npre_0\tdrain\npre_host_0\tstop\n"},
      {{"get", "hook_output", "--event", "ev-7", "--machine", "m-1", "--name", "pre"},
       event,
       "event",
       "ev-7",
       "found\npre_0\tdrain\npre_host_0\tstop\n"},
      {{"customer", "delete-installer-key", "--key-id", "ik"},
       R"({"data":{"listInstallerKeys":[{"key_id":"ik-1"},{"key_id":"ik-2"}]}})",
       "listInstallerKeys",
       "cust-1",
       "found\nik-1\t\nik-2\t\n"},
      {{"list", "plans", "--customer-id", "glo"},
       R"({"data":{"customers":[{"id":"c-1","name":"Acme Corp"},{"id":"c-2","name":"Globex"}]}})",
       "customers",
       "null",
       "found\nc-2\tGlobex\n"},
      // Without an event the hook names are the flag's own forms.
      {{"get", "hook_output", "--name", "pre"}, "", "", "", "words\npre_\t\npre_host_\t\n"},
      {{"create", "apikey", "--name", ""}, "", "", "", "files\n"},
  };
  for (const auto& c : cases) {
    const std::size_t before = server_.request_count();
    if (!c.reply.empty()) server_.push(Reply::json(c.reply));
    // Every answer fresh: each case sees its own request.
    auto r = ask(with_service(c.words), {{"VL_COMPLETION_CACHE_MS", "0"}});
    const std::string shown = ::testing::PrintToString(c.words);
    ASSERT_TRUE(r.exited_with(0)) << shown << r.describe();
    EXPECT_EQ(r.out, c.answer) << shown;
    EXPECT_EQ(r.err, "") << shown;
    if (c.operation.empty()) {
      EXPECT_EQ(server_.request_count(), before) << shown;
      continue;
    }
    ASSERT_EQ(server_.request_count(), before + 1) << shown;
    const auto body = server_.graphql(before);
    EXPECT_NE(body.query.find(c.operation), std::string::npos) << shown << body.query;
    EXPECT_NE(body.variables.find(c.variable), std::string::npos) << shown << body.variables;
  }
}

// The settings come from the line as a run would take them: flags (in each
// form a shell passes them) before the environment, the environment before
// the configuration file (also one named by --config).
TEST_F(IdCompletionTest, TheSettingsOnTheLineAreHonoured) {
  const std::string config = home_.write_file("custom.yml", "api-key: file-key\ncustomer-id: file-cust\n").string();
  home_.write_file(".vl-mendora-cli.yml", "customer-id: default-file-cust\n");
  struct Case {
    std::vector<std::string> words;
    testing::Env env;
    std::string key;
    std::string customer;
  };
  const std::string url = server_.url();
  const Case cases[] = {
      {{"--api-host", url, "--api-key", "flag-key", "get", "machine", "--customer-id", "flag-cust", "--id", ""},
       {},
       "flag-key",
       "flag-cust"},
      {{"get", "machine", "--id", ""},
       {{"MD_API_HOST", url}, {"MD_API_KEY", "env-key"}, {"MD_CUSTOMER_ID", "env-cust"}},
       "env-key",
       "env-cust"},
      {{"get", "machine", "--customer-id=A", "--id", ""},
       {{"MD_API_HOST", url}, {"MD_API_KEY", "env-key"}, {"MD_CUSTOMER_ID", "env-cust"}},
       "env-key",
       "A"},
      // bash splits --flag=value into three words.
      {{"--api-key", "=", "split-key", "get", "machine", "--id", "="},
       {{"MD_API_HOST", url}},
       "split-key",
       "default-file-cust"},
      {{"--config", config, "--api-host=" + url, "get", "machine", "--id", ""}, {}, "file-key", "file-cust"},
  };
  for (const auto& c : cases) {
    const std::size_t before = server_.request_count();
    server_.push(Reply::json(kMachines));
    auto r = ask(c.words, c.env);
    const std::string shown = ::testing::PrintToString(c.words);
    ASSERT_TRUE(r.exited_with(0)) << shown << r.describe();
    EXPECT_NE(r.out.find("m-0001\tacme-web-0001\n"), std::string::npos) << shown << r.out;
    ASSERT_EQ(server_.request_count(), before + 1) << shown;
    EXPECT_EQ(server_.request(before).header("X-Api-Key"), c.key) << shown;
    EXPECT_NE(server_.graphql(before).variables.find("\"customer_id\":\"" + c.customer + "\""), std::string::npos)
        << shown << server_.graphql(before).variables;
  }
}

TEST_F(IdCompletionTest, AnAnswerIsKeptForAWhilePerHostCustomerAndKind) {
  server_.push(std::vector<Reply>(4, Reply::json(kMachines)));
  const auto first = ask(with_service({"get", "machine", "--id", "web"}));
  ASSERT_TRUE(first.exited_with(0)) << first.describe();
  EXPECT_EQ(first.out, "found\nm-0001\tacme-web-0001\n");
  EXPECT_EQ(server_.request_count(), 1u);

  // The next TABs take the kept answer.
  EXPECT_EQ(ask(with_service({"delete", "machine", "--id", "db"})).out, "found\nm-0002\tacme-db-0002\n");
  EXPECT_EQ(ask(with_service({"get", "machine", "--id", "web"})).out, first.out);
  EXPECT_EQ(server_.request_count(), 1u);

  // Another customer is another question.
  auto other = with_service({"get", "machine", "--customer-id", "cust-2", "--id", "web"});
  EXPECT_EQ(ask(other).out, first.out);
  EXPECT_EQ(server_.request_count(), 2u);
  EXPECT_NE(server_.graphql(1).variables.find(R"("customer_id":"cust-2")"), std::string::npos);

  // Once the answer is older than the lifetime, the service is asked again.
  EXPECT_EQ(ask(with_service({"get", "machine", "--id", "web"}), {{"VL_COMPLETION_CACHE_MS", "0"}}).out, first.out);
  EXPECT_EQ(server_.request_count(), 3u);

  // Kept owner-only, as the token file is.
  const fs::path folder = home_ / "cache" / "vl-mendora-cli" / "completion";
  ASSERT_TRUE(fs::is_directory(folder));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 2);
}

// A kept answer in a folder that others may write is not trusted.
TEST_F(IdCompletionTest, AnAnswerInAFolderOthersMayWriteIsNotUsed) {
  server_.push(std::vector<Reply>(2, Reply::json(kMachines)));
  ASSERT_TRUE(ask(with_service({"get", "machine", "--id", ""})).exited_with(0));
  const fs::path folder = home_ / "cache" / "vl-mendora-cli" / "completion";
  fs::permissions(folder, fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(ask(with_service({"get", "machine", "--id", "web"})).out, "found\nm-0001\tacme-web-0001\n");
  EXPECT_EQ(server_.request_count(), 2u);
}

TEST_F(IdCompletionTest, AServiceThatDoesNotAnswerIsGivenUpWithinTheTimeLimit) {
  server_.push(Reply::never_answer());
  testing::RunOptions opts;
  // About two seconds: far less than this bound.
  opts.timeout = std::chrono::seconds(6);
  std::vector<std::string> words{"__complete"};
  for (const auto& w : with_service({"get", "machine", "--id", "web"})) words.push_back(w);
  auto r = testing::run_cli(words, env({{"XDG_CACHE_HOME", (home_ / "cache").string()}}), opts);
  ASSERT_FALSE(r.timed_out) << r.describe();
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "found\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(IdCompletionTest, WithoutACredentialNothingIsOfferedAndNothingSent) {
  const std::string url = server_.url();
  const std::vector<std::string> lines[] = {
      {"--api-host", url, "--customer-id", "c", "get", "machine", "--id", "web"},
      {"--api-host", url, "list", "plans", "--customer-id", ""},
      // An API key without a customer id asks for nothing either.
      {"--api-host", url, "--api-key", "k", "get", "plan", "--id", ""},
  };
  for (const auto& words : lines) {
    auto r = ask(words);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, "found\n") << ::testing::PrintToString(words);
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(server_.request_count(), 0u);
  EXPECT_FALSE(fs::exists(home_ / "cache" / "vl-oauth-cli"));
}

TEST_F(IdCompletionTest, ACachedTokenSignsWithoutALogin) {
  cache_token("cached-id-token");
  server_.push(Reply::json(kMachines));
  auto r = ask({"--api-host", server_.url(), "--customer-id", "c", "get", "machine", "--id", "db"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "found\nm-0002\tacme-db-0002\n");
  ASSERT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(server_.request(0).header("Authorization"), "cached-id-token");
}

TEST_F(IdCompletionTest, AFailedRequestOffersNothing) {
  const Reply replies[] = {
      Reply::text(500, "down"),
      Reply::json(R"({"errors":[{"message":"Not Authorized"}],"data":null})"),
      Reply::json(R"({"data":{"machinesBatch":{"machines":[{"id":)"),
      Reply::close_connection(),
  };
  for (const auto& reply : replies) {
    server_.push(reply);
    auto r = ask(with_service({"get", "machine", "--id", ""}));
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, "found\n") << reply.body;
    EXPECT_EQ(r.err, "") << reply.body;
  }
  // A failure is not kept: the next TAB asks again.
  server_.push(Reply::json(kMachines));
  EXPECT_EQ(ask(with_service({"get", "machine", "--id", "web"})).out, "found\nm-0001\tacme-web-0001\n");
}

// The program's own words, flags and values need no service.
TEST_F(IdCompletionTest, CommandWordsAndFlagsComeWithTheirHelp) {
  EXPECT_EQ(ask({"get", "ma"}).out, "words\nmachine\tGet single machine\n");
  EXPECT_EQ(ask({"get", "machine", "--i"}).out, "words\n--id\tMachine ID\n");
  EXPECT_EQ(ask({"--log-level", "d"}).out, "words\ndebug\t\n");
  EXPECT_EQ(ask({"create", "plan", "--file", "x"}).out, "files\n");
  EXPECT_EQ(server_.request_count(), 0u);
}

// No help text, listing, suggestion or manual page shows the entry point.
TEST_F(IdCompletionTest, TheEntryPointIsHidden) {
  auto help = run({"--help"});
  ASSERT_TRUE(help.exited_with(0));
  EXPECT_EQ(help.out.find("__complete"), std::string::npos);
  auto topic = run({"help", "__complete"});
  EXPECT_NE(topic.err.find("Unknown help topic"), std::string::npos) << topic.describe();
  auto near = run({"__complet"});
  EXPECT_TRUE(near.exited_with(1));
  EXPECT_EQ(near.err.find("__complete\n"), std::string::npos) << near.err;
  // The completion of the root's words leaves it out too.
  EXPECT_EQ(ask({"_"}).out, "files\n");

  testing::RunOptions opts;
  opts.program = "/bin/sh";
  auto pages =
      testing::run_cli({"-c", "zcat \"$0\"/*.1.gz | grep -c __complete", VL_BINARY_DIR "/docs/man1"}, env(), opts);
  EXPECT_EQ(pages.out, "0\n") << pages.describe();
}

}  // namespace id_completion
}  // namespace
}  // namespace vl::e2e
