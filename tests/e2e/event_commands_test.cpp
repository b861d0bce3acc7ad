// The event commands against the scripted service: documents, variables and
// printed results, and the failures that send nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

// Runs the command line program against a fake GraphQL service and checks its exit status, both
// output streams and the request it sent. A reply is queued on the server before the run, the
// server's address goes in through `--api-host`, and the recorded request is read back afterwards.
// Runs that get an answer use a fresh server, so request 0 belongs to that run; the runs that must
// fail early share the fixture's server and leave its count at zero. Later tests build answers
// with thousands of events to compare the two ways an answer is read.
class EventCommandsTest : public CliTest {
 protected:
  // Runs `words` against a fresh fake service answering `data` under
  // `operation`, with an API key and, when given, a customer id.
  testing::RunResult run_once(testing::FakeGraphQLServer& server, const std::vector<std::string>& words,
                              const std::string& operation, const std::string& data,
                              const std::string& customer = "cust-1") {
    // `data` is pasted in as raw JSON, so a string must bring its own quotes: "event" with "null"
    // gives {"data":{"event":null}}. The reply has to be queued before run(), whose request it
    // answers.
    server.push(Reply::json(R"({"data":{")" + operation + "\":" + data + "}}"));
    std::vector<std::string> args{"--api-host", server.url(), "--api-key", "k"};
    // An empty `customer` leaves the flag out altogether, which is not the same as passing an
    // empty id.
    if (!customer.empty()) args.insert(args.end(), {"--customer-id", customer});
    args.insert(args.end(), words.begin(), words.end());
    return run(args);
  }
};

// What a null event prints: id, hash and both window times appear even when unset, the times as
// the first instant of year 1, and the other members are left out.
const std::string kZeroEvent =
    "{\n    \"id\": \"\",\n    \"hash\": \"\",\n    \"window_start_time\": \"0001-01-01T00:00:00Z\",\n"
    "    \"window_end_time\": \"0001-01-01T00:00:00Z\"\n}\n";

// Every row goes the whole way from command words to printed text. The document is compared as a
// prefix, so a row may give as little as "query(" when another row already covers its wording.
TEST_F(EventCommandsTest, EachCommandRunsItsOperationWithItsVariables) {
  struct Case {
    std::vector<std::string> words;
    std::string customer;   // configured customer id, or none
    std::string operation;  // the member of "data" answered
    std::string doc_head;   // the start of the document
    std::string variables;
    std::string answer;
    std::string printed;
  };
  // Compared as a whole string with the variables received, so the order of the members counts.
  const std::string event_vars = R"({"customer_id":"cust-1","event_id":"E"})";
  // Joined with an operation these give, for example, "query($customer_id: String!, $event_id:
  // String!) { event(customer_id: $customer_id, event_id: $event_id)  {id ". The two spaces at the
  // end of id_args belong to the document; deleteEvent selects no members, so its closing brace
  // follows them directly.
  const std::string id_decl = "($customer_id: String!, $event_id: String!) { ";
  const std::string id_args = "(customer_id: $customer_id, event_id: $event_id)  ";
  const std::string dash = "query($input: EventsDashboardInput!) { eventsDashboard(input: $input)  {id customer_id ";
  // A null answer prints by the kind of result: an event with zero values, "[]" for a list,
  // "false" for a delete, and the bare header line for the dashboard. "not a time" reaches the
  // service as typed, so dates are not checked before sending. A missing `--status` is sent as
  // null and an empty one as "", and the two must stay distinct. An order sent as the string "3"
  // is printed as the number 3, and a null pipeline_id is left out.
  const Case cases[] = {
      {{"get", "event", "--id", "E"},
       "cust-1",
       "event",
       "query" + id_decl + "event" + id_args + "{id customer_id hash ",
       event_vars,
       R"({"id":"E","machines":[{"id":"m","order":"3"}]})",
       "{\n    \"id\": \"E\",\n    \"hash\": \"\",\n    \"window_start_time\": \"0001-01-01T00:00:00Z\",\n"
       "    \"window_end_time\": \"0001-01-01T00:00:00Z\",\n    \"machines\": [\n        {\n"
       "            \"id\": \"m\",\n            \"order\": 3\n        }\n    ]\n}\n"},
      {{"get", "event", "--id", "E"},
       "cust-1",
       "event",
       "query" + id_decl + "event" + id_args,
       event_vars,
       "null",
       kZeroEvent},
      {{"list", "events", "--start", "2019-07-23T16:03:33Z", "--end", "not a time"},
       "cust-1",
       "events",
       "query($customer_id: String!, $end_date: String!, $start_date: String!) { events(customer_id: $customer_id, "
       "end_date: $end_date, start_date: $start_date)  {id customer_id hash ",
       R"({"customer_id":"cust-1","end_date":"not a time","start_date":"2019-07-23T16:03:33Z"})",
       "null",
       "[]\n"},
      {{"list", "events", "--start", "s", "--end", "e"},
       "cust-1",
       "events",
       "query(",
       R"({"customer_id":"cust-1","end_date":"e","start_date":"s"})",
       R"([{"id":"a"}])",
       "[\n    {\n        \"id\": \"a\",\n        \"hash\": \"\",\n"
       "        \"window_start_time\": \"0001-01-01T00:00:00Z\",\n"
       "        \"window_end_time\": \"0001-01-01T00:00:00Z\"\n    }\n]\n"},
      {{"delete", "event", "--id", "E"},
       "cust-1",
       "deleteEvent",
       "mutation" + id_decl + "deleteEvent" + id_args + "}",
       event_vars,
       "true",
       "true\n"},
      {{"delete", "event", "--id", "E"},
       "cust-1",
       "deleteEvent",
       "mutation" + id_decl + "deleteEvent" + id_args + "}",
       event_vars,
       "null",
       "false\n"},
      {{"event", "create_scan_event", "--id", "E"},
       "cust-1",
       "eventScan",
       "mutation" + id_decl + "eventScan" + id_args + "{id ",
       event_vars,
       "null",
       kZeroEvent},
      {{"event", "approve", "--id", "E"},
       "cust-1",
       "approveEvent",
       "mutation" + id_decl + "approveEvent" + id_args + "{id ",
       event_vars,
       R"({"id":"E","patching_status":"APPROVED"})",
       "{\n    \"id\": \"E\",\n    \"hash\": \"\",\n    \"window_start_time\": \"0001-01-01T00:00:00Z\",\n"
       "    \"window_end_time\": \"0001-01-01T00:00:00Z\",\n    \"patching_status\": \"APPROVED\"\n}\n"},
      // The dashboard commands need no customer id and send none.
      {{"event", "all", "--start", "S", "--end", "E"},
       "",
       "eventsDashboard",
       dash,
       R"({"input":{"start_date":"S","end_date":"E","status":null}})",
       "null",
       "[]\n"},
      {{"event", "all", "--start", "S", "--end", "E", "--status", ""},
       "cust-1",
       "eventsDashboard",
       dash,
       R"({"input":{"start_date":"S","end_date":"E","status":""}})",
       "[]",
       "[]\n"},
      {{"event", "all", "-s", "FAILED", "--start", "S", "--end", "E"},
       "",
       "eventsDashboard",
       dash,
       R"({"input":{"start_date":"S","end_date":"E","status":"FAILED"}})",
       R"([{"id":"x","pipeline_id":null}])",
       "[\n    {\n        \"id\": \"x\",\n        \"hash\": \"\",\n"
       "        \"window_start_time\": \"0001-01-01T00:00:00Z\",\n"
       "        \"window_end_time\": \"0001-01-01T00:00:00Z\"\n    }\n]\n"},
      {{"event", "dashboard", "--start", "S", "--end", "E", "--status=DONE"},
       "",
       "eventsDashboard",
       dash,
       R"({"input":{"start_date":"S","end_date":"E","status":"DONE"}})",
       "null",
       "WindowStartTime    WindowEndTime    PatchingStatus\n"},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    auto r = run_once(server, c.words, c.operation, c.answer, c.customer);
    const std::string label = c.words[0] + " " + c.words[1];
    // A failed ASSERT ends the whole test, so the rows after it are not tried.
    ASSERT_TRUE(r.exited_with(0)) << label << "\n" << r.describe();
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(r.out, c.printed) << label;
    // Has to hold before graphql(0) is read. It also shows that a command makes a single request,
    // with no lookup beforehand.
    ASSERT_EQ(server.request_count(), 1u) << label;
    auto body = server.graphql(0);
    // A query shorter than doc_head yields a shorter substring and so fails the comparison too.
    EXPECT_EQ(body.query.substr(0, c.doc_head.size()), c.doc_head) << label;
    EXPECT_EQ(body.variables, c.variables) << label;
    // Searches the full document, since the prefix comparison stops long before the end of the
    // selected members.
    EXPECT_EQ(body.query.find("owner"), std::string::npos) << label;
  }
}

TEST_F(EventCommandsTest, InputCommandsSendOnlyTheFileAndNeedNoCustomerId) {
  struct Case {
    std::string word;
    std::string operation;
    std::string type;
  };
  // The command word, the mutation and the input type are named independently: change_status calls
  // changePatchingStatus with a PatchingStatusChangeInput.
  const Case cases[] = {
      {"partial_patch", "partialPatch", "PartialPatchInput!"},
      {"change_status", "changePatchingStatus", "PatchingStatusChangeInput!"},
  };
  // Holds no customer_id on purpose; the variables expected below show what is sent in its place.
  auto file = home_.write_file("in.json", R"({"event_id":"E","machines":["m1"]})");
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    // The empty last argument replaces the default "cust-1", so the run has no customer id and
    // must still succeed.
    auto r = run_once(server, {"event", c.word, "--file", file.string()}, c.operation, R"({"id":"E"})", "");
    ASSERT_TRUE(r.exited_with(0)) << c.word << "\n" << r.describe();
    ASSERT_EQ(server.request_count(), 1u);
    auto body = server.graphql(0);
    // rfind with position 0 can match at the very start or not at all, which makes it a test for a
    // prefix.
    EXPECT_EQ(body.query.rfind("mutation($input: " + c.type + ") { " + c.operation + "(input: $input)  {id ", 0), 0u)
        << body.query;
    // The customer id is added in front as an empty string, while the members from the file pass
    // through unchanged.
    EXPECT_EQ(body.variables, R"({"input":{"customer_id":"","event_id":"E","machines":["m1"]}})");
    EXPECT_NE(r.out.find("\"id\": \"E\""), std::string::npos) << r.out;
  }
}

TEST_F(EventCommandsTest, FailuresSendNothingAndPrintNothing) {
  // Lies in the test's home directory but is not created, so opening it fails with a path known
  // here.
  auto missing = (home_.path() / "missing.json").string();
  struct Case {
    std::vector<std::string> words;
    std::string err;
  };
  const std::string no_customer = "Error: Customer ID is not set. Run 'vl-mendora-cli configure'\n";
  // Missing flags are reported before a missing customer id: "event approve" without `--id` names
  // the flag, though no id is set either. Several missing flags are listed in alphabetical order.
  // Field names are split at commas and not trimmed, so "Name, ID" fails on " ID" and the message
  // has two spaces after the colon. Checking stops at the first bad name: "ID,X,,Name" reports X,
  // not the empty name after it.
  const Case cases[] = {
      {{"get", "event", "--id", "E"}, no_customer},
      {{"list", "events", "--start", "s", "--end", "e"}, no_customer},
      {{"delete", "event", "--id", "E"}, no_customer},
      {{"event", "create_scan_event", "--id", "E"}, no_customer},
      {{"event", "approve", "--id", "E"}, no_customer},
      {{"list", "events", "--start", "s"}, "Error: required flag(s) \"end\" not set\n"},
      {{"event", "all"}, "Error: required flag(s) \"end\", \"start\" not set\n"},
      {{"event", "dashboard", "--end", "e"}, "Error: required flag(s) \"start\" not set\n"},
      {{"event", "approve"}, "Error: required flag(s) \"id\" not set\n"},
      {{"event", "partial_patch", "--file", missing},
       "Error: Failed to read file: open " + missing + ": no such file or directory\n"},
      {{"event", "dashboard", "--start", "s", "--end", "e", "--fields", "plan_id"}, "Error: Invalid field: plan_id\n"},
      {{"event", "dashboard", "--start", "s", "--end", "e", "--fields", "Name, ID"}, "Error: Invalid field:  ID\n"},
      {{"event", "dashboard", "--start", "s", "--end", "e", "--fields", "N\xc3\xa4me,ID"},
       "Error: Invalid field: N\xc3\xa4me\n"},
      {{"event", "dashboard", "--start", "s", "--end", "e", "--fields", "ID,X,,Name"}, "Error: Invalid field: X\n"},
  };
  for (const auto& c : cases) {
    // No customer id is given to any row, and the host and key are, so neither of those can be the
    // cause of a failure.
    std::vector<std::string> args{"--api-host", server_.url(), "--api-key", "k"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    auto r = run(args);
    // EXPECT lets the remaining rows run after a mismatch.
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
  // One check after the loop covers all rows, because they share this server.
  EXPECT_EQ(server_.request_count(), 0u);

  // A group without a subcommand counts as an error: its usage text goes to the error stream with
  // status 1, whereas the text for `--help` goes to standard output.
  auto group = run({"event"});
  EXPECT_TRUE(group.exited_with(1)) << group.describe();
  EXPECT_EQ(group.err.rfind("Error: A valid subcommand must be provided.\n\nUsage:\n  vl-mendora-cli event [flags]\n"
                            "  vl-mendora-cli event [command]\n\nAvailable Commands:\n",
                            0),
            0u)
      << group.err;
  // The members' column is as wide as the longest name, whichever the group holds.
  for (const std::string member :
       {"all", "approve", "change_status", "create_scan_event", "dashboard", "partial_patch"}) {
    // The newline, two spaces and trailing space tie the match to a whole name at the start of a
    // line, so "all" cannot match inside other text.
    const size_t at = group.err.find("\n  " + member + " ");
    ASSERT_NE(at, std::string::npos) << member << "\n" << group.err;
    // `at` is the newline before the line, so the text starts at at + 1 and ends before the next
    // newline.
    const std::string line = group.err.substr(at + 1, group.err.find('\n', at + 1) - at - 1);
    // Both sides are the column where a description starts. On the left the search begins just
    // past the indent and the name, at column 5 for "all"; on the right it is the distance from
    // the start of the line holding "Create scan event", the description beside the longest name.
    EXPECT_EQ(line.find_first_not_of(' ', 2 + member.size()),
              group.err.find("Create scan event") - group.err.rfind('\n', group.err.find("Create scan event")) - 1)
        << line;
  }
  EXPECT_NE(group.err.find(" Print events from all customers aligned in columns\n"), std::string::npos);
}

TEST_F(EventCommandsTest, ServiceErrorsArePrintedAsOneLine) {
  std::string many = R"({"errors":[)";
  // Each entry but the first brings its own comma, giving {"message":"boom 0"},{"message":"boom
  // 1"} and so on. The great number makes sure that a long list of errors still ends in one short
  // line.
  for (int i = 0; i < 100000; ++i)
    many += std::string(i ? "," : "") + R"({"message":"boom )" + std::to_string(i) + "\"}";
  many += "]}";
  const std::vector<std::string> commands[] = {
      {"event", "all", "--start", "s", "--end", "e"},
      {"event", "dashboard", "--start", "s", "--end", "e"},
      {"get", "event", "--id", "E"},
  };
  for (const auto& words : commands) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(many));
    // The customer id is there for "get event", which stops before sending without one.
    std::vector<std::string> args{"--api-host", server.url(), "--api-key", "k", "--customer-id", "c"};
    args.insert(args.end(), words.begin(), words.end());
    auto r = run(args);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    // The first message stands for the whole list; the other 99,999 are not shown.
    EXPECT_EQ(r.err, "Error: request failed: boom 0\n");
  }
}

// Events of a large answer, in the plain form a service sends: members in
// the order asked for, integers as numbers and as strings of digits, text
// that the output escapes.
std::string plain_events(int count) {
  std::string events = "[";
  for (int i = 0; i < count; ++i) {
    // The index goes into the id, both orders and parallel, so a wrong or missing event shows up
    // in the output. Event 1 has "order":"1", then a null machine, then "order":1, and
    // "parallel":"1"; event 2 has "parallel":2 as a bare number.
    const std::string n = std::to_string(i);
    if (i > 0) events += ',';
    events += R"({"id":"e-)" + n +
              R"(","customer_id":"c","hash":"h","window_start_time":"2024-05-01T10:00:00Z",)"
              R"("window_end_time":"2024-05-01T12:00:00.5+02:00","machines":[{"id":"m","order":")" +
              n + R"("},null,{"id":"m2","order":)" + n +
              R"(}],"patching_status":"<done> & \"ok\" \u00e9","parallel":)" + (i % 2 == 0 ? n : '"' + n + '"') +
              R"(,"errors":["a\tb"]})";
  }
  // A count of zero gives "[]", still a valid list.
  return events + "]";
}

// A printed result comes out the same whatever the form of the answer,
// however large, and when held-back output cannot go to a temporary file.
TEST_F(EventCommandsTest, PlainAndOtherAnswersPrintTheSame) {
  const std::string events = plain_events(6000);  // prints well past the part held in memory
  // Each call has its own server and differs from the others just in the answer and the
  // environment, so a difference in output comes from one of these.
  auto all_with = [&](const std::string& answer, const testing::Env& env = {}) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(answer));
    return run({"--api-host", server.url(), "--api-key", "k", "event", "all", "--start", "s", "--end", "e"}, env);
  };
  const std::string plain_answer = R"({"data":{"eventsDashboard":)" + events + "}}";
  // Anything beside "data" makes an answer other than plain.
  auto usual = all_with(R"({"data":{"eventsDashboard":)" + events + R"(},"extensions":{}})");
  // This run is the yardstick for the two below, so it must succeed first.
  ASSERT_TRUE(usual.exited_with(0)) << usual.describe();
  auto plain = all_with(plain_answer);
  ASSERT_TRUE(plain.exited_with(0)) << plain.describe();
  // Compared with == inside EXPECT_TRUE so that a mismatch reports two sizes and not two huge
  // texts.
  EXPECT_TRUE(plain.out == usual.out) << "outputs differ; sizes " << plain.out.size() << " and " << usual.out.size();
  // TMPDIR names a directory that does not exist, so no temporary file can be made there; the
  // output must still be complete.
  auto no_temp = all_with(plain_answer, {{"TMPDIR", (home_.path() / "missing").string()}});
  ASSERT_TRUE(no_temp.exited_with(0)) << no_temp.describe();
  EXPECT_TRUE(no_temp.out == usual.out);

  // 5998 is even and was sent as a number, 5999 is odd and was sent as a string; both must print
  // as numbers.
  EXPECT_NE(plain.out.find("\"parallel\": 5998,\n"), std::string::npos);
  EXPECT_NE(plain.out.find("\"parallel\": 5999,\n"), std::string::npos);
  EXPECT_NE(plain.out.find("\"order\": 5999\n"), std::string::npos);
  EXPECT_NE(plain.out.find(R"("patching_status": "\u003cdone\u003e \u0026 \"ok\" é")"), std::string::npos);
  // The end of the list shows that the output was not cut short.
  EXPECT_TRUE(plain.out.ends_with("}\n]\n"));
}

// An answer that copying would take up to some event, and that reading
// refuses there, fails as reading it would, printing nothing.
TEST_F(EventCommandsTest, AnAnswerRefusedLateFailsAsReadingItWould) {
  std::string events = plain_events(3000);
  // An odd index is needed: plain_events writes parallel as a string for those, so "2901" occurs
  // in this form and "2900" would not.
  const std::string good = R"("parallel":"2901")";
  const size_t at = events.find(good);
  ASSERT_NE(at, std::string::npos);
  events.replace(at, good.size(), R"("parallel":"29\u00301")");
  testing::FakeGraphQLServer server;
  server.push(Reply::json(R"({"data":{"eventsDashboard":)" + events + "}}"));
  auto r = run({"--api-host", server.url(), "--api-key", "k", "event", "all", "--start", "s", "--end", "e"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  // 2901 good events come before the bad one, so empty output shows that nothing is released until
  // the answer has been accepted to its end.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: request failed: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("Failed to parse SmartInt"), std::string::npos) << r.err;
}

TEST_F(EventCommandsTest, ListEventsHelpShowsItsLongText) {
  // Neither host, key nor customer id is given: help must work without any configuration.
  auto r = run({"list", "events", "--help"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  // Compared as a prefix that stops at the global flags, so their list can change without breaking
  // this test.
  EXPECT_EQ(r.out.rfind("Lists all events which have window_start_time within the time range specified by flags "
                        "--start and --end.\nTime range boundaries must be specified in RFC3339 format, e.g. "
                        "2019-07-23T16:03:33Z\n\nUsage:\n  vl-mendora-cli list events [flags]\n\nFlags:\n"
                        "      --end string     End date\n  -h, --help           help for events\n"
                        "      --start string   Start date\n\nGlobal Flags:\n",
                        0),
            0u)
      << r.out;

  auto dash = run({"event", "dashboard", "--help"});
  ASSERT_TRUE(dash.exited_with(0)) << dash.describe();
  // The default of `--fields` is part of the help text, so changing the default columns means
  // changing this text as well.
  EXPECT_NE(dash.out.find("Print events from all customers aligned in columns\n\nUsage:\n"
                          "  vl-mendora-cli event dashboard [flags]\n\nFlags:\n"
                          "      --end string       End date\n"
                          "      --fields strings   Fields to include in the output (comma-separated list) (default "
                          "[WindowStartTime,WindowEndTime,PatchingStatus])\n"
                          "  -h, --help             help for dashboard\n"
                          "      --start string     Start date\n"
                          "  -s, --status string    Filter by patching status\n\nGlobal Flags:\n"),
            std::string::npos)
      << dash.out;
}

}  // namespace
}  // namespace vl::e2e
