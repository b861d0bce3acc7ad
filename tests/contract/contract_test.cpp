// Every leaf command of the program's tree, run against the sandbox of the
// service: graphql-js parses, validates and executes each generated document
// against sandbox/schema.graphql, so an invalid document, a field the schema
// does not have or a wrong variable type fails its case. The tree is walked
// from the program's help, so a new command without a case fails the
// coverage test.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "contract/command_tree.hpp"
#include "contract/sandbox_process.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace vl::contract {
namespace {

struct ContractCase {
  std::string command;                  // the command's words from the root
  std::vector<std::string> args;        // what follows; "@NAME" is sandbox/examples/NAME
  std::vector<std::string> operations;  // the root fields it must send, in order
  std::string expect;                   // a text its standard output holds
  std::string stdin_text = {};          // lines typed at its prompts
};

// Names the case in gtest's messages.
void PrintTo(const ContractCase& c, std::ostream* os) { *os << c.command; }

const std::string kRange[] = {"--start", "2026-11-01T00:00:00Z", "--end", "2026-12-31T23:59:59Z"};

std::vector<std::string> with_range(std::vector<std::string> args) {
  args.insert(args.begin(), std::begin(kRange), std::end(kRange));
  return args;
}

// One case per command at least; the ids are the fixture's, chosen so that no
// case depends on another having run (the delete cases take objects that no
// other case reads).
const std::vector<ContractCase>& cases() {
  static const std::vector<ContractCase> kAll = {
      {"list machines", {}, {"machinesBatch", "machinesBatch", "machinesBatch"}, "\"m-2500\""},
      {"list plans", {}, {"plans"}, "\"plan-1\""},
      {"list pipelines", {}, {"pipelines"}, "\"pipe-1\""},
      {"list notification_groups", {}, {"notificationGroups"}, "\"ng-1\""},
      {"list events", {"--start", "2026-11-01T00:00:00Z", "--end", "2026-11-30T23:59:59Z"}, {"events"}, "\"ev-4\""},
      {"list customers", {}, {"customers"}, "\"Acme Corp\""},

      {"get machine", {"--id", "m-0001"}, {"machine"}, "\"acme-web-0001\""},
      {"get plan", {"--id", "plan-1"}, {"plan"}, "\"Weekly Linux\""},
      {"get pipeline", {"--id", "pipe-1"}, {"pipeline"}, "\"Staged rollout\""},
      {"get notification_group", {"--id", "ng-1"}, {"notificationGroup"}, "\"Web team\""},
      {"get event", {"--id", "ev-6"}, {"event"}, "\"Staged rollout: production\""},
      {"get hook_output", {"--event", "ev-1", "--name", "pre_0"}, {"hookOutput"}, "\"drained 2 nodes\""},
      {"get hook_output",
       {"--event", "ev-1", "--name", "pre_host_0", "--machine", "m-0001"},
       {"hostHookOutput"},
       "\"service stopped\""},
      {"get update_log", {"--event", "ev-1", "--machine", "m-0001"}, {"updateLog"}, "\"cmd-4f1a\""},
      {"get update_log",
       {"--event", "ev-1", "--machine", "m-0001", "--with-partials"},
       {"updateLogsWithPartials"},
       "\"pe-1\""},
      {"get update_log",
       {"--event", "ev-1", "--machine", "m-0001", "--output"},
       {"updateLogOutput"},
       "2 upgraded, 0 newly installed"},
      {"get update_log",
       {"--event", "ev-1", "--machine", "m-0001", "--output", "--with-partials"},
       {"updateLogOutputWithPartials"},
       "0 upgraded, 0 newly installed"},

      {"create machine", {"--file", "@machine.json"}, {"createMachine"}, "\"build-agent-01\""},
      {"create plan", {"--file", "@plan.json"}, {"createPlan"}, "\"Tour plan\""},
      {"create pipeline", {"--file", "@pipeline.json"}, {"createPipeline"}, "\"Two-step rollout\""},
      {"create notification_group",
       {"--file", "@notification_group.json"},
       {"createNotificationGroup"},
       "\"Platform team\""},
      {"create apikey", {"--name", "ci"}, {"createAPIKey"}, "\"secret\": \"sbx-"},

      {"update machine", {"--file", "@machine-update.json"}, {"updateMachine"}, "\"Front-end web server\""},
      {"update plan", {"--file", "@plan-update.json"}, {"updatePlan"}, "Sundays 02:00"},
      {"update pipeline", {"--file", "@pipeline-update.json"}, {"updatePipeline"}, "a day apart"},
      {"update notification_group",
       {"--file", "@notification_group-update.json"},
       {"updateNotificationGroup"},
       "\"WARNING\""},

      {"delete machine", {"--id", "m-2400"}, {"deleteMachine"}, "true"},
      {"delete plan", {"--id", "plan-2"}, {"deletePlan"}, "true"},
      {"delete pipeline", {"--id", "pipe-3"}, {"deletePipeline"}, "true"},
      {"delete notification_group", {"--id", "ng-2"}, {"deleteNotificationGroup"}, "true"},
      {"delete event", {"--id", "ev-8"}, {"deleteEvent"}, "true"},

      {"plan force_update", {"--id", "plan-1"}, {"forceRunPlan"}, "\"IN_PROGRESS\""},
      {"pipeline force_update", {"--id", "pipe-1"}, {"forceRunPipeline"}, "\"pipeline_id\": \"pipe-1\""},
      {"pipeline move_plan", {"--file", "@move_plan.json"}, {"movePlanToPipeline"}, "\"Canary\""},

      {"event get_report", {"--id", "ev-1"}, {"eventReport"}, "\"openssl 3.0.15-1\""},
      {"event get_scan_report", {"--id", "ev-1"}, {"eventScanReport"}, "\"linux-image-6.1.0-27\""},
      {"event generate_report", {"--id", "ev-1"}, {"generateEventReport"}, "true"},
      {"event send_pdf_report", {"--file", "@report.json"}, {"sendPdfReport"}, "true"},
      {"event send_bundle_pdf_report", {"--file", "@bundle_report.json"}, {"sendBundlePdfReport"}, "true"},
      {"event create_scan_event", {"--id", "ev-3"}, {"eventScan"}, "(scan)"},
      {"event approve", {"--id", "ev-2"}, {"approveEvent"}, "\"SCHEDULED\""},
      {"event partial_patch", {"--file", "@partial_patch.json"}, {"partialPatch"}, "(partial)"},
      {"event change_status", {"--file", "@change_status.json"}, {"changePatchingStatus"}, "\"FINISHED\""},
      {"event all", with_range({}), {"eventsDashboard"}, "\"ev-9\""},
      {"event dashboard", with_range({"--fields", "ID,CustomerID,PatchingStatus"}), {"eventsDashboard"}, "ev-9"},
      {"event dashboard", with_range({"--status", "FINISHED", "--fields", "ID,Name"}), {"eventsDashboard"}, "ev-1"},

      {"customer onboard", {"--file", "@onboard.json"}, {"onboardCustomer"}, "\"Hooli\""},
      {"customer generate-installer-key", {}, {"generateInstallerKey"}, "\"secret\""},
      {"customer delete-installer-key", {"--key-id", "ik-1"}, {"deleteInstallerKey"}, "true"},
      {"customer check-onboarding", {}, {"checkCustomerOnboarding"}, "\"COMPLETE\""},
      {"customer list-installer-keys", {}, {"listInstallerKeys"}, "\"ik-2\""},

      // Enter keeps the host, the OAuth domain and client id, a new API key
      // is typed, and the customer is picked from those the sandbox lists.
      {"configure", {}, {"customers"}, "Fetching customers, please wait...", "\n\n\nNEW-KEY\nc-1\n"},
      {"bash_completion", {}, {}, "vl-mendora-cli"},
      {"version", {}, {}, "v"},
      {"help", {"get"}, {}, "Usage:\n  vl-mendora-cli get [flags]"},
  };
  return kAll;
}

std::string joined(const std::vector<std::string>& texts, const char* sep) {
  std::string out;
  for (const auto& t : texts) out += (out.empty() ? "" : sep) + t;
  return out;
}

class ContractTest : public ::testing::TestWithParam<ContractCase> {
 protected:
  static void SetUpTestSuite() {
    scratch = std::make_unique<testing::TempDir>();
    sandbox = std::make_unique<SandboxProcess>(scratch->path());
  }
  static void TearDownTestSuite() {
    EXPECT_TRUE(sandbox->stop()) << "the sandbox did not stop on SIGTERM:\n" << sandbox->log_text();
    sandbox.reset();
    scratch.reset();
  }

  // HOME is a scratch directory; the settings come from MD_ variables.
  [[nodiscard]] testing::Env env() const {
    testing::Env e = testing::base_env(home_.path());
    for (const auto& [k, v] : sandbox->settings()) e[k] = v;
    return e;
  }

  static std::unique_ptr<testing::TempDir> scratch;
  static std::unique_ptr<SandboxProcess> sandbox;
  testing::TempDir home_;
};

std::unique_ptr<testing::TempDir> ContractTest::scratch;
std::unique_ptr<SandboxProcess> ContractTest::sandbox;

std::vector<std::string> command_line(const ContractCase& c) {
  std::vector<std::string> args = split_words(c.command);
  for (const auto& a : c.args) {
    args.push_back(a.starts_with("@") ? std::string(VL_SOURCE_DIR) + "/sandbox/examples/" + a.substr(1) : a);
  }
  return args;
}

TEST_P(ContractTest, CommandRunsAgainstTheServiceSchema) {
  const ContractCase& c = GetParam();
  ASSERT_FALSE(sandbox->url().empty()) << "no sandbox";
  // A case for a command the tree no longer has is stale.
  ASSERT_TRUE(has_command(c.command, env())) << "'" << c.command << "' is not in the command tree";
  auto args = command_line(c);
  testing::RunOptions opts;
  if (!c.stdin_text.empty()) opts.stdin_text = c.stdin_text;
  const bool configure = c.command == "configure";
  const auto config = home_ / "scratch-config.yml";
  if (configure) {
    testing::write_file_at(config, "customer-id: c-2\n", 0600);
    args.insert(args.end(), {"--config", config.string()});
  }
  sandbox->take_requests();

  auto r = testing::run_cli(args, env(), opts);

  auto requests = sandbox->take_requests();
  ASSERT_TRUE(r.exited_with(0)) << r.describe() << "\n--- sandbox ---\n" << sandbox->log_text();
  EXPECT_EQ(r.err.find("Error:"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find(c.expect), std::string::npos) << "expected \"" << c.expect << "\" in:\n" << r.out;
  std::vector<std::string> sent;
  for (const auto& req : requests) {
    EXPECT_EQ(req.status, 200) << joined(req.operations, ",");
    EXPECT_TRUE(req.errors.empty()) << joined(req.errors, "\n");
    sent.insert(sent.end(), req.operations.begin(), req.operations.end());
  }
  EXPECT_EQ(sent, c.operations);
  if (configure) {
    const std::string saved = testing::read_file_at(config);
    EXPECT_NE(saved.find("customer-id: c-1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("api-key: NEW-KEY"), std::string::npos) << saved;
  }
}

std::string case_name(const ::testing::TestParamInfo<ContractCase>& info) {
  std::string name;
  for (char ch : info.param.command) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, ContractTest, ::testing::ValuesIn(cases()), case_name);

// A command added to the tree without a case here fails this test.
TEST(ContractCoverage, EveryLeafCommandOfTheTreeHasACase) {
  testing::TempDir home;
  auto leaves = leaf_commands(testing::base_env(home.path()));
  for (const char* known : {"get machine", "list machines", "plan force_update", "version", "help"}) {
    EXPECT_NE(std::find(leaves.begin(), leaves.end(), known), leaves.end()) << known << " not found by the walk";
  }
  std::vector<std::string> missing;
  for (const auto& leaf : leaves) {
    bool covered = std::any_of(cases().begin(), cases().end(), [&](const auto& c) { return c.command == leaf; });
    if (!covered) missing.push_back(leaf);
  }
  EXPECT_TRUE(missing.empty()) << "leaf commands without a contract case: " << joined(missing, ", ");
}

// What the program makes of the sandbox's error answers.
class ServiceAnswersTest : public ContractTest {};

TEST_F(ServiceAnswersTest, ErrorAnswersEndTheRunWithTheProgramsMessages) {
  ASSERT_FALSE(sandbox->url().empty()) << "no sandbox";
  testing::TempDir files;
  // Larger than the sandbox takes (1 MiB): answered with status 413.
  const auto big = files.write_file("big.json", "{\"name\": \"" + std::string(1100 * 1024, 'x') + "\"}");
  struct ErrorCase {
    std::vector<std::string> args;
    testing::Env extra;
    std::string error;
    std::vector<int> statuses;  // one per request the sandbox saw
  };
  const ErrorCase errors[] = {
      {{"get", "machine", "--id", "m-9999"}, {}, "Error: request failed: Machine m-9999 not found\n", {200}},
      {{"get", "plan", "--id", "plan-1"},
       {{"MD_CUSTOMER_ID", "c-404"}},
       "Error: request failed: Customer c-404 not found\n",
       {200}},
      // A key the service does not accept: renewed once, then given up.
      {{"list", "plans"}, {{"MD_API_KEY", "wrong-key"}}, "Error: request failed: Unauthorized\n", {401, 401}},
      {{"create", "plan", "--file", big.string()},
       {},
       "Error: request failed: Request body larger than 1048576 bytes\n",
       {413}},
      // A host with a path the sandbox does not serve: the answer says so whole.
      {{"list", "plans"},
       {{"MD_API_HOST", sandbox->url() + "graphql"}},
       "Error: request failed: No GraphQL endpoint at /graphql; the sandbox serves GraphQL at /\n",
       {404}},
  };
  for (const auto& c : errors) {
    sandbox->take_requests();
    testing::Env e = env();
    for (const auto& [k, v] : c.extra) e[k] = v;
    auto r = testing::run_cli(c.args, e);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.error);
    std::vector<int> statuses;
    for (const auto& req : sandbox->take_requests()) statuses.push_back(req.status);
    EXPECT_EQ(statuses, c.statuses) << joined(c.args, " ");
  }
}

}  // namespace
}  // namespace vl::contract
