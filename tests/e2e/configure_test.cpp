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

// The OAuth domain the prompts show when neither file nor environment gives one. The expected
// texts and saved files below are built from it, so a changed default in the program must be
// changed here too.
const char* const kDomain = "login.mendora.example";
const char* const kClientID = "0123456789abcdefABCDEF0123456789";
// Left open after "(default: " so that a test can append the current id and "): ". With no current
// id the prompt ends "(default: ): ".
const char* const kCustomerPrompt = "Customer ID (press TAB to autocomplete) (default: ";
// The service's order is by neither id nor name. A byte-wise sort by name gives Beta, Gamma,
// alpha, since capitals come before small letters, so a test can tell a sorted list from one
// passed through unchanged.
const char* const kThreeCustomers =
    R"({"data":{"customers":[{"id":"c-b","name":"Beta"},{"id":"c-a","name":"alpha"},{"id":"c-g","name":"Gamma"}]}})";

// The last line of `text` with its line feed; a failed run ends with its
// one "Error: …" line after the prompts.
std::string last_line(const std::string& text) {
  // A final line feed is left out of the search, or it would be found as the start of an empty
  // last line. For "a\nErr\n" end is 5, the search from 4 finds the line feed at 1, and "Err\n" is
  // returned.
  const std::size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
  const std::size_t start = text.rfind('\n', end > 0 ? end - 1 : 0);
  // The text is returned whole when it has no earlier line feed, and also when it is a lone "\n":
  // there end is 0 and the line feed found is the one that was to be left out.
  return text.substr(start == std::string::npos || end == 0 ? 0 : start + 1);
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search goes on one byte after each match, so overlapping matches count too: "aa" is found
  // twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class ConfigureTest : public CliTest {
 protected:
  // Lies in the fixture's temporary HOME, so a test starts without the file unless it writes one,
  // and its absence afterwards shows that nothing was saved.
  [[nodiscard]] std::filesystem::path config_path() const { return home_ / ".vl-mendora-cli.yml"; }

  // The settings that reach the fake service, from the environment.
  [[nodiscard]] testing::Env service_env(const std::string& key = "start-key") const {
    // These values serve twice: the prompts offer them as defaults, and the customer fetch is made
    // with them whatever is answered at the prompts.
    return env({{"MD_API_HOST", server_.url()}, {"MD_API_KEY", key}});
  }

  // Takes the complete environment, not additions to it as run() does, so callers pass env(...) or
  // service_env(). The program's input ends after the last answer, which the tests of missing
  // answers depend on.
  testing::RunResult piped(const std::string& answers, const testing::Env& e,
                           std::vector<std::string> args = {"configure"}) {
    testing::RunOptions opts;
    opts.stdin_text = answers;
    return testing::run_cli(args, e, opts);
  }

  // The file `configure` writes for the given values, keys sorted.
  static std::string yaml(const std::string& host, const std::string& key, const std::string& customer,
                          const std::string& domain = kDomain) {
    // Compared byte for byte with the saved file, so both the order of the keys and the quotes
    // around the client id matter. A further key such as "extra" sorts between customer-id and
    // oauth-client-id, where some tests insert it.
    return "api-host: " + host + "\napi-key: " + key + "\ncustomer-id: " + customer + "\noauth-client-id: \"" +
           kClientID + "\"\noauth-domain: " + domain + "\n";
  }

  [[nodiscard]] mode_t config_mode() const {
    struct stat st {};
    EXPECT_EQ(::stat(config_path().c_str(), &st), 0);
    // Drops the file type bits and keeps the permissions with the set-id and sticky bits. If stat
    // fails the struct is still zeroed, so the result is 0 besides the failed expectation.
    return st.st_mode & 07777;
  }
};

TEST_F(ConfigureTest, ScriptedAnswersAreSavedOwnerOnlyAndTheFetchUsesTheStartSettings) {
  server_.push(Reply::json(kThreeCustomers));
  // The host and key answered here must not be used for the fetch.
  auto r = piped("http://127.0.0.1:9/\n\n\nNEW-KEY\nc-a\n", service_env("start-key-0123456789WXYZ"));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // Without a terminal the prompts go to standard error; standard output
  // has only what the command itself says.
  EXPECT_EQ(r.out, "Fetching customers, please wait...\n");
  // A line feed follows each prompt because no terminal echoes the Enter. The key has 24
  // characters but is shown as twelve stars and its last four, so the stars do not give its length
  // away.
  EXPECT_EQ(r.err, "API host (default: " + server_.url() + "): \n" + "OAuth domain URL (default: " + kDomain + "): \n" +
                       "OAuth Client ID (default: " + kClientID + "): \n" +
                       "API key - optional (default: ************WXYZ): \n" + kCustomerPrompt + "): \n");
  // Stops the test here if the count is wrong, since the lines below read request 0.
  ASSERT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(server_.request(0).header("X-Api-Key"), "start-key-0123456789WXYZ");
  const auto body = server_.graphql(0);
  EXPECT_EQ(body.query, "query { customers  {id name} }");
  EXPECT_EQ(body.variables, "null");
  EXPECT_EQ(home_.read_file(config_path()), yaml("http://127.0.0.1:9/", "NEW-KEY", "c-a"));
  EXPECT_EQ(config_mode(), 0600u);
}

TEST_F(ConfigureTest, EnterEverywhereKeepsEveryValue) {
  home_.write_file(config_path(), "api-host: " + server_.url() + "\napi-key: k\ncustomer-id: c-g\nextra: kept\n", 0640);
  server_.push(Reply::json(kThreeCustomers));
  // Uses the command's other name, cfg. No settings come from the environment, so host, key and
  // customer id are those of the file, while the domain and client id it lacks are filled in from
  // the defaults and saved as well.
  auto r = piped("\n\n\n\n\n", env(), {"cfg"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // A one-character key is hidden whole: showing its last characters would show all of it.
  EXPECT_NE(r.err.find("API key - optional (default: ****): "), std::string::npos) << r.err;
  std::string want = yaml(server_.url(), "k", "c-g");
  want.insert(want.find("oauth-client-id"), "extra: kept\n");  // keys sorted
  EXPECT_EQ(home_.read_file(config_path()), want);
  EXPECT_EQ(config_mode(), 0600u) << "a file that holds the API key is made owner-only";
}

TEST_F(ConfigureTest, AWorldReadableFileIsMadeOwnerOnlyWhenTheKeyIsWrittenIntoIt) {
  // The file holds no key at first; the key comes in with the fourth answer. Enter at the customer
  // prompt keeps c-g because the service lists that id.
  home_.write_file(config_path(), "customer-id: c-g\n", 0644);
  server_.push(Reply::json(kThreeCustomers));
  auto r = piped("\n\n\nNEW-KEY\n\n", service_env());
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(home_.read_file(config_path()), yaml(server_.url(), "NEW-KEY", "c-g"));
  EXPECT_EQ(config_mode(), 0600u);
}

TEST_F(ConfigureTest, RefusedAnswersAskAgain) {
  // An empty OAuth domain must be answered; a customer id the service does
  // not list cannot be kept with Enter.
  home_.write_file(config_path(), "oauth-domain: \"\"\ncustomer-id: gone\n", 0600);
  server_.push(Reply::json(kThreeCustomers));
  // Traced: Enter keeps the host, Enter is refused for the empty domain, dom.example is taken, two
  // Enters keep client id and key. At the customer prompt Enter would keep "gone" and is refused,
  // C-A is refused because case counts, and c-b is taken.
  auto r = piped("\n\ndom.example\n\n\n\nC-A\nc-b\n", service_env());
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  const std::string refusal = "Parameter cannot be empty. Please provide correct value.\n";
  const std::string domain = "OAuth domain URL (default: ): \n";
  // The domain prompt must stand twice in a row with the next prompt right after it, which shows
  // that one refusal led to one repeat.
  EXPECT_NE(r.err.find(domain + domain + "OAuth Client ID"), std::string::npos) << r.err;
  const std::string customer = std::string(kCustomerPrompt) + "gone): \n";
  EXPECT_NE(r.err.find(customer + customer + customer), std::string::npos) << r.err;
  // The refusal is the command's own text, on standard output, once: the
  // customer prompt repeats silently.
  EXPECT_EQ(r.out, refusal + "Fetching customers, please wait...\n");
  EXPECT_EQ(home_.read_file(config_path()), yaml(server_.url(), "start-key", "c-b", "dom.example"));
}

TEST_F(ConfigureTest, InputEndingBeforeAnAcceptedAnswerFailsAndSavesNothing) {
  struct Case {
    const char* name;
    std::string answers;
    std::string error;
    std::size_t requests;
  };
  // With no input the host prompt still passes, as it has a default, so the error names the
  // domain, whose current value is empty. The customers are fetched between the key and the
  // customer prompt, which is why the other two cases count one request.
  const Case cases[] = {
      {"no input at all", "", "Error: input ended without an accepted answer to \"OAuth domain URL\"\n", 0},
      {"refused, then the end", "\n\nd\n\n\nwrong\n",
       "Error: input ended without an accepted answer to \"Customer ID (press TAB to autocomplete)\"\n", 1},
      {"no customer id answer", "\n\nd\n\n\n",
       "Error: input ended without an accepted answer to \"Customer ID (press TAB to autocomplete)\"\n", 1},
  };
  const std::string before = "oauth-domain: \"\"\n";
  for (const auto& c : cases) {
    home_.write_file(config_path(), before, 0600);
    // A server for each case starts with no requests and its own queued reply, so the counts do
    // not add up over the loop.
    testing::FakeGraphQLServer server;
    server.push(Reply::json(kThreeCustomers));
    auto r = piped(c.answers, env({{"MD_API_HOST", server.url()}, {"MD_API_KEY", "k"}}));
    EXPECT_TRUE(r.exited_with(1)) << c.name << "\n" << r.describe();
    EXPECT_EQ(last_line(r.err), c.error) << c.name;
    EXPECT_EQ(count_of(r.err, "Error:"), 1u) << r.err;
    EXPECT_EQ(server.request_count(), c.requests) << c.name;
    // The domain "d" had been accepted by then in two of the cases, so an unchanged file shows
    // that answers are not saved one at a time.
    EXPECT_EQ(home_.read_file(config_path()), before) << c.name;
  }
}

TEST_F(ConfigureTest, FetchFailuresStopBeforeTheCustomerPrompt) {
  struct Case {
    Reply reply;
    std::string error;
  };
  // An empty list and a null one give the same message. For an error from the service only the
  // start of the line is fixed here, because the comparison below is cut to the length of the
  // expected text.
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
    EXPECT_EQ(last_line(r.err).substr(0, c.error.size()), c.error);
    EXPECT_EQ(count_of(r.err, "Error:"), 1u) << r.err;
    // An answer for the customer prompt is waiting in the input, so it is the failed fetch that
    // keeps the prompt from appearing, not a lack of input.
    EXPECT_EQ(r.err.find("Customer ID"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(config_path()));
  }
}

TEST_F(ConfigureTest, SaveFailureIsReported) {
  server_.push(Reply::json(kThreeCustomers));
  auto r =
      piped("\n\n\n\nc-a\n", service_env(), {"configure", "--config", home_.write_file("noext", "a: b\n").string()});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(last_line(r.err), "Error: Filename: " + (home_ / "noext").string() + " requires valid extension.\n");
}

TEST_F(ConfigureTest, AConfigurationFileThatCannotBeReadIsNeverWrittenOver) {
  struct Case {
    const char* name;
    std::string content;
    std::string where;  // what the error says of the fault's place
  };
  const Case cases[] = {
      {"a syntax error", "api-host: http://h.example/\ncustomer-id: [c-1\nextra: kept by hand\n", "line 3"},
      {"not a mapping", "- api-host\n- customer-id\n", "line 1"},
  };
  for (const auto& c : cases) {
    const auto path = home_.write_file(config_path(), c.content, 0640);
    testing::FakeGraphQLServer server;
    server.push(Reply::json(kThreeCustomers));
    auto r = piped("\n\n\n\nc-a\n", env({{"MD_API_HOST", server.url()}, {"MD_API_KEY", "k"}}));
    EXPECT_TRUE(r.exited_with(1)) << c.name << "\n" << r.describe();
    // One line, before the first prompt, naming the file and the fault.
    EXPECT_EQ(count_of(r.err, "\n"), 1u) << r.err;
    // Searching backwards from position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(r.err.rfind("Error: the configuration file " + path.string() + " could not be read", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("While parsing config: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.where), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(server.request_count(), 0u);
    EXPECT_EQ(home_.read_file(config_path()), c.content) << c.name;
    // Neither content nor mode may change: the tightening to 0600 belongs to a successful save.
    EXPECT_EQ(config_mode(), 0640u);
  }
  // Other commands still go on without the file.
  auto other = run({"version"});
  EXPECT_TRUE(other.exited_with(0)) << other.describe();
}

TEST_F(ConfigureTest, AFileWithMoreThanConfigureWritesBackIsNeverWrittenOver) {
  struct Case {
    const char* name;
    std::string content;
    std::string reason;  // what the error says after "While parsing config: "
  };
  // The two texts after "..." differ in whether they parse: the prose is a valid plain scalar and
  // so counts as a second document, while the open bracket makes the other a syntax error. Keys
  // that differ only in case count as repeats, since saving would keep just one of them.
  const Case cases[] = {
      {"a second document", "api-host: http://h.example/\n---\nnotes: kept by hand\n",
       "line 3, column 1: a second document, which is not read"},
      {"text after the end marker", "api-host: http://h.example/\n...\nThis is no YAML: [ but mine\n",
       "line 4, column 1: text after the first document that does not parse: "},
      {"prose after the end marker", "api-host: http://h.example/\n...\nremember to rotate the key\n",
       "line 3, column 1: a second document, which is not read"},
      {"a key in two cases", "extra: 1\nEXTRA: 2\n", "line 2, column 1: the key \"EXTRA\" repeats an earlier key"},
  };
  for (const auto& c : cases) {
    const auto path = home_.write_file(config_path(), c.content, 0640);
    testing::FakeGraphQLServer server;
    server.push(Reply::json(kThreeCustomers));
    auto r = piped("\n\n\n\nc-a\n", env({{"MD_API_HOST", server.url()}, {"MD_API_KEY", "k"}}));
    EXPECT_TRUE(r.exited_with(1)) << c.name << "\n" << r.describe();
    // One line, before the first prompt, naming the file and the fault.
    EXPECT_EQ(count_of(r.err, "\n"), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("Error: the configuration file " + path.string() + " could not be read", 0), 0u) << r.err;
    // The opening parenthesis ties the reason to the very start of the parser's message, so
    // nothing may come between them.
    EXPECT_NE(r.err.find("(While parsing config: " + c.reason), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(server.request_count(), 0u);
    EXPECT_EQ(home_.read_file(config_path()), c.content) << c.name;
    EXPECT_EQ(config_mode(), 0640u);
  }
}

TEST_F(ConfigureTest, OneDocumentBetweenMarkersIsWrittenBack) {
  home_.write_file(config_path(),
                   "%YAML 1.2\n---\n# mine\napi-host: " + server_.url() + "\ncustomer-id: c-g\nextra: kept\n...\n",
                   0600);
  server_.push(Reply::json(kThreeCustomers));
  // Only the key comes from the environment; the host has to be read from between the markers for
  // the fetch to reach the fake service. The directive, the markers and the comment are not in the
  // file written back.
  auto r = piped("\n\n\n\n\n", env({{"MD_API_KEY", "k"}}));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  std::string want = yaml(server_.url(), "k", "c-g");
  want.insert(want.find("oauth-client-id"), "extra: kept\n");
  EXPECT_EQ(home_.read_file(config_path()), want);
}

TEST_F(ConfigureTest, AnAnswerThatCannotBeUsedFailsAtOnceFromAPipe) {
  struct Case {
    const char* name;
    std::string answers;
    std::string error;
    std::size_t requests;
  };
  const Case cases[] = {
      {"a megabyte without a line break", std::string(1 << 20, '\0'),
       "Error: the answer to \"API host\" is longer than 65536 bytes, the most an answer may hold\n", 0},
      {"a line just past the limit", std::string(65537, 'h') + "\n\n\n\nc-a\n",
       "Error: the answer to \"API host\" is longer than 65536 bytes, the most an answer may hold\n", 0},
      {"a carriage return (a file with CRLF line ends)", "\n\n\nKEY\r\nc-a\r\n",
       "Error: the answer to \"API key - optional\" holds the control character U+000D (at byte 4)\n", 0},
      {"a NUL", std::string("http://h\0st/\n", 13),
       "Error: the answer to \"API host\" holds the control character U+0000 (at byte 9)\n", 0},
      {"invalid UTF-8", "\n\n\n\nc-\xff\n",
       "Error: the answer to \"Customer ID (press TAB to autocomplete)\" is not valid UTF-8 (byte 0xFF at byte 3)\n",
       1},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(kThreeCustomers));
    testing::RunOptions opts;
    opts.stdin_text = c.answers;
    // Peak memory has to be asked for in the run's options, which is why this test calls run_cli
    // itself and does not go through piped().
    opts.peak_rss = testing::PeakRss::Measure;
    auto r = testing::run_cli({"configure"}, env({{"MD_API_HOST", server.url()}, {"MD_API_KEY", "k"}}), opts);
    EXPECT_TRUE(r.exited_with(1)) << c.name << "\n" << r.describe();
    EXPECT_EQ(last_line(r.err), c.error) << c.name;
    EXPECT_EQ(count_of(r.err, "Error:"), 1u) << r.err.substr(0, 2000);
    EXPECT_EQ(server.request_count(), c.requests) << c.name;
    EXPECT_FALSE(std::filesystem::exists(config_path())) << c.name;
    // An over-long answer is never held whole.
    // (A sanitized program starts with over 100 MB of its own.)
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(r.peak_rss_kb, 256 * 1024) << c.name;
#else
    // The figure is in kilobytes, so the bound is 64 MB.
    EXPECT_LT(r.peak_rss_kb, 64 * 1024) << c.name;
#endif
  }
}

// ---- at a terminal ----

class ConfigureTerminalTest : public ConfigureTest {
 protected:
  // Answers the four prompts before the customer id with Enter.
  static void skip_to_customer(testing::PtySession& t) {
    // A failed ASSERT in here returns from this helper alone, and the calling test then goes on to
    // its next line.
    for (const char* label : {"API host (default: ", "OAuth domain URL", "OAuth Client ID", "API key - optional"}) {
      const std::size_t at = t.output().size();
      // The search starts one byte before the end of what has been read. With no output yet it
      // starts at 0, as subtracting 1 from an unsigned 0 would wrap round to a huge position.
      ASSERT_TRUE(t.wait_for(label, at > 0 ? at - 1 : 0));
      t.send("\r");
    }
    ASSERT_TRUE(t.wait_for(kCustomerPrompt));
  }
};

TEST_F(ConfigureTerminalTest, TypingAndTabCompletionPickACustomer) {
  server_.push(Reply::json(kThreeCustomers));
  testing::PtySession t("", {"configure"}, service_env());
  skip_to_customer(t);
  // The whole list is shown at once, ordered by name.
  ASSERT_TRUE(t.wait_for(" c-g  Gamma"));
  EXPECT_LT(t.output().find(" c-b  Beta"), t.output().find(" c-g  Gamma"));
  // Small letters sort after capitals, so alpha comes last.
  EXPECT_LT(t.output().find(" c-g  Gamma"), t.output().find(" c-a  alpha"));
  std::size_t mark = t.output().size();
  // The literal is split because "A" is a hex digit and would be read as part of the escape before
  // it. The two DEL bytes erase "xx", and "AL" then finds alpha, so the search ignores case.
  t.send(
      "xx\x7f\x7f"
      "AL");  // typed, erased, then a search by name
  ASSERT_TRUE(t.wait_for("AL", mark));
  // The id c-a is already on the screen from the list, so the wait must look only at output that
  // comes after the TAB.
  mark = t.output().size();
  t.send("\t");
  ASSERT_TRUE(t.wait_for("c-a", mark));
  t.send("\r");
  EXPECT_EQ(t.wait_exit(), 0) << t.output();
  EXPECT_EQ(home_.read_file(config_path()), yaml(server_.url(), "start-key", "c-a"));
  EXPECT_EQ(config_mode(), 0600u);
}

TEST_F(ConfigureTerminalTest, RefusedIdAsksAgainThenTabsStepThroughTheList) {
  server_.push(Reply::json(kThreeCustomers));
  testing::PtySession t("", {"configure"}, service_env());
  skip_to_customer(t);
  const std::size_t first = t.output().find(kCustomerPrompt);
  t.send("nope\r");
  // Starting one byte past the first prompt makes the wait match a second drawing of it.
  ASSERT_TRUE(t.wait_for(kCustomerPrompt, first + 1));  // drawn again, no message
  EXPECT_EQ(t.output().find("Parameter cannot be empty"), std::string::npos);
  // The line is empty, so the TABs step through the whole list: Beta first, then Gamma, whose id
  // c-g is saved.
  t.send("\t\t\r");  // the second suggestion by name: Gamma
  EXPECT_EQ(t.wait_exit(), 0) << t.output();
  EXPECT_EQ(home_.read_file(config_path()), yaml(server_.url(), "start-key", "c-g"));
}

// The terminal must be left in the state it was found in: line editing,
// echo and signal keys on.
void expect_cooked_terminal(const testing::PtySession& t) {
  struct termios tio {};
  // Without the settings the checks below would read a zeroed struct, so the function stops here
  // if they cannot be had.
  ASSERT_TRUE(t.terminal_settings(tio));
  EXPECT_TRUE(tio.c_lflag & ICANON);
  EXPECT_TRUE(tio.c_lflag & ECHO);
  EXPECT_TRUE(tio.c_lflag & ISIG);
  // Input and output translation are checked too: with ICRNL off Enter would reach the shell as a
  // carriage return, and with OPOST off lines would no longer start at the left edge.
  EXPECT_TRUE(tio.c_iflag & ICRNL);
  EXPECT_TRUE(tio.c_oflag & OPOST);
}

TEST_F(ConfigureTerminalTest, CtrlCStopsWithAnErrorAndLeavesFileAndTerminalAsTheyWere) {
  const std::string before = "customer-id: c-b\n";
  home_.write_file(config_path(), before, 0600);
  server_.push(Reply::json(kThreeCustomers));
  testing::PtySession t("", {"configure"}, service_env());
  skip_to_customer(t);
  // The typed c-g differs from the saved c-b, so an answer saved in spite of Ctrl-C would show in
  // the file.
  t.send("c-g\x03");
  EXPECT_EQ(t.wait_exit(), 1) << t.output();
  // The line ends in "\r\n" because the terminal turns the program's line feed into both, which
  // needs output processing to be on when the error is printed.
  EXPECT_NE(t.output().find("Error: interrupted\r\n"), std::string::npos) << t.output();
  expect_cooked_terminal(t);
  EXPECT_EQ(home_.read_file(config_path()), before);
}

TEST_F(ConfigureTerminalTest, CtrlCAtTheFirstPromptSendsNothing) {
  // No reply is queued: the fetch comes after the key prompt, which this run does not reach.
  testing::PtySession t("", {"configure"}, service_env());
  ASSERT_TRUE(t.wait_for("API host (default: "));
  t.send("\x03");
  EXPECT_EQ(t.wait_exit(), 1) << t.output();
  EXPECT_NE(t.output().find("Error: interrupted\r\n"), std::string::npos) << t.output();
  expect_cooked_terminal(t);
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(ConfigureTerminalTest, CtrlDOnAnEmptyLineEndsInput) {
  server_.push(Reply::json(kThreeCustomers));
  testing::PtySession t("", {"configure"}, service_env());
  skip_to_customer(t);
  t.send("\x04");  // no current customer id: the empty answer is refused
  EXPECT_EQ(t.wait_exit(), 1) << t.output();
  EXPECT_NE(t.output().find("Error: input ended without an accepted answer to \"Customer ID (press TAB to "
                            "autocomplete)\"\r\n"),
            std::string::npos)
      << t.output();
  expect_cooked_terminal(t);
  EXPECT_FALSE(std::filesystem::exists(config_path()));
}

TEST_F(ConfigureTerminalTest, SignalsWhilePromptingRestoreTheTerminal) {
  // Both must still end the process as the signal itself, so that a parent sees a death by signal
  // and not an exit status, with the terminal put back first.
  for (int sig : {SIGTERM, SIGHUP}) {
    testing::PtySession t("", {"configure"}, service_env());
    ASSERT_TRUE(t.wait_for("API host (default: "));
    t.send("abc");
    // Seeing the text echoed shows that the editor has taken the terminal over, so the signal
    // arrives while there is something to restore.
    ASSERT_TRUE(t.wait_for("abc"));
    t.signal(sig);
    t.wait_exit();
    EXPECT_EQ(t.term_signal(), sig) << t.output();
    expect_cooked_terminal(t);
  }
  // SIGINT from outside counts as Ctrl-C.
  testing::PtySession t("", {"configure"}, service_env());
  ASSERT_TRUE(t.wait_for("API host (default: "));
  t.signal(SIGINT);
  EXPECT_EQ(t.wait_exit(), 1) << t.output();
  EXPECT_NE(t.output().find("Error: interrupted\r\n"), std::string::npos) << t.output();
  expect_cooked_terminal(t);
}

TEST_F(ConfigureTerminalTest, ManyCustomersHostileNamesNarrowTerminalResizeAndAPastedMegabyte) {
  std::string list = R"({"data":{"customers":[)";
  // 10,000 keep the terminal test short (100,000 are drawn in the unit tests).
  for (int i = 0; i < 10000; ++i) {
    // The trailing comma of each entry is valid because two more entries follow the loop.
    list += R"({"id":"c-)" + std::to_string(i) + R"(","name":"Name )" + std::to_string(i) + R"("},)";
  }
  // The names hold what could steer a terminal: a title sequence ended by a bell, a clear-screen
  // sequence, a right-to-left override, the single-character form of the escape sequence start,
  // and line breaks. The wide characters test the width reckoning when space is short.
  list += R"({"id":"evil","name":"\u001b]0;pwned\u0007\u001b[2J\u00ff\u202e \u4e2d\u6587 wide"},)";
  list += R"({"id":"bad","name":"x\u009b31m\r\nline"}]}})";
  server_.push(Reply::json(list));
  testing::PtySession t("", {"configure"}, service_env(), 20, 8);
  skip_to_customer(t);
  std::size_t mark = t.output().size();
  t.send("pwn");
  // Four visible characters, a backslash and "x1b", stand where the name has an escape character.
  ASSERT_TRUE(t.wait_for("\\x1b", mark));
  t.resize(12, 5);
  // Ctrl-U empties the line first, so that "wide" is searched for on its own.
  t.send(
      "\x15"
      "wide\t");
  mark = t.output().size();
  t.resize(40, 10);
  t.send(" ");
  ASSERT_TRUE(t.wait_for("evil", mark));
  t.send("\x15");
  t.send(std::string(1 << 20, 'p'));  // a pasted megabyte
  mark = t.output().size();
  // At a terminal an answer that is too long is asked again, whereas from a pipe the same length
  // ends the run.
  t.send("\r");  // refused: too long
  ASSERT_TRUE(t.wait_for("The answer is longer than 65536 bytes, the most an answer may hold; please answer again.",
                         mark > 0 ? mark - 1 : 0));
  ASSERT_TRUE(t.wait_for(kCustomerPrompt, mark > 0 ? mark - 1 : 0));
  // Of the numbers 0 to 9999 only 9999 itself contains these digits, so the TAB has one customer
  // to choose.
  t.send("9999\t\r");
  EXPECT_EQ(t.wait_exit(std::chrono::seconds(60)), 0) << t.output().substr(0, 2000);
  EXPECT_EQ(home_.read_file(config_path()), yaml(server_.url(), "start-key", "c-9999"));
  // The names reached the terminal only in their escaped form.
  EXPECT_EQ(t.output().find("\x1b]0;pwned"), std::string::npos);
  // This also binds the editor's own drawing: it may not use the clear-screen sequence, or the
  // check could not tell the two apart.
  EXPECT_EQ(t.output().find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(t.output().find("\x07"), std::string::npos);
  // The UTF-8 bytes of U+009B; the next check has those of U+202E.
  EXPECT_EQ(t.output().find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(t.output().find("\xe2\x80\xae"), std::string::npos);
  expect_cooked_terminal(t);
}

TEST_F(ConfigureTerminalTest, PromptsReachTheTerminalWhileStandardOutputIsAFile) {
  server_.push(Reply::json(kThreeCustomers));
  const auto out = home_ / "out.txt";
  // The program's path is passed as $0 and the output file as $1, so neither needs quoting inside
  // the script. With exec the program replaces the shell, and the exit status is its own.
  testing::PtySession t("/bin/sh", {"-c", "exec \"$0\" configure > \"$1\"", testing::cli_path(), out.string()},
                        service_env());
  skip_to_customer(t);
  ASSERT_TRUE(t.wait_for(" c-g  Gamma"));  // the suggestions too
  t.send("c-g\r");
  EXPECT_EQ(t.wait_exit(), 0) << t.output();
  EXPECT_EQ(home_.read_file(out), "Fetching customers, please wait...\n");
  EXPECT_EQ(t.output().find("Fetching customers"), std::string::npos) << t.output();
  EXPECT_EQ(home_.read_file(config_path()), yaml(server_.url(), "start-key", "c-g"));
}

TEST_F(ConfigureTerminalTest, TheApiKeyIsEchoedAsStars) {
  server_.push(Reply::json(kThreeCustomers));
  testing::PtySession t("", {"configure"}, service_env("start-key-0123456789WXYZ"));
  // The same walk as skip_to_customer, but it stops before the key prompt, which this test answers
  // by hand.
  for (const char* label : {"API host (default: ", "OAuth domain URL", "OAuth Client ID"}) {
    const std::size_t at = t.output().size();
    ASSERT_TRUE(t.wait_for(label, at > 0 ? at - 1 : 0));
    t.send("\r");
  }
  // The current key stays masked as it was; what is typed shows as stars.
  ASSERT_TRUE(t.wait_for("API key - optional (default: ************WXYZ): "));
  std::size_t mark = t.output().size();
  t.send("typed-secret-key");
  // One star for each of the 16 characters typed. The masked default has only twelve in a row, so
  // it cannot satisfy this.
  ASSERT_TRUE(t.wait_for(std::string(16, '*'), mark));
  // Erases "ey" and types it again, so the saved key is whole only if editing works on the hidden
  // text. The literal is split because "e" is a hex digit.
  t.send(
      "\x7f\x7f"
      "ey\r");
  ASSERT_TRUE(t.wait_for(kCustomerPrompt));
  t.send("c-a\r");
  EXPECT_EQ(t.wait_exit(), 0) << t.output();
  EXPECT_EQ(t.output().find("typed"), std::string::npos) << t.output();
  EXPECT_EQ(t.output().find("secret"), std::string::npos) << t.output();
  EXPECT_EQ(home_.read_file(config_path()), yaml(server_.url(), "typed-secret-key", "c-a"));
}

// As an operator does it: Ctrl-Z at a prompt, the shell gets the terminal
// back as it was, then `fg` and the prompt is drawn again in raw mode.
TEST_F(ConfigureTerminalTest, CtrlZStopsWithTheTerminalRestoredAndFgTakesItUpAgain) {
  server_.push(Reply::json(kThreeCustomers));
  // A shell with job control runs the program as a job of its own.
  testing::PtySession t("/bin/sh",
                        {"-c", "set -m; \"$@\"; echo JOB-STOPPED; read x; fg", "sh", testing::cli_path(), "configure"},
                        service_env());
  ASSERT_TRUE(t.wait_for("API host (default: "));
  t.send("http://typed");
  ASSERT_TRUE(t.wait_for("http://typed"));
  t.send("\x1a");
  ASSERT_TRUE(t.wait_for("JOB-STOPPED"));
  expect_cooked_terminal(t);
  std::size_t mark = t.output().size();
  t.send("\n");  // the shell's `read`, then `fg`
  // Drawn again, the typed text kept.
  ASSERT_TRUE(t.wait_for("API host (default: ", mark));
  ASSERT_TRUE(t.wait_for("http://typed", t.output().find("API host (default: ", mark)));
  struct termios tio {};
  ASSERT_TRUE(t.terminal_settings(tio));
  EXPECT_FALSE(tio.c_lflag & ICANON) << "raw again";
  EXPECT_FALSE(tio.c_lflag & ECHO);
  t.send("/\r\r\r\r");
  ASSERT_TRUE(t.wait_for(kCustomerPrompt));
  t.send("c-b\r");
  EXPECT_EQ(t.wait_exit(), 0) << t.output();
  expect_cooked_terminal(t);
  EXPECT_EQ(home_.read_file(config_path()), yaml("http://typed/", "start-key", "c-b"));
}

// TERM=dumb: lines are read as from a pipe, with no drawing; a control
// character typed in (Ctrl-V passes it on) is refused and asked again.
TEST_F(ConfigureTerminalTest, ADumbTerminalReadsLinesAndAControlCharacterIsAskedAgain) {
  server_.push(Reply::json(kThreeCustomers));
  auto e = service_env();
  e["TERM"] = "dumb";
  testing::PtySession t("", {"configure"}, e);
  ASSERT_TRUE(t.wait_for("API host (default: "));
  std::size_t mark = t.output().size();
  t.send("http://h\x16\rost/\r");
  const std::string refusal = "The answer holds the control character U+000D (at byte 9); please answer again.";
  ASSERT_TRUE(t.wait_for(refusal, mark));
  // Looks for the prompt after the refusal, as the first drawing of it is still in the output.
  ASSERT_TRUE(t.wait_for("API host (default: ", t.output().find(refusal, mark)));
  t.send("\r\r\r");  // the current host, then the rest as they are
  ASSERT_TRUE(t.wait_for("API key - optional (default: ****): "));
  // The key is not shown at all when lines are read.
  mark = t.output().size();
  t.send("plain-secret\r");
  ASSERT_TRUE(t.wait_for(kCustomerPrompt, mark));
  EXPECT_EQ(t.output().find("plain-secret"), std::string::npos) << t.output();
  t.send("c-a\r");
  EXPECT_EQ(t.wait_exit(), 0) << t.output();
  EXPECT_EQ(t.output().find("\x1b["), std::string::npos) << "nothing drawn: " << t.output();
  expect_cooked_terminal(t);
  // The host is the start value: nothing of the refused answer was kept as a new default.
  EXPECT_EQ(home_.read_file(config_path()), yaml(server_.url(), "plain-secret", "c-a"));
}

}  // namespace
}  // namespace vl::e2e
