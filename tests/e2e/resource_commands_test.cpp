// The machine, plan, pipeline and notification group commands against the
// scripted service: exact documents, variables, headers and printed output.

#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/cli_fixture.hpp"
#include "support/json_helpers.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

// Runs the resource commands as separate processes against a scripted GraphQL server and checks
// both ends: what the program prints and what it sent. Tests queue an answer first, run a command,
// then read the recorded request. The helper run_api supplies a host, key and customer id, while
// run takes exactly the given arguments, which is how cases without a customer id are made. Table
// tests create a server per case so that counts and request 0 stay separate. Tests of refused
// input queue nothing and end by checking that no request arrived.
class ResourceCommandsTest : public CliTest {};

TEST_F(ResourceCommandsTest, GetMachineSendsTheGeneratedDocumentAndPrintsTheRecord) {
  server_.push(Reply::json(R"({"data":{"machine":{"id":"m1","name":"a&b <c>","allow_reboot":null}}})"));
  // The two words after the flag are surplus and must be ignored, not reported as an error.
  auto r = run_api({"get", "machine", "--id", "m1", "extra", "words"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\n    \"id\": \"m1\",\n    \"access\": {\n        \"ssm_machine_id\": \"\"\n    },\n"
            "    \"name\": \"a\\u0026b \\u003cc\\u003e\"\n}\n");
  ASSERT_EQ(server_.request_count(), 1u);
  auto body = server_.graphql(0);
  // The whole document is pinned, including field order and the double spaces, so adding a field
  // to the machine record means changing this text too.
  EXPECT_EQ(body.query,
            "query($customer_id: String!, $id: String!) { machine(customer_id: $customer_id, id: $id)  {id "
            "customer_id access {ssm_machine_id iam_role region proxy_iam_role} provider updated_at created_at name "
            "description s3_custom_script custom_document_arn update_severity published_days_old update_category "
            "allow_reboot reboot_policy include_kbs exclude_kbs last_patching {event_id status internal_status "
            "action_taken} ping_status ping_error ssm_metadata {activation_id agent_version association_status "
            "computer_name ip_address iam_role instance_id is_latest_version last_association_execution_date "
            "last_ping_date_time last_successful_association_execution_date name ping_status platform_name "
            "platform_type platform_version registration_date resource_type} plans pipelines azure_info {name "
            "subscription_id subscription_name resource_group_name instance_id} added_dynamically instance_id "
            "host_collector_invoked assignee last_package_scan {error s3_location time} metadata {key value}} }");
  EXPECT_EQ(body.variables, R"({"customer_id":"cust-1","id":"m1"})");
  auto req = server_.request(0);
  EXPECT_EQ(req.method, "POST");
  // Comparing with a list of one value also shows that the header is sent once and not repeated.
  EXPECT_EQ(req.header_values("Content-Type"), std::vector<std::string>{"application/json; charset=utf-8"});
  EXPECT_EQ(req.header_values("Accept"), std::vector<std::string>{"application/json; charset=utf-8"});
  EXPECT_EQ(req.header_values("X-Api-Key"), std::vector<std::string>{"test-key"});
  // The key travels in X-Api-Key alone.
  EXPECT_EQ(req.header("Authorization"), "");
  // The body ends with a line feed after the JSON.
  EXPECT_EQ(req.body.back(), '\n');
}

// The document head has a second use: the test cuts the operation name out of it to build the
// answer. It must therefore contain "{ ", then the name, then "(". For commands that return
// records it stops inside the selection, so the fields after that point are not compared.
struct CommandCase {
  std::vector<std::string> args;
  std::string doc_head;   // the document up to the selection
  std::string variables;  // compact JSON
  std::string answer;     // the "data" member's value under the operation
  std::string printed;
};

// Commands whose result is printed by the runner; `answer` null prints the
// initial value.
TEST_F(ResourceCommandsTest, EachCommandRunsItsOperationWithItsVariables) {
  // Most commands here take an id and so share these variables; the list commands send the
  // customer id alone.
  const std::string ids = R"({"customer_id":"cust-1","id":"X"})";
  // Null answers show the initial values: false for a delete, [] for a list and for a forced
  // pipeline run. In the plan case the quoted "30" is printed as the number 30, the zero fraction
  // of "created_at" is dropped, and the absent "updated_at" prints as year 1. Members that print
  // as null or "" here are absent from the answer as well.
  const CommandCase cases[] = {
      {{"delete", "machine", "--id", "X"},
       "mutation($customer_id: String!, $id: String!) { deleteMachine(customer_id: $customer_id, id: $id)  }",
       ids,
       "true",
       "true\n"},
      {{"delete", "plan", "--id", "X"},
       "mutation($customer_id: String!, $id: String!) { deletePlan(customer_id: $customer_id, id: $id)  }",
       ids,
       "null",
       "false\n"},
      {{"delete", "pipeline", "--id", "X"},
       "mutation($customer_id: String!, $id: String!) { deletePipeline(customer_id: $customer_id, id: $id)  }",
       ids,
       "false",
       "false\n"},
      {{"delete", "notification_group", "--id", "X"},
       "mutation($customer_id: String!, $id: String!) { deleteNotificationGroup(customer_id: $customer_id, id: $id)  }",
       ids,
       "true",
       "true\n"},
      {{"list", "plans"},
       "query($customer_id: String!) { plans(customer_id: $customer_id)  {id ",
       R"({"customer_id":"cust-1"})",
       "null",
       "[]\n"},
      {{"list", "pipelines"},
       "query($customer_id: String!) { pipelines(customer_id: $customer_id)  {id ",
       R"({"customer_id":"cust-1"})",
       "[]",
       "[]\n"},
      {{"list", "notification_groups"},
       "query($customer_id: String!) { notificationGroups(customer_id: $customer_id)  {id customer_id name ",
       R"({"customer_id":"cust-1"})",
       "null",
       "[]\n"},
      {{"get", "plan", "--id", "X"},
       "query($customer_id: String!, $id: String!) { plan(customer_id: $customer_id, id: $id)  {id ",
       ids,
       R"({"id":"X","window_length":"30","created_at":"2021-06-01T10:00:00.000Z"})",
       "{\n    \"id\": \"X\",\n    \"cron_window_start\": \"\",\n    \"created_at\": \"2021-06-01T10:00:00Z\",\n"
       "    \"updated_at\": \"0001-01-01T00:00:00Z\",\n    \"machines\": null,\n    \"window_length\": 30\n}\n"},
      {{"get", "pipeline", "--id", "X"},
       "query($customer_id: String!, $id: String!) { pipeline(customer_id: $customer_id, id: $id)  {id ",
       ids,
       R"({"id":"X"})",
       "{\n    \"id\": \"X\",\n    \"cron_window_start\": \"\"\n}\n"},
      {{"get", "notification_group", "--id", "X"},
       "query($customer_id: String!, $id: String!) { notificationGroup(customer_id: $customer_id, id: $id)  {id ",
       ids,
       R"({"id":"X","name":"n"})",
       "{\n    \"id\": \"X\",\n    \"name\": \"n\",\n    \"notifications\": null,\n    \"events\": null,\n"
       "    \"levels\": null\n}\n"},
      {{"plan", "force_update", "--id", "X"},
       "mutation($customer_id: String!, $id: String!) { forceRunPlan(customer_id: $customer_id, id: $id)  {id ",
       ids,
       R"({"id":"E"})",
       "{\n    \"id\": \"E\",\n    \"hash\": \"\",\n    \"window_start_time\": \"0001-01-01T00:00:00Z\",\n"
       "    \"window_end_time\": \"0001-01-01T00:00:00Z\"\n}\n"},
      {{"pipeline", "force_update", "--id", "X"},
       "mutation($customer_id: String!, $id: String!) { forceRunPipeline(customer_id: $customer_id, id: $id)  {id ",
       ids,
       "null",
       "[]\n"},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    // Cuts out the operation name. In "query($customer_id: String!) { plans(customer_id" the name
    // starts two characters after the brace, and the next parenthesis is seven after it, so the
    // length is 7 - 2 = 5, "plans". The search for the parenthesis must begin at the brace,
    // because an earlier one follows "query".
    server.push(Reply::json(R"({"data":{")" +
                            c.doc_head.substr(c.doc_head.find("{ ") + 2,
                                              c.doc_head.find('(', c.doc_head.find("{ ")) - c.doc_head.find("{ ") - 2) +
                            "\":" + c.answer + "}}"));
    // Connection flags come first and the command words are appended, so one list of flags serves
    // every case.
    std::vector<std::string> args{"--api-host", server.url(), "--api-key", "k", "--customer-id", "cust-1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run(args);
    ASSERT_TRUE(r.exited_with(0)) << c.args[0] << " " << c.args[1] << "\n" << r.describe();
    EXPECT_EQ(r.out, c.printed) << c.args[0] << " " << c.args[1];
    ASSERT_EQ(server.request_count(), 1u);
    auto body = server.graphql(0);
    // Only the head is compared. A query shorter than the head gives a shorter piece and fails as
    // well.
    EXPECT_EQ(body.query.substr(0, c.doc_head.size()), c.doc_head);
    EXPECT_EQ(body.variables, c.variables) << c.args[0] << " " << c.args[1];
  }
}

TEST_F(ResourceCommandsTest, InputCommandsSendTheFileWithTheCustomerIdAdded) {
  struct Case {
    std::vector<std::string> words;
    std::string operation;
    std::string type;
  };
  // Creating and updating use different input types, such as PlanInput and PlanUpdateInput, and
  // the type name is part of the sent document.
  const Case cases[] = {
      {{"create", "machine"}, "createMachine", "MachineInput!"},
      {{"create", "plan"}, "createPlan", "PlanInput!"},
      {{"create", "pipeline"}, "createPipeline", "PipelineInput!"},
      {{"create", "notification_group"}, "createNotificationGroup", "NotificationGroupInput!"},
      {{"update", "machine"}, "updateMachine", "MachineUpdateInput!"},
      {{"update", "plan"}, "updatePlan", "PlanUpdateInput!"},
      {{"update", "pipeline"}, "updatePipeline", "PipelineUpdateInput!"},
      {{"update", "notification_group"}, "updateNotificationGroup", "NotificationGroupUpdateInput!"},
      {{"pipeline", "move_plan"}, "movePlanToPipeline", "MovePlanToPipelineInput!"},
  };
  // Numbers keep their exact text; members come out in sorted order.
  auto file = home_.write_file("in.json", R"({"name":"n","big":9007199254740993,"f":1.50e+3})");
  // 9007199254740993 is 2^53 + 1, which a double cannot hold: it would come out ending in 992.
  // Likewise 1.50e+3 would turn into 1500. The numbers therefore have to be carried through as
  // text.
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(R"({"data":{")" + c.operation + R"(":{"id":"new"}}})"));
    std::vector<std::string> args{"--api-host", server.url(), "--api-key", "k"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    // The file path goes after the command words, and the same file is used for all operations.
    args.insert(args.end(), {"--file", file.string()});
    auto r = run(args);  // no customer id configured: these commands still run
    ASSERT_TRUE(r.exited_with(0)) << c.operation << "\n" << r.describe();
    ASSERT_EQ(server.request_count(), 1u);
    // The added customer id is empty here because none is configured, and it is sorted in between
    // "big" and "f" like a member of the file.
    auto body = server.graphql(0);
    // A prefix test: the answer is an object, so a selection follows, but its fields are not
    // compared here.
    EXPECT_EQ(body.query.rfind("mutation($input: " + c.type + ") { " + c.operation + "(input: $input)  {", 0), 0u)
        << body.query;
    // The raw body: the file's numbers go out exactly as written.
    EXPECT_NE(server.request(0).body.find(
                  R"("variables":{"input":{"big":9007199254740993,"customer_id":"","f":1.50e+3,"name":"n"}})"),
              std::string::npos)
        << server.request(0).body;
    // Only the id is checked, as the printed records differ from one kind to the next.
    EXPECT_NE(r.out.find("\"id\": \"new\""), std::string::npos) << r.out;
  }
}

// An input file is read as answers are: each byte of invalid UTF-8 in a
// text becomes U+FFFD, and the request goes out.
TEST_F(ResourceCommandsTest, InvalidUtf8InAnInputFileReadsAsReplacementCharacters) {
  server_.push(Reply::json(R"({"data":{"createMachine":{"id":"new"}}})"));
  // The byte 0xff gives one replacement character. The bytes e2 82 begin a three-byte character
  // that never ends, and they give two, one for each byte and not one for the broken sequence. The
  // letter y can follow \xff directly because it is no hex digit; a letter from a to f would be
  // taken into the escape.
  auto file = home_.write_file("odd.json", "{\"name\":\"x\xffy\xe2\x82\"}");
  auto r = run_api({"create", "machine", "--file", file.string()});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  ASSERT_EQ(server_.request_count(), 1u);
  EXPECT_NE(
      server_.request(0).body.find(
          "\"variables\":{\"input\":{\"customer_id\":\"cust-1\",\"name\":\"x\xef\xbf\xbdy\xef\xbf\xbd\xef\xbf\xbd\"}}"),
      std::string::npos)
      << server_.request(0).body;
}

TEST_F(ResourceCommandsTest, InputFileCustomerIdAndNonObjectsAreSentUnchanged) {
  struct Case {
    std::string content;
    std::string sent;
  };
  // The customer id is added only to an object that has no such member. An explicit null counts as
  // present and stays, and so does another customer's id, even with cust-1 configured. An array or
  // a text has no place for it and goes out as it is.
  const Case cases[] = {
      {R"({"customer_id":null,"x":1})", R"({"input":{"customer_id":null,"x":1}})"},
      {R"({"customer_id":"other"})", R"({"input":{"customer_id":"other"}})"},
      {R"({"x":1})", R"({"input":{"customer_id":"cust-1","x":1}})"},
      {R"([1,2])", R"({"input":[1,2]})"},
      {R"("text")", R"({"input":"text"})"},
  };
  for (const auto& c : cases) {
    testing::FakeGraphQLServer server;
    // A null result of a create is not an error, so the run below still exits with 0.
    server.push(Reply::json(R"({"data":{"createPlan":null}})"));
    // The same name is written anew for each case, so every run reads its own content.
    auto file = home_.write_file("p.json", c.content);
    auto r = run({"--api-host", server.url(), "--api-key", "k", "--customer-id", "cust-1", "create", "plan", "--file",
                  file.string()});
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.graphql(0).variables, c.sent);
  }
}

TEST_F(ResourceCommandsTest, BadInputFilesFailBeforeAnyRequest) {
  struct Case {
    std::string content;
    std::string error;
  };
  // Empty and cut-off texts have no position in their message; the others do, counted from 1. In
  // "{} x" the x is the fourth character. With 100000 opening brackets the fault is at column
  // 10001, the first bracket beyond a depth of 10000, so parsing stops long before the end of the
  // text.
  const Case cases[] = {
      {"", "Error: Failed to parse JSON: unexpected end of JSON input\n"},
      {"{\"a\":", "Error: Failed to parse JSON: unexpected end of JSON input\n"},
      {"{} x", "Error: Failed to parse JSON: invalid character 'x' after top-level value at line 1, column 4\n"},
      {std::string(100000, '['), "Error: Failed to parse JSON: exceeded max depth at line 1, column 10001\n"},
  };
  for (const auto& c : cases) {
    auto file = home_.write_file("bad.json", c.content);
    auto r = run_api({"create", "machine", "--file", file.string()});
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    // The exact comparison also shows that no log entry is written next to the error line at the
    // default level.
    EXPECT_EQ(r.err, c.error);
  }
  // At level info the entry carries the file's content in the field "data".
  auto file = home_.write_file("bad.json", "{<}");
  auto logged = run_api({"--log-level", "info", "create", "machine", "--file", file.string()});
  EXPECT_NE(logged.err.find("\"data\": \"{\\u003c}\""), std::string::npos) << logged.err;
  EXPECT_NE(logged.err.find("\"error_stack\": ["), std::string::npos) << logged.err;

  // This path is only built, never written, so opening it must fail.
  auto missing = (home_.path() / "missing.json").string();
  auto r = run_api({"create", "machine", "--file", missing});
  EXPECT_TRUE(r.exited_with(1));
  EXPECT_EQ(r.err, "Error: Failed to read file: open " + missing + ": no such file or directory\n");
  // Neither the parse failures nor the missing file led to a request; the count covers every run
  // above.
  EXPECT_EQ(server_.request_count(), 0u);
}

// The error line names where in the file the fault lies, so the operator
// need not hunt for it; the file's content is still logged at level info.
TEST_F(ResourceCommandsTest, AJsonFaultIsShownWithItsLineAndColumn) {
  // The accented letters take two bytes each, and the fault on the third line lies behind two of
  // them. This tells a column counted in characters from one counted in bytes.
  const std::string content =
      "{\n"
      "    \"name\": \"weekly \xc3\xa9t\xc3\xa9\",\n"
      "    \"description\": \"\xc3\xa9t\xc3\xa9\" \"machine_tags\": []\n"
      "}\n";
  auto file = home_.write_file("plan.json", content);
  auto r = run_api({"create", "plan", "--file", file.string()});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  // Column 26 is the quote that opens "machine_tags": four blanks, the 13 characters of the quoted
  // name, colon and blank make 19, the quoted value fills 20 to 24, and a blank is 25. Counted in
  // bytes it would be 28.
  EXPECT_EQ(r.err,
            "Error: Failed to parse JSON: invalid character '\"' after object key:value pair at line 3, column 26\n");
  EXPECT_EQ(server_.request_count(), 0u);
}

// An input file is read up to a limit; a larger one, or a device that
// never ends, is refused.
TEST_F(ResourceCommandsTest, OversizedInputFilesAreRefused) {
  const std::string big = (home_.path() / "big.json").string();
  // The file is created with two bytes and then stretched to 64 MiB plus one byte, the smallest
  // size that must be refused. Stretching avoids building such a text in memory.
  std::filesystem::resize_file(home_.write_file("big.json", "{}"), (64 << 20) + 1);
  // The device never reaches an end, so the program has to stop reading at the limit by itself;
  // reading to the end first would never finish.
  for (const std::string& file : {std::string("/dev/zero"), big}) {
    auto r = run_api({"create", "machine", "--file", file});
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    // The message speaks of reading, not of JSON: the size is found out before the content is
    // parsed.
    EXPECT_EQ(r.err, "Error: Failed to read file: read " + file + ": file is larger than the limit of 64 MiB\n");
  }
  EXPECT_EQ(server_.request_count(), 0u);
}

// Texts from the service reach the terminal with their control characters
// escaped, line feeds and tabs too, so the message stays on its one line,
// in the error line and in log entries.
TEST_F(ResourceCommandsTest, ServiceTextsAreShownWithControlsEscaped) {
  // In this raw literal the escapes belong to the JSON, so the program decodes them into real
  // control characters: escape, bell, the C1 control U+009B, delete, tab and line feed.
  const std::string answer =
      R"({"errors":[{"message":"boom \u001b]0;owned\u0007 \u001b[31mred\u009b2J\u007f\tcol\nnext"}]})";
  server_.push(Reply::json(answer));
  auto r = run_api({"get", "machine", "--id", "m1"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  // Escaping works on bytes: U+009B is c2 9b in UTF-8 and shows as \xc2\x9b. The final line feed
  // is the program's own and the only one.
  EXPECT_EQ(r.err, "Error: request failed: boom \\x1b]0;owned\\x07 \\x1b[31mred\\xc2\\x9b2J\\x7f\\x09col\\x0anext\n");

  // The answer is queued again for the second run.
  server_.push(Reply::json(answer));
  auto logged = run_api({"--log-level", "info", "get", "machine", "--id", "m1"});
  EXPECT_TRUE(logged.exited_with(1)) << logged.describe();
  for (char c : logged.err) {
    // A plain char may be signed, and bytes from 0x80 up would then be negative and fail the
    // comparison. Line feeds and tabs are let through because the log entry may use them for its
    // own layout.
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 0x20 || b == '\n' || b == '\t') << "raw control byte " << int(b);
  }
  // The loop accepts bytes from 0x80 up, so the raw form of U+009B needs this search of its own.
  EXPECT_EQ(logged.err.find("\xc2\x9b"), std::string::npos);
  // The backslashes are doubled here because the escaped message is in turn quoted as a JSON text
  // in the log entry.
  EXPECT_NE(logged.err.find(
                R"("msg": "request failed: boom \\x1b]0;owned\\x07 \\x1b[31mred\\xc2\\x9b2J\\x7f\\x09col\\x0anext")"),
            std::string::npos)
      << logged.err;
}

// Escapes inside a quoted number are not interpreted: "3\u0030" is no 30.
TEST_F(ResourceCommandsTest, EscapedDigitsAreNoNumber) {
  // An ordinary JSON decoder would turn this text into "30". The number is taken from the text as
  // it was sent, so the backslash makes it invalid and the whole answer fails.
  server_.push(Reply::json(R"({"data":{"plan":{"id":"p","window_length":"3\u0030"}}})"));
  auto r = run_api({"get", "plan", "--id", "p"});
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: request failed: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("Failed to parse SmartInt"), std::string::npos) << r.err;

  // The counterpart: the same digits in quotes without an escape are accepted and printed as a
  // number. This shows that the escape is refused above, not the quotes.
  server_.push(Reply::json(R"({"data":{"plan":{"id":"p","window_length":"30"}}})"));
  auto plain = run_api({"get", "plan", "--id", "p"});
  ASSERT_TRUE(plain.exited_with(0)) << plain.describe();
  EXPECT_NE(plain.out.find("\"window_length\": 30"), std::string::npos) << plain.out;
}

TEST_F(ResourceCommandsTest, CommandsNeedingACustomerIdSendNothingWithoutOne) {
  // Reading, listing, deleting and forced runs all need the id, in contrast to the commands that
  // take an input file, which run without one.
  const std::vector<std::vector<std::string>> commands = {
      {"get", "machine", "--id", "m"},
      {"list", "machines"},
      {"list", "plans"},
      {"delete", "plan", "--id", "p"},
      {"plan", "force_update", "--id", "p"},
      {"pipeline", "force_update", "--id", "p"},
  };
  for (const auto& words : commands) {
    std::vector<std::string> args{"--api-host", server_.url(), "--api-key", "k"};
    args.insert(args.end(), words.begin(), words.end());
    // Called through run because run_api would supply a customer id. The other required flags are
    // present, so this is the only error possible.
    auto r = run(args);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: Customer ID is not set. Run 'vl-mendora-cli configure'\n");
  }
  // The check has to come before the request is sent; otherwise the service would receive a query
  // with an empty customer id.
  EXPECT_EQ(server_.request_count(), 0u);
}

}  // namespace
}  // namespace vl::e2e
