// `configure` as an operator runs it: answers piped in as plain lines, and
// typed at a terminal with the line editor, TAB completion and Ctrl-C.

#include <sys/stat.h>
#include <termios.h>

#include <csignal>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/cli_fixture.hpp"
#include "support/pty_session.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

const char* const kDomain = "login.mendora.example";
const char* const kClientID = "0123456789abcdefABCDEF0123456789";
const char* const kCustomerPrompt = "Customer ID (press TAB to autocomplete) (default: ";
const char* const kThreeCustomers =
    R"({"data":{"customers":[{"id":"c-b","name":"Beta"},{"id":"c-a","name":"alpha"},{"id":"c-g","name":"Gamma"}]}})";

class ConfigureTest : public CliTest {
 protected:
  [[nodiscard]] std::filesystem::path configPath() const { return home_ / ".vl-mendora-cli.yml"; }

  // The settings that reach the fake service, from the environment.
  [[nodiscard]] testing::Env serviceEnv(const std::string& key = "start-key") const {
    return env({{"MD_API_HOST", server_.url()}, {"MD_API_KEY", key}});
  }

  testing::RunResult piped(const std::string& answers, const testing::Env& e,
                           std::vector<std::string> args = {"configure"}) {
    testing::RunOptions opts;
    opts.stdin_text = answers;
    return testing::run_cli(args, e, opts);
  }

  // The file `configure` writes for the given values, keys sorted.
  static std::string yaml(const std::string& host, const std::string& key, const std::string& customer,
                          const std::string& domain = kDomain) {
    return "api-host: " + host + "\napi-key: " + key + "\ncustomer-id: " + customer + "\noauth-client-id: \"" +
           kClientID + "\"\noauth-domain: " + domain + "\n";
  }

  [[nodiscard]] mode_t configMode() const {
    struct stat st {};
    EXPECT_EQ(::stat(configPath().c_str(), &st), 0);
    return st.st_mode & 07777;
  }
};

TEST_F(ConfigureTest, ScriptedAnswersAreSavedOwnerOnlyAndTheFetchUsesTheStartSettings) {
  server_.push(Reply::json(kThreeCustomers));
  // The host and key answered here must not be used for the fetch.
  auto r = piped("http://127.0.0.1:9/\n\n\nNEW-KEY\nc-a\n", serviceEnv("start-key-0123456789WXYZ"));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "API host (default: " + server_.url() + "): \n" + "OAuth domain URL (default: " + kDomain + "): \n" +
                       "OAuth Client ID (default: " + kClientID + "): \n" +
                       "API key - optional (default: ************WXYZ): \n" + "Fetching customers, please wait...\n" +
                       kCustomerPrompt + "): \n");
  ASSERT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(server_.request(0).header("X-Api-Key"), "start-key-0123456789WXYZ");
  const auto body = server_.graphql(0);
  EXPECT_EQ(body.query, "query { customers  {id name} }");
  EXPECT_EQ(body.variables, "null");
  EXPECT_EQ(home_.read_file(configPath()), yaml("http://127.0.0.1:9/", "NEW-KEY", "c-a"));
  EXPECT_EQ(configMode(), 0600u);
}

TEST_F(ConfigureTest, EnterEverywhereKeepsEveryValue) {
  home_.write_file(configPath(), "api-host: " + server_.url() + "\napi-key: k\ncustomer-id: c-g\nextra: kept\n", 0640);
  server_.push(Reply::json(kThreeCustomers));
  auto r = piped("\n\n\n\n\n", env(), {"cfg"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_NE(r.out.find("API key - optional (default: ****): "), std::string::npos) << r.out;
  std::string want = yaml(server_.url(), "k", "c-g");
  want.insert(want.find("oauth-client-id"), "extra: kept\n");  // keys sorted
  EXPECT_EQ(home_.read_file(configPath()), want);
  EXPECT_EQ(configMode(), 0640u) << "an existing file keeps its mode";
}

TEST_F(ConfigureTest, RefusedAnswersAskAgain) {
  // An empty OAuth domain must be answered; a customer id the service does
  // not list cannot be kept with Enter.
  home_.write_file(configPath(), "oauth-domain: \"\"\ncustomer-id: gone\n", 0600);
  server_.push(Reply::json(kThreeCustomers));
  auto r = piped("\n\ndom.example\n\n\n\nC-A\nc-b\n", serviceEnv());
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string refusal = "Parameter cannot be empty. Please provide correct value.\n";
  const std::string domain = "OAuth domain URL (default: ): \n";
  EXPECT_NE(r.out.find(domain + refusal + domain + "OAuth Client ID"), std::string::npos) << r.out;
  const std::string customer = std::string(kCustomerPrompt) + "gone): \n";
  EXPECT_NE(r.out.find(customer + customer + customer), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(refusal), r.out.rfind(refusal)) << "the customer prompt repeats silently";
  EXPECT_EQ(home_.read_file(configPath()), yaml(server_.url(), "start-key", "c-b", "dom.example"));
}

TEST_F(ConfigureTest, InputEndingBeforeAnAcceptedAnswerFailsAndSavesNothing) {
  struct Case {
    const char* name;
    std::string answers;
    std::string error;
    std::size_t requests;
  };
  const Case cases[] = {
      {"no input at all", "", "Error: input ended without an accepted answer to \"OAuth domain URL\"\n", 0},
      {"refused, then the end", "\n\nd\n\n\nwrong\n",
       "Error: input ended without an accepted answer to \"Customer ID (press TAB to autocomplete)\"\n", 1},
      {"no customer id answer", "\n\nd\n\n\n",
       "Error: input ended without an accepted answer to \"Customer ID (press TAB to autocomplete)\"\n", 1},
  };
  const std::string before = "oauth-domain: \"\"\n";
  for (const auto& c : cases) {
    home_.write_file(configPath(), before, 0600);
    testing::FakeGraphQLServer server;
    server.push(Reply::json(kThreeCustomers));
    auto r = piped(c.answers, env({{"MD_API_HOST", server.url()}, {"MD_API_KEY", "k"}}));
    EXPECT_TRUE(r.exited_with(1)) << c.name << "\n" << r.describe();
    EXPECT_EQ(r.err, c.error) << c.name;
    EXPECT_EQ(server.request_count(), c.requests) << c.name;
    EXPECT_EQ(home_.read_file(configPath()), before) << c.name;
  }
}

TEST_F(ConfigureTest, FetchFailuresStopBeforeTheCustomerPrompt) {
  struct Case {
    Reply reply;
    std::string error;
  };
  const Case cases[] = {
      {Reply::json(R"({"data":{"customers":[]}})"), "Error: No customers found\n"},
      {Reply::json(R"({"data":{"customers":null}})"), "Error: No customers found\n"},
      {Reply::json(R"({"errors":[{"message":"access denied"}],"data":null})"), "Error: "},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    server.push(c.reply);
    auto r = piped("\n\n\n\nc-a\n", env({{"MD_API_HOST", server.url()}, {"MD_API_KEY", "k"}}));
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.err.substr(0, c.error.size()), c.error);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out.find("Customer ID"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(configPath()));
  }
}

TEST_F(ConfigureTest, SaveFailureIsReported) {
  server_.push(Reply::json(kThreeCustomers));
  auto r =
      piped("\n\n\n\nc-a\n", serviceEnv(), {"configure", "--config", home_.write_file("noext", "a: b\n").string()});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.err, "Error: Filename: " + (home_ / "noext").string() + " requires valid extension.\n");
}

// ---- at a terminal ----

class ConfigureTerminalTest : public ConfigureTest {
 protected:
  // Answers the four prompts before the customer id with Enter.
  static void skipToCustomer(testing::PtySession& t) {
    for (const char* label : {"API host (default: ", "OAuth domain URL", "OAuth Client ID", "API key - optional"}) {
      const std::size_t at = t.output().size();
      ASSERT_TRUE(t.wait_for(label, at > 0 ? at - 1 : 0));
      t.send("\r");
    }
    ASSERT_TRUE(t.wait_for(kCustomerPrompt));
  }
};

TEST_F(ConfigureTerminalTest, TypingAndTabCompletionPickACustomer) {
  server_.push(Reply::json(kThreeCustomers));
  testing::PtySession t("", {"configure"}, serviceEnv());
  skipToCustomer(t);
  // The whole list is shown at once, ordered by name.
  ASSERT_TRUE(t.wait_for(" c-g  Gamma"));
  EXPECT_LT(t.output().find(" c-b  Beta"), t.output().find(" c-g  Gamma"));
  EXPECT_LT(t.output().find(" c-g  Gamma"), t.output().find(" c-a  alpha"));
  std::size_t mark = t.output().size();
  t.send(
      "xx\x7f\x7f"
      "AL");  // typed, erased, then a search by name
  ASSERT_TRUE(t.wait_for("AL", mark));
  mark = t.output().size();
  t.send("\t");
  ASSERT_TRUE(t.wait_for("c-a", mark));
  t.send("\r");
  EXPECT_EQ(t.wait_exit(), 0) << t.output();
  EXPECT_EQ(home_.read_file(configPath()), yaml(server_.url(), "start-key", "c-a"));
  EXPECT_EQ(configMode(), 0600u);
}

TEST_F(ConfigureTerminalTest, RefusedIdAsksAgainThenTabsStepThroughTheList) {
  server_.push(Reply::json(kThreeCustomers));
  testing::PtySession t("", {"configure"}, serviceEnv());
  skipToCustomer(t);
  const std::size_t first = t.output().find(kCustomerPrompt);
  t.send("nope\r");
  ASSERT_TRUE(t.wait_for(kCustomerPrompt, first + 1));  // drawn again, no message
  EXPECT_EQ(t.output().find("Parameter cannot be empty"), std::string::npos);
  t.send("\t\t\r");  // the second suggestion by name: Gamma
  EXPECT_EQ(t.wait_exit(), 0) << t.output();
  EXPECT_EQ(home_.read_file(configPath()), yaml(server_.url(), "start-key", "c-g"));
}

// The terminal must be left in the state it was found in: line editing,
// echo and signal keys on.
void expectCookedTerminal(const testing::PtySession& t) {
  struct termios tio {};
  ASSERT_TRUE(t.terminal_settings(tio));
  EXPECT_TRUE(tio.c_lflag & ICANON);
  EXPECT_TRUE(tio.c_lflag & ECHO);
  EXPECT_TRUE(tio.c_lflag & ISIG);
  EXPECT_TRUE(tio.c_iflag & ICRNL);
  EXPECT_TRUE(tio.c_oflag & OPOST);
}

TEST_F(ConfigureTerminalTest, CtrlCStopsWithAnErrorAndLeavesFileAndTerminalAsTheyWere) {
  const std::string before = "customer-id: c-b\n";
  home_.write_file(configPath(), before, 0600);
  server_.push(Reply::json(kThreeCustomers));
  testing::PtySession t("", {"configure"}, serviceEnv());
  skipToCustomer(t);
  t.send("c-g\x03");
  EXPECT_EQ(t.wait_exit(), 1) << t.output();
  EXPECT_NE(t.output().find("Error: interrupted\r\n"), std::string::npos) << t.output();
  expectCookedTerminal(t);
  EXPECT_EQ(home_.read_file(configPath()), before);
}

TEST_F(ConfigureTerminalTest, CtrlCAtTheFirstPromptSendsNothing) {
  testing::PtySession t("", {"configure"}, serviceEnv());
  ASSERT_TRUE(t.wait_for("API host (default: "));
  t.send("\x03");
  EXPECT_EQ(t.wait_exit(), 1) << t.output();
  EXPECT_NE(t.output().find("Error: interrupted\r\n"), std::string::npos) << t.output();
  expectCookedTerminal(t);
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(ConfigureTerminalTest, CtrlDOnAnEmptyLineEndsInput) {
  server_.push(Reply::json(kThreeCustomers));
  testing::PtySession t("", {"configure"}, serviceEnv());
  skipToCustomer(t);
  t.send("\x04");  // no current customer id: the empty answer is refused
  EXPECT_EQ(t.wait_exit(), 1) << t.output();
  EXPECT_NE(t.output().find("Error: input ended without an accepted answer to \"Customer ID (press TAB to "
                            "autocomplete)\"\r\n"),
            std::string::npos)
      << t.output();
  expectCookedTerminal(t);
  EXPECT_FALSE(std::filesystem::exists(configPath()));
}

TEST_F(ConfigureTerminalTest, SignalsWhilePromptingRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP}) {
    testing::PtySession t("", {"configure"}, serviceEnv());
    ASSERT_TRUE(t.wait_for("API host (default: "));
    t.send("abc");
    ASSERT_TRUE(t.wait_for("abc"));
    t.signal(sig);
    t.wait_exit();
    EXPECT_EQ(t.term_signal(), sig) << t.output();
    expectCookedTerminal(t);
  }
  // SIGINT from outside counts as Ctrl-C.
  testing::PtySession t("", {"configure"}, serviceEnv());
  ASSERT_TRUE(t.wait_for("API host (default: "));
  t.signal(SIGINT);
  EXPECT_EQ(t.wait_exit(), 1) << t.output();
  EXPECT_NE(t.output().find("Error: interrupted\r\n"), std::string::npos) << t.output();
  expectCookedTerminal(t);
}

TEST_F(ConfigureTerminalTest, ManyCustomersHostileNamesNarrowTerminalResizeAndAPastedMegabyte) {
  std::string list = R"({"data":{"customers":[)";
  // 10,000 keep the terminal test short (100,000 are drawn in the unit tests).
  for (int i = 0; i < 10000; ++i) {
    list += R"({"id":"c-)" + std::to_string(i) + R"(","name":"Name )" + std::to_string(i) + R"("},)";
  }
  list += R"({"id":"evil","name":"\u001b]0;pwned\u0007\u001b[2J\u00ff\u202e \u4e2d\u6587 wide"},)";
  list += R"({"id":"bad","name":"x\u009b31m\r\nline"}]}})";
  server_.push(Reply::json(list));
  testing::PtySession t("", {"configure"}, serviceEnv(), 20, 8);
  skipToCustomer(t);
  std::size_t mark = t.output().size();
  t.send("pwn");
  ASSERT_TRUE(t.wait_for("\\x1b", mark));
  t.resize(12, 5);
  t.send(
      "\x15"
      "wide\t");
  mark = t.output().size();
  t.resize(40, 10);
  t.send(" ");
  ASSERT_TRUE(t.wait_for("evil", mark));
  t.send("\x15");
  t.send(std::string(1 << 20, 'p'));  // a pasted megabyte
  t.send("\r");                       // refused: not an id
  mark = t.output().size();
  ASSERT_TRUE(t.wait_for(kCustomerPrompt, mark > 0 ? mark - 1 : 0));
  t.send("9999\t\r");
  EXPECT_EQ(t.wait_exit(std::chrono::seconds(60)), 0) << t.output().substr(0, 2000);
  EXPECT_EQ(home_.read_file(configPath()), yaml(server_.url(), "start-key", "c-9999"));
  // The names reached the terminal only in their escaped form.
  EXPECT_EQ(t.output().find("\x1b]0;pwned"), std::string::npos);
  EXPECT_EQ(t.output().find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(t.output().find("\x07"), std::string::npos);
  EXPECT_EQ(t.output().find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(t.output().find("\xe2\x80\xae"), std::string::npos);
  expectCookedTerminal(t);
}

}  // namespace
}  // namespace vl::e2e
