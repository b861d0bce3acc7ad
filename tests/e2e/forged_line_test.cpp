// A text from outside the program (an answer of the service, a file's name
// or content, a typed word) that holds a line feed cannot put a second
// "Error:" line on the terminal, whichever field or error path quotes it:
// the line feed is shown escaped on the program's one error line.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"
#include "support/raw_connection.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

// What every outside text below holds.
const std::string kForged = "x\nError: forged line";

// Lines of `text` that start with "Error:".
size_t error_lines(const std::string& text) {
  // Looks only at the start of each line, so "a Error:" counts 0 and "Error: a\nError: b" counts
  // 2. A last line without a line feed is still checked before the loop ends; empty text counts 0.
  size_t n = 0;
  for (size_t at = 0; at < text.size();) {
    // compare() cuts its range at the end of the text, so a last line shorter than six characters
    // is just unequal.
    if (text.compare(at, 6, "Error:") == 0) ++n;
    const size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return n;
}

// A plain answer of operation `op` with the JSON value `value`.
std::string answer(const std::string& op, const std::string& value) {
  // The value goes in verbatim and must already be JSON: answer("event", "{}") gives
  // {"data":{"event":{}}}.
  return R"({"data":{")" + op + R"(":)" + value + "}}";
}
// The forged text as a JSON string.
const std::string kForgedJson = R"("x\nError: forged line")";

// One row of the table. Rows are filled by position, so the order of the fields matters, and a row
// that leaves out the last one runs with the usual home.
struct ForgedCase {
  std::string label;
  // The arguments, given the fake service's URL and the home directory.
  std::function<std::vector<std::string>(const std::string& url, const std::filesystem::path& home)> args;
  // Queued before the run. Their number is also the number of requests expected, so an empty list
  // says that the run must fail before it asks the service anything.
  std::vector<Reply> replies;
  // What the error line shows where the outside text stands.
  std::string shown;
  // Run with a home directory whose name holds the forged text.
  bool forged_home = false;
};

// Puts the connection flags before the command words, so that the forged text is what makes a run
// fail and not a missing setting.
std::vector<std::string> with_api(const std::string& url, std::vector<std::string> args) {
  std::vector<std::string> full{"--api-host", url, "--api-key", "k", "--customer-id", "c"};
  full.insert(full.end(), args.begin(), args.end());
  return full;
}

using Home = std::filesystem::path;

std::vector<ForgedCase> cases() {
  // The raw string keeps backslash and n as two characters, which makes valid JSON; the line feed
  // appears only once the program has decoded the answer.
  const std::string stamp = R"({"id":"e","start_time":)" + kForgedJson + "}";
  // The doubled backslash stands for one: the terminal must show the four characters \x0a. Some
  // later rows expect \n instead, so the escaped form depends on the message that quotes the text.
  const std::string escaped_stamp = "parsing time \"x\\x0aError: forged line\"";
  return {
      {"time stamp of get event",
       [](const std::string& url, const Home&) {
         return with_api(url, {"get", "event", "--id", "e"});
       },
       {Reply::json(answer("event", stamp))},
       escaped_stamp},
      {"time stamp of event all",
       [](const std::string& url, const Home&) {
         return with_api(url, {"event", "all", "--start", "a", "--end", "b"});
       },
       {Reply::json(answer("eventsDashboard", "[" + stamp + "]"))},
       escaped_stamp},
      {"time stamp of the dashboard",
       [](const std::string& url, const Home&) {
         return with_api(url, {"event", "dashboard", "--start", "a", "--end", "b", "--fields", "ID,StartTime"});
       },
       {Reply::json(answer("eventsDashboard", "[" + stamp + "]"))},
       escaped_stamp},
      {"time stamp of the dashboard read whole",
       [](const std::string& url, const Home&) {
         return with_api(url, {"event", "dashboard", "--start", "a", "--end", "b"});
       },
       // The errors member first: the answer is not read one event at a time.
       {Reply::json(R"({"errors":null,"data":{"eventsDashboard":[)" + stamp + "]}}")},
       escaped_stamp},
      {"GraphQL error message",
       [](const std::string& url, const Home&) {
         return with_api(url, {"get", "machine", "--id", "m"});
       },
       {Reply::json(R"({"errors":[{"message":)" + kForgedJson + "}]}")},
       "Error: request failed: x\\x0aError: forged line\n"},
      {"GraphQL error message with a status",
       [](const std::string& url, const Home&) {
         return with_api(url, {"get", "machine", "--id", "m"});
       },
       {Reply::json(R"({"errors":[{"message":)" + kForgedJson + "}]}", 400)},
       "x\\x0aError: forged line"},
      {"name of a missing input file",
       [](const std::string& url, const Home& home) {
         // No such file is created. The expected text starts at the last slash because what comes
         // before it depends on the home directory of the run.
         return with_api(url, {"create", "machine", "--file", (home / kForged).string()});
       },
       {},
       "/x\\x0aError: forged line: no such file or directory"},
      {"name of an oversized input file",
       [](const std::string& url, const Home& home) {
         // This file does exist: the test body creates it under the same name and makes it too
         // large, so the two names must stay in step.
         return with_api(url, {"create", "machine", "--file", (home / ("big" + kForged)).string()});
       },
       {},
       "/bigx\\x0aError: forged line: file is larger than the limit"},
      {"content of an input file",
       [](const std::string& url, const Home& home) {
         // The forged text is inside the file here, and its name is harmless. JSON forbids a bare
         // line feed in a string, so the parser's message has to name that character.
         return with_api(url, {"create", "machine", "--file", (home / "in.json").string()});
       },
       {},
       "Failed to parse JSON: invalid character '\\n' in string literal"},
      {"unknown flag",
       [](const std::string& url, const Home&) {
         return with_api(url, {"get", "machine", "--id", "m", "--" + kForged});
       },
       {},
       "Error: unknown flag: --x\\x0aError: forged line\n"},
      {"unknown shorthand flag",
       [](const std::string& url, const Home&) {
         // With a single dash the word is read as shorthand letters, which is another error path
         // than the long flag above; the message still quotes the whole word.
         return with_api(url, {"get", "machine", "--id", "m", "-" + kForged});
       },
       {},
       "in -x\\x0aError: forged line\n"},
      {"flag value of its own type",
       [](const std::string&, const Home&) {
         return std::vector<std::string>{"--log-level", kForged, "version"};
       },
       {},
       "invalid argument \"x\\nError: forged line\" for \"--log-level\" flag"},
      {"dashboard field name",
       [](const std::string& url, const Home&) {
         // The double quotes are part of the argument and wrap the whole field name. The message
         // shows the name without them, as Abx and so on.
         return with_api(url,
                         {"event", "dashboard", "--start", "a", "--end", "b", "--fields", "\"Ab" + kForged + "\""});
       },
       {},
       "Error: Invalid field: Abx\\x0aError: forged line\n"},
      {"path of a missing config file",
       [](const std::string&, const Home& home) {
         return std::vector<std::string>{"--config", (home / kForged).string(), "version"};
       },
       {},
       "/x\\x0aError: forged line: no such file or directory"},
      {"unknown command word",
       [](const std::string&, const Home&) { return std::vector<std::string>{kForged}; },
       {},
       "Error: unknown command \"x\\nError: forged line\" for \"vl-mendora-cli\"\n"},
      {"home directory in the usage of a group's error",
       [](const std::string&, const Home&) { return std::vector<std::string>{"get"}; },
       {},
       "/homex\\x0aError: forged line/.vl-mendora-cli",
       true},
      {"mistyped command word with suggestions",
       [](const std::string&, const Home&) { return std::vector<std::string>{"gett\nError: forged line"}; },
       {},
       "Error: unknown command \"gett\\nError: forged line\" for \"vl-mendora-cli\"\n"},
  };
}

class ForgedLineTest : public CliTest {};

TEST_F(ForgedLineTest, OutsideTextsCannotStartALineOfTheirOwn) {
  home_.write_file("in.json", R"({"name":")" + kForged + R"("})");
  // The file must exist before resize_file can stretch it.
  const auto big = home_.write_file("big" + kForged, "{}");
  // 64 MiB plus one byte, 67108865 in all, reached by changing the size without writing that much
  // content.
  std::filesystem::resize_file(big, (std::uintmax_t{64} << 20) + 1);
  const std::filesystem::path forged_home = home_ / ("home" + kForged);
  std::filesystem::create_directory(forged_home);
  for (const ForgedCase& c : cases()) {
    // A new server for each case starts the request count at zero and keeps an unused reply from
    // reaching the next case.
    testing::FakeGraphQLServer server;
    server.push(c.replies);
    testing::Env env;
    // Only the program's environment gets the forged home; the paths built by args still use the
    // plain one.
    if (c.forged_home) env["HOME"] = forged_home.string();
    auto r = run(c.args(server.url(), home_.path()), env);
    EXPECT_TRUE(r.exited_with(1)) << c.label << "\n" << r.describe();
    EXPECT_EQ(error_lines(r.err), 1u) << c.label << "\n" << r.err;
    // Searching backwards from position 0 can match only there, so this asks whether the output
    // starts with the error line.
    EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << c.label << "\n" << r.err;
    EXPECT_EQ(r.err.find("\nError: forged line"), std::string::npos) << c.label << "\n" << r.err;
    // Without this check, a program that dropped the outside text altogether would pass the ones
    // above.
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << c.label << ": " << c.shown << "\n" << r.err;
    EXPECT_EQ(server.request_count(), c.replies.size()) << c.label;
  }
}

// The same outside texts reach the log entry of the error (at level info)
// on one line too.
TEST_F(ForgedLineTest, LogEntryOfTheErrorHoldsTheTextEscaped) {
  testing::FakeGraphQLServer server;
  server.push(Reply::json(answer("event", R"({"id":"e","start_time":)" + kForgedJson + "}")));
  auto r = run(with_api(server.url(), {"--log-level", "info", "get", "event", "--id", "e"}));
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(error_lines(r.err), 1u) << r.err;
  // The entry is JSON, so the quotes and the backslash of the message are escaped once more: \x0a
  // on the error line is \\x0a here.
  EXPECT_NE(r.err.find(R"("msg": "request failed: decoding response: parsing time \"x\\x0aError: forged line\")"),
            std::string::npos)
      << r.err;
}

// The program's own messages of several lines keep their lines, with the
// outside text among them escaped.
TEST_F(ForgedLineTest, OwnMessagesOfSeveralLinesKeepTheirLines) {
  auto r = run({"gett"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  // Compared whole, so the blank lines and the tab before the suggestion count too.
  EXPECT_EQ(r.err,
            "Error: unknown command \"gett\" for \"vl-mendora-cli\"\n\nDid you mean this?\n\tget\n\n"
            "Run 'vl-mendora-cli --help' for usage.\n");

  auto group = run({"get"});
  EXPECT_TRUE(group.exited_with(1)) << group.describe();
  EXPECT_EQ(group.err.rfind("Error: A valid subcommand must be provided.\n\nUsage:\n  vl-mendora-cli get [flags]\n", 0),
            0u)
      << group.err;
  // The usage text is checked by its start and this one row, which leaves the other subcommands
  // free to change.
  EXPECT_NE(group.err.find("\n  machine            Get single machine\n"), std::string::npos) << group.err;

  // Nothing listens on this port, so the connection fails and no fake service is needed.
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::unused_local_port()) + "/";
  auto down = run(with_api(url, {"get", "machine", "--id", "m"}));
  EXPECT_TRUE(down.exited_with(1)) << down.describe();
  // The comparison stops after the quoted URL, since the reason that follows comes from the failed
  // connection.
  EXPECT_EQ(down.err.rfind("Error: could not connect to the Mendora - check Internet connection.\n\nAPI response "
                           "message:\nPost \"" +
                               url + "\": ",
                           0),
            0u)
      << down.err;
  EXPECT_EQ(error_lines(down.err), 1u) << down.err;
}

}  // namespace
}  // namespace vl::e2e
