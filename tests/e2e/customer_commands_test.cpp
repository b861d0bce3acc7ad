// The customer commands (the `customer` group, `list customers`, `create
// apikey`) against the scripted service: exact documents, variables and
// printed output, and the failures that send nothing.

#include <gtest/gtest.h>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

// Drives the command-line program with tables of cases and compares what it prints, its exit
// status and the request that a fake GraphQL server recorded. Successful commands go through one
// helper that scripts the answer first and then runs the program. Those cases use a new server per
// round, so request 0 belongs to the case at hand. The cases that must fail before sending share
// the server of the fixture, whose count is read once after the loop. The selection text below
// serves both the onboarding query and the onboarding mutation, so a change to its fields or their
// order affects both tests.
const char* const kOnboardingSelection =
    "{customer_id customer_name status status_details logs_encryption logs_region}";

// Adds the success path to CliTest: one scripted answer, one run, and the caller keeps the server
// so that it can inspect the recorded request afterwards.
class CustomerCommandsTest : public CliTest {
 protected:
  // Runs `words` against a fresh server that answers `answer` under
  // `operation`; `customerID` null: none configured.
  testing::RunResult run_answered(const std::vector<std::string>& words, const std::string& operation,
                                  const std::string& answer, testing::FakeGraphQLServer& server,
                                  const char* customer_id = "cust-1") {
    // The answer must be queued before the program starts. It is pasted in unquoted, so it has to
    // be JSON text itself: `customers` with `[]` gives {"data":{"customers":[]}}, and `null` gives
    // a real JSON null.
    server.push(Reply::json(R"({"data":{")" + operation + "\":" + answer + "}}"));
    std::vector<std::string> args{"--api-host", server.url(), "--api-key", "k"};
    // A null pointer leaves the flag out altogether, which is not the same as passing it with an
    // empty value.
    if (customer_id != nullptr) args.insert(args.end(), {"--customer-id", customer_id});
    // The words come last, so a flag among them, such as --key-id, still follows the subcommand it
    // belongs to.
    args.insert(args.end(), words.begin(), words.end());
    return run(args);
  }
};

// One row of the table: what is typed, what the server answers, and what must then be sent and
// printed.
struct Case {
  std::vector<std::string> words;
  const char* customer_id;  // null: none configured
  // Becomes the member name under "data" in the scripted answer. The document text spells the same
  // name separately, so the two have to be changed together.
  std::string operation;
  std::string answer;
  // Compared character by character, including the two spaces that follow the operation's
  // arguments, or its bare name when it has none.
  std::string document;
  // The text `null` stands for a command that has no variables, as with `list customers`.
  std::string variables;  // compact JSON of "variables"
  std::string printed;
};

TEST_F(CustomerCommandsTest, EachCommandSendsItsDocumentAndPrintsItsResult) {
  // A std::string is needed because the table joins it to literals with +, which does not compile
  // for two character pointers.
  const std::string onboarding = std::string(kOnboardingSelection);
  // Besides the plain results, the rows pin edge cases. A null answer prints an object with empty
  // texts, `false` for a deletion, `null` for installer keys but `[]` for customers. An optional
  // onboarding member that is null or absent is left out, while an empty text or `false` is
  // printed. Members that were not asked for, such as a secret in the key list, are dropped. A
  // surplus positional word is ignored, and the expiry time is printed exactly as received.
  const Case cases[] = {
      {{"customer", "generate-installer-key"},
       "cust-1",
       "generateInstallerKey",
       R"({"customer_id":"cust-1","key_id":"k1","secret":"s&1"})",
       "mutation($customer_id: String!) { generateInstallerKey(customer_id: $customer_id)  {customer_id key_id "
       "secret} }",
       R"({"customer_id":"cust-1"})",
       "{\n    \"customer_id\": \"cust-1\",\n    \"key_id\": \"k1\",\n    \"secret\": \"s\\u00261\"\n}\n"},
      // Without a configured customer id the empty text is sent.
      {{"customer", "generate-installer-key"},
       nullptr,
       "generateInstallerKey",
       "null",
       "mutation($customer_id: String!) { generateInstallerKey(customer_id: $customer_id)  {customer_id key_id "
       "secret} }",
       R"({"customer_id":""})",
       "{\n    \"customer_id\": \"\",\n    \"key_id\": \"\",\n    \"secret\": \"\"\n}\n"},
      {{"customer", "delete-installer-key", "--key-id", "K", "extra"},
       "cust-1",
       "deleteInstallerKey",
       "true",
       "mutation($customer_id: String!, $key_id: String!) { deleteInstallerKey(customer_id: $customer_id, key_id: "
       "$key_id)  }",
       R"({"customer_id":"cust-1","key_id":"K"})",
       "true\n"},
      {{"customer", "delete-installer-key", "--key-id", ""},
       nullptr,
       "deleteInstallerKey",
       "null",
       "mutation($customer_id: String!, $key_id: String!) { deleteInstallerKey(customer_id: $customer_id, key_id: "
       "$key_id)  }",
       R"({"customer_id":"","key_id":""})",
       "false\n"},
      {{"customer", "check-onboarding"},
       "cust-1",
       "checkCustomerOnboarding",
       R"({"customer_id":"cust-1","customer_name":"Acme","status":"WAITING","status_details":null})",
       "query($customer_id: String!) { checkCustomerOnboarding(customer_id: $customer_id)  " + onboarding + " }",
       R"({"customer_id":"cust-1"})",
       "{\n    \"customer_id\": \"cust-1\",\n    \"customer_name\": \"Acme\",\n    \"status\": \"WAITING\"\n}\n"},
      {{"customer", "check-onboarding"},
       nullptr,
       "checkCustomerOnboarding",
       R"({"status":"FAILED","status_details":"","logs_encryption":false,"logs_region":"eu-west-1"})",
       "query($customer_id: String!) { checkCustomerOnboarding(customer_id: $customer_id)  " + onboarding + " }",
       R"({"customer_id":""})",
       "{\n    \"customer_id\": \"\",\n    \"customer_name\": \"\",\n    \"status\": \"FAILED\",\n"
       "    \"status_details\": \"\",\n    \"logs_encryption\": false,\n    \"logs_region\": \"eu-west-1\"\n}\n"},
      {{"customer", "list-installer-keys"},
       "cust-1",
       "listInstallerKeys",
       R"([{"customer_id":"cust-1","key_id":"k1","secret":"never shown"},{"key_id":"k2"}])",
       "query($customer_id: String!) { listInstallerKeys(customer_id: $customer_id)  {customer_id key_id} }",
       R"({"customer_id":"cust-1"})",
       "[\n    {\n        \"customer_id\": \"cust-1\",\n        \"key_id\": \"k1\"\n    },\n    {\n"
       "        \"customer_id\": \"\",\n        \"key_id\": \"k2\"\n    }\n]\n"},
      {{"customer", "list-installer-keys"},
       "cust-1",
       "listInstallerKeys",
       "[]",
       "query($customer_id: String!) { listInstallerKeys(customer_id: $customer_id)  {customer_id key_id} }",
       R"({"customer_id":"cust-1"})",
       "[]\n"},
      {{"customer", "list-installer-keys"},
       nullptr,
       "listInstallerKeys",
       "null",
       "query($customer_id: String!) { listInstallerKeys(customer_id: $customer_id)  {customer_id key_id} }",
       R"({"customer_id":""})",
       "null\n"},
      {{"list", "customers"},
       "cust-1",
       "customers",
       R"([{"id":"c1","name":"A <b>"},{"id":"c2","name":""}])",
       "query { customers  {id name} }",
       "null",
       "[\n    {\n        \"id\": \"c1\",\n        \"name\": \"A \\u003cb\\u003e\"\n    },\n    {\n"
       "        \"id\": \"c2\",\n        \"name\": \"\"\n    }\n]\n"},
      {{"list", "customers"}, nullptr, "customers", "[]", "query { customers  {id name} }", "null", "[]\n"},
      // A fresh list is empty: a null answer prints as [].
      {{"list", "customers"}, nullptr, "customers", "null", "query { customers  {id name} }", "null", "[]\n"},
      {{"create", "apikey", "--name", "ci"},
       "cust-1",
       "createAPIKey",
       R"({"id":"a1","secret":"sec","expires_at":"2027-01-01T00:00:00.5+02:00","extra":1})",
       "mutation($input: APIKeyInput!) { createAPIKey(input: $input)  {id secret expires_at} }",
       R"({"input":{"customer_id":"cust-1","name":"ci"}})",
       "{\n    \"id\": \"a1\",\n    \"secret\": \"sec\",\n    \"expires_at\": \"2027-01-01T00:00:00.5+02:00\"\n}\n"},
      {{"create", "apikey", "--name", "a\"b"},
       nullptr,
       "createAPIKey",
       "null",
       "mutation($input: APIKeyInput!) { createAPIKey(input: $input)  {id secret expires_at} }",
       R"({"input":{"customer_id":"","name":"a\"b"}})",
       "{\n    \"id\": \"\",\n    \"secret\": \"\",\n    \"expires_at\": \"\"\n}\n"},
  };
  for (const auto& c : cases) {
    // Reads the first two words, so every row needs at least that many. The answer is added
    // because several rows run the same command and differ in what comes back.
    std::string label = c.words[0] + " " + c.words[1] + " answering " + c.answer;
    testing::FakeGraphQLServer server;
    auto r = run_answered(c.words, c.operation, c.answer, server, c.customer_id);
    // Stops the test at the first wrong exit status, with the description of the run in the
    // message.
    ASSERT_TRUE(r.exited_with(0)) << label << "\n" << r.describe();
    EXPECT_EQ(r.err, "") << label;
    EXPECT_EQ(r.out, c.printed) << label;
    // This must be an assertion that stops, since the lines after it read request 0.
    ASSERT_EQ(server.request_count(), 1u) << label;
    auto body = server.graphql(0);
    EXPECT_EQ(body.query, c.document) << label;
    EXPECT_EQ(body.variables, c.variables) << label;
    // The key given as --api-key by the helper has to arrive in this header.
    EXPECT_EQ(server.request(0).header("X-Api-Key"), "k") << label;
  }
}

// Shows that the JSON in the file becomes the value of "input" whatever its shape: object, array,
// text or null. The values are kept, but the order of members is not: "name" before "big" in the
// file is sent as "big" before "name".
TEST_F(CustomerCommandsTest, OnboardSendsTheFileUnchangedWithoutACustomerId) {
  struct FileCase {
    std::string content;
    std::string sent;  // the raw "variables" member of the request body
  };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold. If the number passed through
  // floating point it would be sent as 9007199254740992 and the first row would fail.
  const FileCase cases[] = {
      {R"({"name":"Acme","big":9007199254740993})", R"({"input":{"big":9007199254740993,"name":"Acme"}})"},
      {R"({"customer_id":"given"})", R"({"input":{"customer_id":"given"}})"},
      {R"([{"name":"a"},2])", R"({"input":[{"name":"a"},2]})"},
      {R"("just text")", R"({"input":"just text"})"},
      {"null", R"({"input":null})"},
  };
  const std::string document = "mutation($input: OnboardCustomerInput!) { onboardCustomer(input: $input)  " +
                               std::string(kOnboardingSelection) + " }";
  for (const auto& c : cases) {
    // Each round writes to the same name, so the new content has to replace that of the round
    // before.
    const auto file = home_.write_file("customer.json", c.content).string();
    testing::FakeGraphQLServer server;
    // A customer id is configured, and still not added.
    auto r = run_answered({"customer", "onboard", "--file", file}, "onboardCustomer",
                          R"({"customer_id":"new","customer_name":"Acme","status":"WAITING"})", server);
    ASSERT_TRUE(r.exited_with(0)) << c.content << "\n" << r.describe();
    // The answer holds three of the six selected members, and the other three must not show up as
    // empty values.
    EXPECT_EQ(r.out,
              "{\n    \"customer_id\": \"new\",\n    \"customer_name\": \"Acme\",\n    \"status\": \"WAITING\"\n}\n");
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.graphql(0).query, document);
    // The raw body is searched, so the digits of the large number are compared as they were sent.
    const std::string& body = server.request(0).body;
    // The closing brace added at the end makes "variables" the last member of the body and rules
    // out a match on a mere beginning of a longer value.
    EXPECT_NE(body.find("\"variables\":" + c.sent + "}"), std::string::npos) << body;
  }
}

// Covers three points at which a command stops before any request: flag parsing, reading the file
// and parsing its content.
TEST_F(CustomerCommandsTest, FailuresSendNothingAndPrintNothing) {
  struct FailCase {
    std::vector<std::string> words;
    std::string err;
  };
  // The text breaks off after the colon. The file can be read, so the error has to come from the
  // parser, which reports an unexpected end of input.
  const auto bad = home_.write_file("bad.json", "{\"name\":").string();
  // Only the path is built and no file is created. The full path is part of the expected message,
  // so it has to be known before the table.
  const auto missing = (home_.path() / "missing.json").string();
  // The last row uses a flag that exists on delete-installer-key, which shows that sibling
  // commands do not share it.
  const FailCase cases[] = {
      {{"customer", "onboard"}, "Error: required flag(s) \"file\" not set\n"},
      {{"customer", "delete-installer-key"}, "Error: required flag(s) \"key-id\" not set\n"},
      {{"create", "apikey"}, "Error: required flag(s) \"name\" not set\n"},
      {{"customer", "onboard", "--file", bad}, "Error: Failed to parse JSON: unexpected end of JSON input\n"},
      {{"customer", "onboard", "--file", missing},
       "Error: Failed to read file: open " + missing + ": no such file or directory\n"},
      {{"customer", "generate-installer-key", "--key-id", "K"}, "Error: unknown flag: --key-id\n"},
  };
  for (const auto& c : cases) {
    auto r = run_api(c.words);
    // These checks do not stop the test, so one run reports every row that fails.
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    // Full equality means that neither a usage text nor a log entry may follow the error line.
    EXPECT_EQ(r.err, c.err);
  }
  // Checked after the loop, so a request sent by any of the rows makes the test fail.
  EXPECT_EQ(server_.request_count(), 0u);
}

// Runs four commands against the same error and expects the same line from each. The leading
// "graphql: " of the message is removed and "request failed: " takes its place.
TEST_F(CustomerCommandsTest, ServiceErrorsAreReportedAsTheRunnerWordsThem) {
  const std::vector<std::vector<std::string>> commands = {
      {"list", "customers"},
      {"create", "apikey", "--name", "n"},
      {"customer", "check-onboarding"},
      {"customer", "list-installer-keys"},
  };
  for (const auto& words : commands) {
    testing::FakeGraphQLServer server;
    server.push(Reply::json(R"({"errors":[{"message":"graphql: limit of 3 reached"}]})"));
    // The arguments are put together here because run_answered can only wrap an answer in "data",
    // not in "errors". No customer id is passed.
    std::vector<std::string> args{"--api-host", server.url(), "--api-key", "k"};
    args.insert(args.end(), words.begin(), words.end());
    auto r = run(args);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: request failed: limit of 3 reached\n");
  }
}

// Printing into a full disk is a failure, not a silent success.
TEST_F(CustomerCommandsTest, ListCustomersReportsAFailedWrite) {
  // The answer is valid, so the failure can only arise once the result is printed.
  server_.push(Reply::json(R"({"data":{"customers":[{"id":"c1","name":"A"}]}})"));
  testing::RunOptions opts;
  opts.program = "/bin/bash";
  // With `bash -c`, the first argument after the script becomes $0, here the path of the program,
  // and the rest become "$@". `exec` replaces the shell, so the exit status is the program's own.
  // Only standard output goes to /dev/full, where writes fail for lack of space, while standard
  // error can still be captured.
  auto r = testing::run_cli({"-c", "exec \"$0\" \"$@\" >/dev/full", testing::cli_path(), "--api-host", server_.url(),
                             "--api-key", "k", "list", "customers"},
                            env(), opts);
  EXPECT_TRUE(r.exited_with(1)) << r.describe();
  // rfind with position 0 tests for a beginning. The system's own wording after the prefix is left
  // open.
  EXPECT_EQ(r.err.rfind("Error: Failed to pretty-print JSON: ", 0), 0u) << r.err;
  // The request did go out: the failure comes after the answer was received.
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(CustomerCommandsTest, GroupAndHelpTexts) {
  // A missing subcommand and an unknown one must lead to the same error and usage text.
  for (const std::vector<std::string>& words : {std::vector<std::string>{"customer"}, {"customer", "zzz"}}) {
    auto r = run(words);
    ASSERT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    // Compares the beginning up to the heading of the global flags, so the list of those flags can
    // change without touching this test.
    EXPECT_EQ(r.err.rfind("Error: A valid subcommand must be provided.\n\n"
                          "Usage:\n"
                          "  vl-mendora-cli customer [flags]\n"
                          "  vl-mendora-cli customer [command]\n\n"
                          "Available Commands:\n"
                          "  check-onboarding       Check the customer's onboarding process status\n"
                          "  delete-installer-key   Delete an installer key by its ID\n"
                          "  generate-installer-key Generate a new installer key for the customer\n"
                          "  list-installer-keys    Get a list of all registered installer keys for the customer\n"
                          "  onboard                Onboard a new customer\n\n"
                          "Flags:\n"
                          "  -h, --help   help for customer\n\n"
                          "Global Flags:\n",
                          0),
              0u)
        << r.err;
    // This closing hint comes after the global flags, so it is searched for separately.
    EXPECT_NE(r.err.find("\nUse \"vl-mendora-cli customer [command] --help\" for more information about a "
                         "command.\n\n"),
              std::string::npos)
        << r.err;
  }

  struct HelpCase {
    std::vector<std::string> words;
    std::string head;  // the help up to the flags
  };
  // Flags are listed alphabetically, so --file stands before --help while --key-id and --name
  // stand after it. The descriptions line up with the longest flag, so a new flag can shift the
  // spacing of the others. Both --help and -h are used.
  const HelpCase cases[] = {
      {{"customer", "generate-installer-key", "--help"},
       "Generate a new installer key for the customer.\nThe new key secret is accessible only once after creation.\n"
       "If a secret is lost or compromised, the key needs to be deleted and a new one should be generated in its "
       "place.\nInstaller keys can be deleted later by their IDs.\n\nThere is a hard limit of 3 installer keys per "
       "customer.\n\nUsage:\n  vl-mendora-cli customer generate-installer-key [flags]\n\nFlags:\n"
       "  -h, --help   help for generate-installer-key\n\n"},
      {{"customer", "check-onboarding", "-h"},
       "Check the customer's onboarding process status.\nThe possible statuses are:\n- COMPLETE\n- FAILED\n"
       "- WAITING\n- PARTIAL\n\nUsage:\n  vl-mendora-cli customer check-onboarding [flags]\n\nFlags:\n"
       "  -h, --help   help for check-onboarding\n\n"},
      {{"customer", "list-installer-keys", "--help"},
       "Get a list of all registered installer keys for the customer.\nPlease note that the secrets are not shown "
       "in the result of this action. Only the IDs of the keys are provided.\n\nUsage:\n"
       "  vl-mendora-cli customer list-installer-keys [flags]\n\nFlags:\n"
       "  -h, --help   help for list-installer-keys\n\n"},
      {{"customer", "onboard", "--help"},
       "Onboard a new customer\n\nUsage:\n  vl-mendora-cli customer onboard [flags]\n\nFlags:\n"
       "      --file string   A JSON file containing customer data\n  -h, --help          help for onboard\n\n"},
      {{"customer", "delete-installer-key", "--help"},
       "Delete an installer key by its ID\n\nUsage:\n  vl-mendora-cli customer delete-installer-key [flags]\n\n"
       "Flags:\n  -h, --help            help for delete-installer-key\n"
       "      --key-id string   Installer key ID\n\n"},
      {{"create", "apikey", "--help"},
       "Create an API key\n\nUsage:\n  vl-mendora-cli create apikey [flags]\n\nFlags:\n"
       "  -h, --help          help for apikey\n      --name string   Name of the new key\n\n"},
      {{"list", "customers", "--help"},
       "List all available customers\n\nUsage:\n  vl-mendora-cli list customers [flags]\n\nFlags:\n"
       "  -h, --help   help for customers\n\n"},
  };
  for (const auto& c : cases) {
    auto r = run(c.words);
    // Help that was asked for exits with 0 and goes to standard output, unlike the usage text
    // above, which comes with status 1 on standard error.
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    // substr stops at the end of a shorter output, so a cut-off help text shows up as a readable
    // difference.
    EXPECT_EQ(r.out.substr(0, c.head.size()), c.head);
    EXPECT_NE(r.out.find("Global Flags:\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace vl::e2e
