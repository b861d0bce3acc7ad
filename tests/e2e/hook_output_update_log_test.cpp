// `get hook_output` and `get update_log` against the scripted service: hook
// name checks, event and host hooks, the four update log queries and the raw
// log text.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"
#include "support/json_helpers.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

// The tests append this straight after the closing parenthesis of the argument list and compare
// the whole query byte for byte, so the two leading spaces and the last brace, which closes the
// operation, are part of the expected text.
const char* const kHookSelection = "  {code message hook {type source method status_code name cmdline_params}} }";

class HookOutputTest : public CliTest {};

// A name goes out exactly as typed or is refused before any network traffic. Each row runs the
// program against a server of its own, so the request count belongs to that row alone: 0 for a
// refusal, 1 for an accepted name.
TEST_F(HookOutputTest, HookNamesAreCheckedByTheFlagParser) {
  struct Case {
    std::vector<std::string> names;  // each given as --name, in order
    // Emptiness is what marks a refusal in the loop below. The row for the empty name fits this
    // too: it is refused, and the text quoted in its error is also empty.
    std::string sent;                // the hook_name sent, or "" when refused
    // Quoting is not plain copying: the row with a trailing newline expects a backslash and an n,
    // while the two bytes of the non-ASCII digit are expected unchanged.
    std::string refused;             // the rejected text as the parser quotes it, without the quotes
  };
  // The name is 100,004 characters long and must arrive whole, so the digits can't be read into a
  // fixed-size integer or cut to a length on the way. In the same spirit post_0009 keeps its
  // leading zeros.
  const std::string long_valid = "pre_" + std::string(100000, '7');
  const Case cases[] = {
      {{"pre_0"}, "pre_0", ""},
      {{"post_1"}, "post_1", ""},
      {{"pre_10"}, "pre_10", ""},
      {{"post_0009"}, "post_0009", ""},
      {{long_valid}, long_valid, ""},
      {{"pre_host"}, "", "pre_host"},
      {{"pre_0x"}, "", "pre_0x"},
      {{"PRE_0"}, "", "PRE_0"},
      {{"pre_-1"}, "", "pre_-1"},
      {{"pre_0 "}, "", "pre_0 "},
      {{" pre_0"}, "", " pre_0"},
      {{"pre_0\n"}, "", "pre_0\\n"},
      {{"pre_\xd9\xa3"}, "", "pre_\xd9\xa3"},  // an Arabic-Indic digit
      {{"pre__0"}, "", "pre__0"},
      {{"pre_host_"}, "", "pre_host_"},
      {{"mid_0"}, "", "mid_0"},
      {{""}, "", ""},
      {{std::string(10000, 'p')}, "", std::string(10000, 'p')},
      // Every occurrence is checked, the last valid one counts.
      {{"pre_0", "bad"}, "", "bad"},
      {{"bad", "pre_0"}, "", "bad"},
      {{"pre_0", "post_2"}, "post_2", ""},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    // Queued for refused names as well, so a request sent by mistake would be answered and show up
    // in the request count.
    server.push(Reply::json(R"({"data":{"hookOutput":{"code":0,"message":"m","hook":{"type":"t","source":"s"}}}})"));
    std::vector<std::string> args{"--api-host", server.url(), "--api-key",   "k",       "--customer-id",
                                  "c",          "get",        "hook_output", "--event", "E"};
    for (const auto& name : c.names) args.insert(args.end(), {"--name", name});
    auto r = run(args);
    // Shortened because some names run to thousands of characters and would swamp a failure
    // message.
    const std::string label = c.names.back().substr(0, 20);
    if (c.sent.empty()) {
      EXPECT_TRUE(r.exited_with(1)) << label << "\n" << r.describe();
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "Error: invalid argument \"" + c.refused + "\" for \"--name\" flag: Invalid hook name\n")
          << label;
      EXPECT_EQ(server.request_count(), 0u);
      continue;
    }
    ASSERT_TRUE(r.exited_with(0)) << label << "\n" << r.describe();
    // This has to stop the test on failure, since the next line reads the first recorded request.
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(testing::json_string_member(server.graphql(0).variables, "hook_name").value_or("?"), c.sent) << label;
  }
}

// Event hooks send the same query and variables with or without --machine. The loop answers with a
// code of the wrong type, so the run fails after the request went out and the request can still be
// examined; the run after the loop gets a proper integer and checks the printed form.
TEST_F(HookOutputTest, EventHooksRunHookOutputAndIgnoreTheMachine) {
  for (bool with_machine : {false, true}) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(
        R"({"data":{"hookOutput":{"code":"7","message":"<done>","hook":{"type":"t","source":"s","status_code":null,"name":"n"}}}})"));
    std::vector<std::string> args{"--api-host", server.url(),  "--api-key", "k", "--customer-id", "c",
                                  "get",        "hook_output", "--event",   "E", "--name",        "post_1"};
    if (with_machine) args.insert(args.end(), {"--machine", "M"});
    auto r = run(args);
    // A numeric string is no integer for "code".
    ASSERT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(server.request_count(), 1u);
    auto body = server.graphql(0);
    EXPECT_EQ(body.query,
              std::string("query($customer_id: String!, $event_id: String!, $hook_name: String!) { hookOutput("
                          "customer_id: $customer_id, event_id: $event_id, hook_name: $hook_name)") +
                  kHookSelection);
    // Compared as text, so member order and the absence of spaces count. No machine_id may appear,
    // even in the pass that gives --machine.
    EXPECT_EQ(body.variables, R"({"customer_id":"c","event_id":"E","hook_name":"post_1"})");
  }
  server_.push(Reply::json(
      R"({"data":{"hookOutput":{"code":7,"message":"<done>","hook":{"type":"t","source":"s","status_code":null,"name":"n"}}}})"));
  auto r = run_api({"get", "hook_output", "--event", "E", "--name", "pre_0", "--machine", "M"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out,
            "{\n    \"code\": 7,\n    \"message\": \"\\u003cdone\\u003e\",\n    \"hook\": {\n"
            "        \"type\": \"t\",\n        \"source\": \"s\",\n        \"name\": \"n\"\n    }\n}\n");
}

TEST_F(HookOutputTest, HostHooksNeedTheMachineBeforeAnyRequest) {
  for (const char* name : {"pre_host_3", "post_host_2"}) {
    auto without = run_api({"get", "hook_output", "--event", "E", "--name", name});
    EXPECT_TRUE(without.exited_with(1)) << without.describe();
    EXPECT_EQ(without.out, "");
    EXPECT_EQ(without.err, "Error: Machine ID is required for host hooks\n");
    // An explicitly empty value counts as no machine at all and gives the same error as leaving
    // the flag out.
    auto empty = run_api({"get", "hook_output", "--event", "E", "--name", name, "--machine="});
    EXPECT_EQ(empty.err, "Error: Machine ID is required for host hooks\n");
  }
  // All four runs above share this server, so one count covers them. It must stay ahead of the
  // successful run below, which does send a request.
  EXPECT_EQ(server_.request_count(), 0u);

  // A null result is no error: it prints as a record of zero values, with code 0 and empty
  // strings, and without the optional hook members.
  server_.push(Reply::json(R"({"data":{"hostHookOutput":null}})"));
  auto r = run_api({"get", "hook_output", "--event", "E", "--name", "post_host_2", "--machine", "M"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out,
            "{\n    \"code\": 0,\n    \"message\": \"\",\n    \"hook\": {\n        \"type\": \"\",\n"
            "        \"source\": \"\"\n    }\n}\n");
  auto body = server_.graphql(0);
  EXPECT_EQ(body.query,
            std::string("query($customer_id: String!, $event_id: String!, $hook_name: String!, $machine_id: "
                        "String!) { hostHookOutput(customer_id: $customer_id, event_id: $event_id, hook_name: "
                        "$hook_name, machine_id: $machine_id)") +
                kHookSelection);
  EXPECT_EQ(body.variables, R"({"customer_id":"cust-1","event_id":"E","hook_name":"post_host_2","machine_id":"M"})");
}

TEST_F(HookOutputTest, HelpShowsTheHookNameTypeAndTheRequiredFlags) {
  auto help = run({"get", "hook_output", "--help"});
  ASSERT_TRUE(help.exited_with(0)) << help.describe();
  // Searched for rather than compared whole, because the list of global flags follows and is not
  // pinned here.
  EXPECT_NE(help.out.find("Get single hook output\n\nUsage:\n  vl-mendora-cli get hook_output [flags]\n\nFlags:\n"
                          "      --event string     Event ID\n"
                          "  -h, --help             help for hook_output\n"
                          "      --machine string   Machine ID (required for host hooks)\n"
                          "      --name hook_name   Hook name (e.g. pre_0, post_1, pre_host_3, post_host_2)\n\n"
                          "Global Flags:\n"),
            std::string::npos)
      << help.out;
  // Both missing flags are named in one message, not one per run.
  auto missing = run_api({"get", "hook_output"});
  EXPECT_EQ(missing.err, "Error: required flag(s) \"event\", \"name\" not set\n");
  // The required flags are all present here, so the run gets as far as the customer check.
  auto no_customer =
      run({"--api-host", server_.url(), "--api-key", "k", "get", "hook_output", "--event", "E", "--name", "pre_0"});
  EXPECT_EQ(no_customer.err, "Error: Customer ID is not set. Run 'vl-mendora-cli configure'\n");
  EXPECT_EQ(server_.request_count(), 0u);
}

class UpdateLogTest : public CliTest {};

// --output and --with-partials are independent switches, and their four combinations pick the
// operation; the three variables stay the same. Without --output the answer is printed as indented
// JSON, with it the log text is printed raw.
TEST_F(UpdateLogTest, FlagsChooseOneOfFourQueriesWithTheSameVariables) {
  struct Case {
    std::vector<std::string> flags;
    std::string operation;
    std::string selection;
    // The JSON value placed under the operation's name in the reply: updateLog with
    // {"machine_id":"M"} becomes {"data":{"updateLog":{"machine_id":"M"}}}.
    std::string answer;
    // Standard output in full, or empty when the run must fail. The two can't be confused, since
    // every successful row prints at least a newline.
    std::string printed;
  };
  const std::string log_selection =
      "  {machine_id timestamp date command_id status event_id partial_execution_id phase created_at updated_at "
      "start_time end_time} }";
  // Among the JSON rows, a missing status prints as null while missing phase and time members
  // vanish. Among the raw rows, one newline is added whatever the text ends with, a null or absent
  // output gives just that newline, member names match in any case, and the last of two output
  // members wins.
  const Case cases[] = {
      {{}, "updateLog", log_selection, R"({"machine_id":"M","timestamp":"12"})", ""},
      {{"--output=false"},
       "updateLog",
       log_selection,
       R"({"machine_id":"M","timestamp":12,"status":"done","phase":"","partial_execution_id":null,)"
       R"("created_at":"c","start_time":"2021-06-01T10:00:00Z"})",
       "{\n    \"machine_id\": \"M\",\n    \"timestamp\": 12,\n    \"date\": \"\",\n    \"command_id\": \"\",\n"
       "    \"status\": \"done\",\n    \"event_id\": \"\",\n    \"phase\": \"\",\n    \"created_at\": \"c\",\n"
       "    \"start_time\": \"2021-06-01T10:00:00Z\"\n}\n"},
      {{},
       "updateLog",
       log_selection,
       R"({"machine_id":"M"})",
       "{\n    \"machine_id\": \"M\",\n    \"timestamp\": 0,\n    \"date\": \"\",\n    \"command_id\": \"\",\n"
       "    \"status\": null,\n    \"event_id\": \"\"\n}\n"},
      {{"--with-partials"}, "updateLogsWithPartials", log_selection, "null", "[]\n"},
      {{"--with-partials"},
       "updateLogsWithPartials",
       log_selection,
       R"([{"event_id":"E"}])",
       "[\n    {\n        \"machine_id\": \"\",\n        \"timestamp\": 0,\n        \"date\": \"\",\n"
       "        \"command_id\": \"\",\n        \"status\": null,\n        \"event_id\": \"E\"\n    }\n]\n"},
      {{"--output"},
       "updateLogOutput",
       "  {output} }",
       R"({"output":"line 1\n\"two\" <&>\ttab"})",
       "line 1\n\"two\" <&>\ttab\n"},
      {{"--output", "--with-partials=true"},
       "updateLogOutputWithPartials",
       "  {output} }",
       R"({"output":"ends with newline\n"})",
       "ends with newline\n\n"},
      {{"--output"}, "updateLogOutput", "  {output} }", R"({"output":null})", "\n"},
      {{"--output"}, "updateLogOutput", "  {output} }", "{}", "\n"},
      {{"--output"}, "updateLogOutput", "  {output} }", "null", "\n"},
      {{"--output"}, "updateLogOutput", "  {output} }", R"({"OUTPUT":"any case"})", "any case\n"},
      {{"--output"},
       "updateLogOutput",
       "  {output} }",
       R"({"output":"a","extra":1,"output":"\ud83d\ude00 b"})",
       "\xf0\x9f\x98\x80 b\n"},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(R"({"data":{")" + c.operation + "\":" + c.answer + "}}"));
    std::vector<std::string> args{"--api-host", server.url(), "--api-key", "k", "--customer-id", "c",
                                  "get",        "update_log", "--machine", "M", "--event",       "E"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    auto r = run(args);
    const std::string label = c.operation + " " + c.answer;
    // Checked before the exit status because the failing row sends its request too; only decoding
    // the answer fails.
    ASSERT_EQ(server.request_count(), 1u) << label;
    auto body = server.graphql(0);
    EXPECT_EQ(body.query, "query($customer_id: String!, $event_id: String!, $machine_id: String!) { " + c.operation +
                              "(customer_id: $customer_id, event_id: $event_id, machine_id: $machine_id)" + c.selection)
        << label;
    EXPECT_EQ(body.variables, R"({"customer_id":"c","event_id":"E","machine_id":"M"})") << label;
    if (c.printed.empty()) {
      // A numeric string is no integer for "timestamp".
      EXPECT_TRUE(r.exited_with(1)) << label << "\n" << r.describe();
      EXPECT_EQ(r.out, "");
      continue;
    }
    ASSERT_TRUE(r.exited_with(0)) << label << "\n" << r.describe();
    EXPECT_EQ(r.out, c.printed) << label;
    EXPECT_EQ(r.err, "");
  }
}

// Raw output is held back until the whole answer has proved good, so a failure never leaves part
// of a log on standard output.
TEST_F(UpdateLogTest, RawOutputFailuresPrintNothing) {
  struct Case {
    std::string reply;
    // The start of the expected error, not all of it. When empty, only the common "Error: request
    // failed: " prefix is required.
    std::string error;
  };
  // In order: data that arrives together with errors, an output that is a number, an answer cut
  // off inside the string, and an unescaped control character, which JSON forbids in strings.
  const Case cases[] = {
      {R"({"data":{"updateLogOutput":{"output":"partial"}},"errors":[{"message":"log expired"}]})",
       "Error: request failed: log expired\n"},
      {R"({"data":{"updateLogOutput":{"output":7}}})", ""},
      {R"({"data":{"updateLogOutput":{"output":"cut)", "Error: request failed: decoding response: "},
      {"{\"data\":{\"updateLogOutput\":{\"output\":\"bad \x01\"}}}",
       "Error: request failed: decoding response: invalid character"},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(c.reply));
    auto r = run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "get", "update_log", "--machine",
                  "M", "--event", "E", "--output"});
    EXPECT_TRUE(r.exited_with(1)) << c.reply << "\n" << r.describe();
    EXPECT_EQ(r.out, "") << c.reply;
    EXPECT_EQ(r.err.rfind(c.error.empty() ? "Error: request failed: " : c.error, 0), 0u) << r.err;
    // The first newline is also the last character, so the error is a single line.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // A byte that is not UTF-8 is printed as U+FFFD, not refused.
  testing::FakeGraphQLServer lossy;
  lossy.push(Reply::json("{\"data\":{\"updateLogOutput\":{\"output\":\"bad \xff\"}}}"));
  auto replaced = run({"--api-host", lossy.url(), "--api-key", "k", "--customer-id", "c", "get", "update_log",
                       "--machine", "M", "--event", "E", "--output"});
  ASSERT_TRUE(replaced.exited_with(0)) << replaced.describe();
  EXPECT_EQ(replaced.out, "bad \xef\xbf\xbd\n");
  // The customer ID is missing here as well, yet the flags are what is reported: required flags
  // are checked first.
  auto missing = run({"--api-host", server_.url(), "--api-key", "k", "get", "update_log", "--output"});
  EXPECT_EQ(missing.err, "Error: required flag(s) \"event\", \"machine\" not set\n");
  auto no_customer = run({"--api-host", server_.url(), "--api-key", "k", "get", "update_log", "--machine", "M",
                          "--event", "E", "--output"});
  EXPECT_EQ(no_customer.err, "Error: Customer ID is not set. Run 'vl-mendora-cli configure'\n");
  EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(UpdateLogTest, LargeRawLogIsPrintedWholeWithoutExtraCopies) {
  // About 60 MB of log lines; in the answer each line's newline is escaped.
  const std::string line = "2021-06-01T10:00:00Z Installing package 0123456789 of the update run <ok> & done\n";
  constexpr size_t kLines = 730000;
  std::string text;
  text.reserve(line.size() * kLines);
  for (size_t i = 0; i < kLines; ++i) text += line;
  // The same lines escaped, made a line at a time: a loop over every byte
  // took most of the test's time in unoptimised and sanitizer builds.
  std::string escaped_line = line;
  // JSON allows no raw newline inside a string. The one character becomes two, so a line grows
  // from 81 to 82 bytes.
  escaped_line.replace(escaped_line.size() - 1, 1, "\\n");
  std::string escaped;
  escaped.reserve(escaped_line.size() * kLines);
  for (size_t i = 0; i < kLines; ++i) escaped += escaped_line;
  server_.push(Reply::json(R"({"data":{"updateLogOutput":{"output":")" + escaped + "\"}}}"));
  escaped = std::string();
  testing::RunOptions opts;
  opts.peak_rss = testing::PeakRss::Measure;
  opts.timeout = std::chrono::minutes(3);  // sanitizer builds are slow
  auto r = testing::run_cli({"--api-host", server_.url(), "--api-key", "k", "--customer-id", "c", "get", "update_log",
                             "--machine", "M", "--event", "E", "--output"},
                            env(), opts);
  // The description is cut short so that a failure does not dump a huge log.
  ASSERT_TRUE(r.exited_with(0)) << r.describe().substr(0, 2000);
  // The extra byte is the newline the program adds after the log, although the log already ends
  // with one.
  ASSERT_EQ(r.out.size(), text.size() + 1);
  // Compared inside EXPECT_TRUE so that a mismatch does not print both texts of some 60 MB.
  EXPECT_TRUE(r.out.compare(0, text.size(), text) == 0);
  EXPECT_EQ(r.out.back(), '\n');
#if !defined(__SANITIZE_ADDRESS__)
  // The answer as received and the log as read, and little else: reading
  // the answer into a document first would hold the log a third time.
  const long size_kb = static_cast<long>(text.size() / 1024);
  // The text is 81 * 730,000 = 59,130,000 bytes, or 57,744 KiB, so the limit is 2 * 57,744 +
  // 32,768 = 148,256 KiB. A third copy would need at least 173,232 KiB and fail. AddressSanitizer
  // builds skip this because its own bookkeeping raises the peak.
  EXPECT_LT(r.peak_rss_kb, 2 * size_kb + 32 * 1024) << "log of " << size_kb << " KiB";
#endif
}

}  // namespace
}  // namespace vl::e2e
