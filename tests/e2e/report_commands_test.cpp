// The event report commands against the scripted service: the list-form
// selection sent, the report printed keyed by machine id, and the report
// generation and PDF mailing mutations.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"
#include "support/json_helpers.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

// Drives the event commands end to end: a test queues a JSON answer on a scripted GraphQL server,
// runs the program, then checks exit code, printed text and the request the server recorded. The
// answer must be queued before the run, because the run has ended by the time its result is
// returned. Single-run tests use the fixture's server_, while table tests build a server for each
// case, so request 0 and the queued answer belong to that case alone. The two report queries share
// this selection text, and a change to the fields the program asks for must be made here too.
const char* const kReportSelection =
    "  {id customer_id window_start_time window_end_time start_time end_time plan_id patching_status dry_run "
    "patched_machines {machine_id status installed failed removed updated available error start_time end_time "
    "action_taken name} not_patched_machines {machine_id status name} hooks_results {pre_hooks post_hooks "
    "pre_host_hooks {machine_id statuses} post_host_hooks {machine_id statuses}}} }";

class ReportCommandsTest : public CliTest {
 protected:
  // Runs `event <words>` against an answer whose value under `operation` is
  // `report`.
  testing::RunResult run_report(const std::string& operation, const std::string& report,
                                std::vector<std::string> words = {"event", "get_report", "--id", "E"}) {
    // The report is spliced in as raw JSON text, so "null" gives {"data":{"eventReport":null}} and
    // a caller can pass malformed shapes on purpose. It must be queued before run_api starts the
    // program.
    server_.push(Reply::json(R"({"data":{")" + operation + "\":" + report + "}}"));
    return run_api(std::move(words));
  }
};

TEST_F(ReportCommandsTest, GetReportAsksForTheListFormAndPrintsMachinesKeyedInByteOrder) {
  // Out of order and duplicate ids, members the printed form never shows,
  // and members the list form does not carry.
  auto r = run_report("eventReport", R"({
      "id": "E", "customer_id": "cust-1", "customer_name": "n", "time_zone": "UTC",
      "enable_baseline": true, "window_start_time": "2021-06-01T10:00:00.500+02:00", "window_end_time": null,
      "plan_id": "P", "patching_status": null, "dry_run": true,
      "patched_machines": [
        {"machine_id": "m2", "status": "first", "installed": ["a&b"], "internal_status": "x"},
        {"machine_id": "m1", "status": "ok", "installed": [], "failed": null, "error": "e",
         "start_time": "2021-06-01T10:00:00Z", "action_taken": "patched", "name": "one"},
        {"machine_id": "m2", "status": "second"}],
      "not_patched_machines": [{"machine_id": "b", "status": "s", "action_taken": "a"},
                               {"machine_id": "B", "status": "t", "name": "N"}],
      "hooks_results": {"pre_hooks": [0, 1], "post_hooks": [],
                        "pre_host_hooks": [{"machine_id": "m2", "statuses": [3]}, {"machine_id": "m1", "statuses": []}],
                        "post_host_hooks": [{"machine_id": "m1", "statuses": [1]}, {"machine_id": "m1", "statuses": [2]}]}
    })");
  // A failed run stops the test here with its description, since the long comparison below would
  // only repeat the failure.
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.err, "");
  // The lists of the answer become objects keyed by machine_id. The second "m2" replaces the first
  // as a whole, so "installed" is null and not ["a&b"]. "B" (0x42) comes before "b" (0x62).
  // "internal_status" and the "action_taken" of a machine not patched are not in the selection, so
  // they print null even though this answer carries them. The empty "post_hooks" is dropped, and
  // the time .500 is shortened to .5.
  EXPECT_EQ(r.out, R"({
    "id": "E",
    "customer_id": "cust-1",
    "window_start_time": "2021-06-01T10:00:00.5+02:00",
    "window_end_time": null,
    "start_time": null,
    "end_time": null,
    "plan_id": "P",
    "patching_status": null,
    "dry_run": true,
    "patched_machines": {
        "m1": {
            "status": "ok",
            "internal_status": null,
            "installed": [],
            "failed": null,
            "removed": null,
            "updated": null,
            "available": null,
            "error": "e",
            "start_time": "2021-06-01T10:00:00Z",
            "end_time": null,
            "action_taken": "patched",
            "name": "one"
        },
        "m2": {
            "status": "second",
            "internal_status": null,
            "installed": null,
            "failed": null,
            "removed": null,
            "updated": null,
            "available": null,
            "error": null,
            "start_time": null,
            "end_time": null,
            "action_taken": null,
            "name": null
        }
    },
    "not_patched_machines": {
        "B": {
            "status": "t",
            "internal_status": null,
            "name": "N",
            "action_taken": null
        },
        "b": {
            "status": "s",
            "internal_status": null,
            "name": null,
            "action_taken": null
        }
    },
    "hooks_results": {
        "pre_hooks": [
            0,
            1
        ],
        "pre_host_hooks": {
            "m1": [],
            "m2": [
                3
            ]
        },
        "post_host_hooks": {
            "m1": [
                2
            ]
        }
    }
}
)");
  // One query has to deliver the whole report; this also makes sure that request 0 below is the
  // one that produced the output.
  ASSERT_EQ(server_.request_count(), 1u);
  auto body = server_.graphql(0);
  // The text is compared in full, spacing included. The selection constant starts with two spaces
  // and ends with the brace that closes the operation, so the head written here must stop at the
  // closing parenthesis.
  EXPECT_EQ(body.query,
            std::string("query($customer_id: String!, $event_id: String!) { eventReport(customer_id: $customer_id, "
                        "event_id: $event_id)") +
                kReportSelection);
  // The event id comes from the default words of run_report and the customer id from run_api, as
  // neither is passed by this test.
  EXPECT_EQ(body.variables, R"({"customer_id":"cust-1","event_id":"E"})");
}

TEST_F(ReportCommandsTest, AbsentAndEmptyListsAndHookResultsKeepTheirDifference) {
  // The expected texts are compact JSON, with "null" and "{}" kept apart: the first stands for a
  // list the service did not give, the second for a list it gave with nothing in it.
  struct Case {
    std::string answer;  // members of the report besides "id"
    std::string patched;
    std::string not_patched;
    std::string hooks;  // "" when "hooks_results" must be left out
  };
  // For the two machine lists, absent and null both print null, while [] prints {}. For the hooks,
  // absent and null drop the member, while an object stays even if it ends up as {}. Inside it,
  // null and empty lists are dropped, but [0] stays because it has an entry. In the last case the
  // hosts y and x come out sorted, and x keeps its null statuses.
  const Case cases[] = {
      {"", "null", "null", ""},
      {R"("patched_machines":[],"not_patched_machines":null,"hooks_results":null)", "{}", "null", ""},
      {R"("patched_machines":null,"not_patched_machines":[])", "null", "{}", ""},
      {R"("hooks_results":{})", "null", "null", "{}"},
      {R"("hooks_results":{"pre_hooks":[],"post_hooks":null,"pre_host_hooks":[],"post_host_hooks":null})", "null",
       "null", "{}"},
      {R"("hooks_results":{"pre_hooks":[4]})", "null", "null", R"({"pre_hooks":[4]})"},
      {R"("hooks_results":{"post_hooks":[0],"pre_host_hooks":[{"machine_id":"y","statuses":[1,2]},)"
       R"({"machine_id":"x","statuses":null}]})",
       "null", "null", R"({"post_hooks":[0],"pre_host_hooks":{"x":null,"y":[1,2]}})"},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    // The comma is added only when there are more members: an empty answer gives {"id":"E"}, where
    // a trailing comma would make the JSON invalid.
    std::string report = R"({"id":"E")" + (c.answer.empty() ? "" : "," + c.answer) + "}";
    server.push(Reply::json(R"({"data":{"eventReport":)" + report + "}}"));
    auto r =
        run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "event", "get_report", "--id", "E"});
    ASSERT_TRUE(r.exited_with(0)) << c.answer << "\n" << r.describe();
    // No case expects "?", so output that cannot be read, or a missing member, fails the
    // comparison instead of passing for null.
    EXPECT_EQ(testing::json_member(r.out, "patched_machines").value_or("?"), c.patched) << c.answer;
    EXPECT_EQ(testing::json_member(r.out, "not_patched_machines").value_or("?"), c.not_patched) << c.answer;
    // A failed lookup turns into "", which is also the mark for a member left out. The key list
    // checked below is what shows that the output could be read and that the member is really
    // absent.
    auto hooks = testing::json_member(r.out, "hooks_results");
    EXPECT_EQ(hooks.value_or(""), c.hooks) << c.answer;
    // The printed members, in order, whatever the answer held.
    std::vector<std::string> keys{
        "id",      "window_start_time", "window_end_time", "start_time",       "end_time",
        "plan_id", "patching_status",   "dry_run",         "patched_machines", "not_patched_machines"};
    // The hooks are printed last, so appending the name keeps the expected order.
    if (!c.hooks.empty()) keys.push_back("hooks_results");
    // "customer_id" is not among the keys because these answers carry none: it is left out when
    // absent, unlike "plan_id" and the times, which stay as null.
    EXPECT_EQ(testing::json_keys(r.out).value_or(std::vector<std::string>{}), keys) << c.answer;
  }
}

TEST_F(ReportCommandsTest, NullAnswerPrintsTheEmptyReport) {
  // A null report without errors counts as success. It prints like a report with no members:
  // "dry_run" falls back to false, "id" stays as null, and "customer_id" and "hooks_results" are
  // left out.
  auto r = run_report("eventReport", "null");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out,
            "{\n    \"id\": null,\n    \"window_start_time\": null,\n    \"window_end_time\": null,\n"
            "    \"start_time\": null,\n    \"end_time\": null,\n    \"plan_id\": null,\n"
            "    \"patching_status\": null,\n    \"dry_run\": false,\n    \"patched_machines\": null,\n"
            "    \"not_patched_machines\": null\n}\n");
}

TEST_F(ReportCommandsTest, ThousandsOfEntriesWithDuplicateIdsKeepTheLastOfEach) {
  std::string list;
  constexpr int kIds = 1000;
  constexpr int kRounds = 5;
  // Five rounds over the same 1000 ids give 5000 entries. Ids run downwards within a round, so
  // neither the order of arrival nor the order of first sight matches the sorted order expected
  // below.
  for (int round = 0; round < kRounds; ++round) {
    for (int i = kIds - 1; i >= 0; --i) {
      // Testing the whole text, not the loop counters, puts commas between rounds as well and none
      // before the first entry.
      if (!list.empty()) list += ',';
      list += R"({"machine_id":"m)" + std::to_string(i) + R"(","status":"round)" + std::to_string(round) + "\"}";
    }
  }
  auto r = run_report("eventReport", R"({"patched_machines":[)" + list + "]}");
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  auto machines = testing::json_member(r.out, "patched_machines");
  // The result is checked before it is dereferenced, and the error text explains a failure.
  ASSERT_TRUE(machines.has_value()) << machines.error().message();
  auto keys = testing::json_keys(*machines);
  ASSERT_TRUE(keys.has_value());
  // 1000 keys out of 5000 entries: the duplicates have been merged.
  ASSERT_EQ(keys->size(), static_cast<size_t>(kIds));
  // Strings compare byte by byte, so "m10" stands before "m2": the second characters are '1' and
  // '2', and the length does not matter.
  EXPECT_TRUE(std::is_sorted(keys->begin(), keys->end()));
  EXPECT_EQ(keys->front(), "m0");
  EXPECT_EQ((*keys)[1], "m1");
  EXPECT_EQ((*keys)[2], "m10");  // bytes, not numbers
  // The status of the last but one round must not survive anywhere, and the check after it finds
  // round 4, the last, on a sample id. The blanks in that text are the indentation of a member two
  // levels down, so a change of layout breaks it.
  EXPECT_EQ(r.out.find("\"round3\""), std::string::npos);
  EXPECT_NE(r.out.find("\"m999\": {\n            \"status\": \"round4\""), std::string::npos);
}

TEST_F(ReportCommandsTest, OddEntriesAndIdsArePrintedOrRefusedWhole) {
  struct Case {
    std::string patched;            // the "patched_machines" list of the answer
    std::vector<std::string> keys;  // the printed ids, in order, as read back
    std::string printed_key;        // one key as it must stand in the output, if any
  };
  const Case cases[] = {
      // A null entry reads as an entry with every member empty.
      {R"([null,{"machine_id":"m"}])", {"", "m"}, "\"\": {\n            \"status\": \"\",\n"},
      // Escaped ids are read, then written with the program's escapes.
      {R"([{"machine_id":"a\"<b>\u00e9"},{"machine_id":"\u0041"}])",
       {"A", "a\"<b>\xc3\xa9"},
       "\"a\\\"\\u003cb\\u003e\xc3\xa9\": {"},
      // Lone surrogates read as U+FFFD, so these two ids are the same.
      {R"([{"machine_id":"\ud800","status":"1"},{"machine_id":"\udbff","status":"2"}])",
       {"\xef\xbf\xbd"},
       "\"status\": \"2\""},
      // A byte that is not UTF-8 is read as U+FFFD.
      {"[{\"machine_id\":\"\xff\",\"status\":\"3\"}]", {"\xef\xbf\xbd"}, "\"status\": \"3\""},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    // The list is joined in as plain text, so the stray byte 0xff of the last case is put into the
    // body without being escaped.
    server.push(Reply::json(R"({"data":{"eventReport":{"patched_machines":)" + c.patched + "}}}"));
    auto r =
        run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "event", "get_report", "--id", "E"});
    ASSERT_TRUE(r.exited_with(0)) << c.patched << "\n" << r.describe();
    auto machines = testing::json_member(r.out, "patched_machines");
    ASSERT_TRUE(machines.has_value()) << r.out;
    // The fallback {"?"} equals no expected list, so a failed key lookup cannot pass.
    EXPECT_EQ(testing::json_keys(*machines).value_or(std::vector<std::string>{"?"}), c.keys) << c.patched;
    EXPECT_NE(r.out.find(c.printed_key), std::string::npos) << r.out;
  }
}

TEST_F(ReportCommandsTest, UndecodableReportsFailWithOneLineAndPrintNothing) {
  // In turn: a number as id, an object in place of the list, a number in a list of texts, and a
  // text that is no time. One such value fails the whole report; the entry is not skipped.
  const std::string cases[] = {
      R"([{"machine_id":1}])",
      R"({"machine_id":"m"})",
      R"([{"machine_id":"m","installed":[1]}])",
      R"([{"machine_id":"m","start_time":"yesterday"}])",
  };
  for (const auto& patched : cases) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(R"({"data":{"eventReport":{"patched_machines":)" + patched + "}}}"));
    auto r =
        run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "event", "get_report", "--id", "E"});
    // These checks do not stop the test, so one failing case still lets the others run.
    EXPECT_TRUE(r.exited_with(1)) << patched << "\n" << r.describe();
    // Nothing may be printed before the whole answer is decoded, or a reader of standard output
    // would get half a report.
    EXPECT_EQ(r.out, "") << patched;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The detail after the prefix is left open.
    EXPECT_EQ(r.err.rfind("Error: request failed: decoding response: ", 0), 0u) << r.err;
    // The first line feed must be the last character, which means exactly one line. With empty
    // text both sides would be npos and equal, so this relies on the prefix check above.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
}

TEST_F(ReportCommandsTest, ScanReportRunsItsOwnQueryAndPrintsTheSameShape) {
  // The words replace the default get_report command, and the answer sits under the scan
  // operation's own name.
  auto r = run_report("eventScanReport", R"({"id":"S","not_patched_machines":[{"machine_id":"m","status":"s"}]})",
                      {"event", "get_scan_report", "--id", "S"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_TRUE(testing::json_equal(testing::json_member(r.out, "not_patched_machines").value_or(""),
                                  R"({"m":{"status":"s","internal_status":null,"name":null,"action_taken":null}})"));
  auto body = server_.graphql(0);
  // Only the operation name differs from the get_report query; the selection is the same constant.
  EXPECT_EQ(body.query, std::string("query($customer_id: String!, $event_id: String!) { eventScanReport(customer_id: "
                                    "$customer_id, event_id: $event_id)") +
                            kReportSelection);
  EXPECT_EQ(body.variables, R"({"customer_id":"cust-1","event_id":"S"})");
}

TEST_F(ReportCommandsTest, FailedFetchPrintsNothing) {
  // Null data with an error is a failure, unlike the null report above that comes without one. The
  // "graphql: " in front of the message does not appear in the printed line. The answer is queued
  // by hand because run_report can only build answers that hold data.
  server_.push(Reply::json(R"({"data":null,"errors":[{"message":"graphql: no such event"}]})"));
  auto r = run_api({"event", "get_report", "--id", "E"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: request failed: no such event\n");
}

TEST_F(ReportCommandsTest, GenerateReportPrintsTheBooleanAnswer) {
  // A null answer prints false, the same as a real false, and still exits with 0.
  const std::pair<std::string, std::string> cases[] = {{"true", "true\n"}, {"false", "false\n"}, {"null", "false\n"}};
  for (const auto& [answer, printed] : cases) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(R"({"data":{"generateEventReport":)" + answer + "}}"));
    auto r = run(
        {"--api-host", server.url(), "--api-key", "k", "--customer-id", "c", "event", "generate_report", "--id", "E"});
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, printed);
    auto body = server.graphql(0);
    // The result is a plain boolean, so no selection follows the arguments. The two spaces before
    // the closing brace are part of the expected text.
    EXPECT_EQ(body.query,
              "mutation($customer_id: String!, $event_id: String!) { generateEventReport(customer_id: $customer_id, "
              "event_id: $event_id)  }");
    EXPECT_EQ(body.variables, R"({"customer_id":"c","event_id":"E"})");
  }
}

TEST_F(ReportCommandsTest, PdfReportsSendOnlyTheInputAndNeedNoCustomerId) {
  struct Case {
    std::string command;
    std::string operation;
    std::string type;
  };
  const Case cases[] = {
      {"send_pdf_report", "sendPdfReport", "ReportInput!"},
      {"send_bundle_pdf_report", "sendBundlePdfReport", "BundleReportInput!"},
  };
  // The file holds no customer id, so whatever appears under that name in the request was added by
  // the program. One file serves both commands.
  auto file = home_.write_file("report.json", R"({"event_ids":["a","b"]})");
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(R"({"data":{")" + c.operation + R"(":true}})"));
    // No customer id is given here, and the command must still run.
    auto r = run({"--api-host", server.url(), "--api-key", "k", "event", c.command, "--file", file.string()});
    ASSERT_TRUE(r.exited_with(0)) << c.command << "\n" << r.describe();
    EXPECT_EQ(r.out, "true\n");
    auto body = server.graphql(0);
    EXPECT_EQ(body.query, "mutation($input: " + c.type + ") { " + c.operation + "(input: $input)  }");
    // The missing customer id is sent as an empty text instead of stopping the command, and it
    // stands before "event_ids" in the sent object.
    EXPECT_EQ(body.variables, R"({"input":{"customer_id":"","event_ids":["a","b"]}})");
  }
}

TEST_F(ReportCommandsTest, IdCommandsNeedACustomerIdAndTheirFlag) {
  for (const char* command : {"get_report", "get_scan_report", "generate_report"}) {
    // The required flag is given, so the missing customer id is the only thing left to complain
    // about.
    auto r = run({"--api-host", server_.url(), "--api-key", "k", "event", command, "--id", "E"});
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: Customer ID is not set. Run 'vl-mendora-cli configure'\n");
    // The reverse case: run_api supplies the customer id, and the flag is missing.
    auto missing = run_api({"event", command});
    EXPECT_EQ(missing.err, "Error: required flag(s) \"id\" not set\n");
  }
  // These commands take a file in place of an id, so the flag named in the error changes.
  for (const char* command : {"send_pdf_report", "send_bundle_pdf_report"}) {
    auto missing = run_api({"event", command});
    EXPECT_TRUE(missing.exited_with(1));
    EXPECT_EQ(missing.err, "Error: required flag(s) \"file\" not set\n");
  }
  // No answer was queued and none is needed: both kinds of mistake must be found before the
  // service is contacted. The count covers all runs of this test.
  EXPECT_EQ(server_.request_count(), 0u);
}

}  // namespace
}  // namespace vl::e2e
