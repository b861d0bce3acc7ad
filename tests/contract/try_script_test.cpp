// scripts/try as a new user runs it: against a sandbox it starts for the run,
// never reading or writing the user's configuration file, and leaving no
// process behind.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "contract/command_tree.hpp"
#include "contract/sandbox_process.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"

namespace vl::contract {
namespace {

constexpr const char* kMarker = "VL_TRY_TEST_MARKER";

// A user's own configuration, pointing elsewhere: the runs must neither
// use it nor change it.
constexpr const char* kUserConfig = "api-host: http://127.0.0.1:9/\napi-key: users-own-key\ncustomer-id: c-404\n";

class TryScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    user_config_ = home_.write_file(".vl-mendora-cli.yml", kUserConfig, 0600);
    marker_ = std::to_string(std::random_device{}());
  }

  // Runs scripts/try with the program of this build, or, given `build`, has
  // it build the program in that tree.
  testing::RunResult run_try(const std::vector<std::string>& args, const std::string& build = "") const {
    testing::Env env = testing::base_env(home_.path());
    if (build.empty()) {
      env["VL_TRY_CLI"] = testing::cli_path();
    } else {
      env["VL_TRY_BUILD"] = build;
    }
    env[kMarker] = marker_;
    testing::RunOptions opts;
    opts.program = std::string(VL_SOURCE_DIR) + "/scripts/try";
    opts.timeout = std::chrono::minutes(5);
    return testing::run_cli(args, env, opts);
  }

  void expect_user_config_untouched_and_nothing_left() const {
    EXPECT_EQ(testing::read_file_at(user_config_), kUserConfig);
    EXPECT_FALSE(process_with_env_exists(kMarker, marker_)) << "a process of the run is still there";
  }

  testing::TempDir home_;
  std::filesystem::path user_config_;
  std::string marker_;
};

TEST_F(TryScriptTest, TourShowsEachCommandLineBeforeItsOutputAndRunsToTheEnd) {
  auto r = run_try({});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.err.find("Error:"), std::string::npos) << r.err;
  auto lines = testing::split_lines(r.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Tour finished. Try your own: scripts/try get pipeline --id pipe-1");

  size_t shown = 0;
  size_t skipped = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with("$ vl-mendora-cli ")) {
      ++shown;
      ASSERT_LT(i + 1, lines.size());
      EXPECT_FALSE(lines[i + 1].empty() || lines[i + 1].starts_with("$ ")) << "no output after " << lines[i];
    }
    if (lines[i].starts_with("(skipped: ")) ++skipped;
  }
  EXPECT_GE(shown + skipped, 12u);
  EXPECT_GE(shown, 6u) << r.out;
  // The main job: every machine of the customer, 1,000 a page.
  EXPECT_NE(r.out.find("$ vl-mendora-cli list machines | jq 'length, .[0].name'"), std::string::npos);
  EXPECT_NE(r.out.find("\n2500\n\"acme-web-0001\"\n"), std::string::npos);
  // A created plan is read back, then deleted.
  EXPECT_NE(r.out.find("\"name\": \"Tour plan\""), std::string::npos);
  EXPECT_NE(r.out.find("$ vl-mendora-cli delete plan --id plan-"), std::string::npos);
  // A command this build lacks is skipped with a note, not run.
  testing::TempDir home;
  for (const char* words : {"event dashboard", "event get_report", "list customers"}) {
    bool present = has_command(words, testing::base_env(home.path()));
    EXPECT_EQ(r.out.find(std::string("$ vl-mendora-cli ") + words) != std::string::npos, present) << words;
    EXPECT_EQ(
        r.out.find(std::string("(skipped: this build has no \"") + words + "\" command yet)") != std::string::npos,
        !present)
        << words;
  }
  expect_user_config_untouched_and_nothing_left();
}

TEST_F(TryScriptTest, ArgumentsRunTheProgramAgainstTheSandbox) {
  auto ok = run_try({"get", "plan", "--id", "plan-1"});
  ASSERT_TRUE(ok.exited_with(0)) << ok.describe();
  EXPECT_NE(ok.out.find("\"name\": \"Weekly Linux\""), std::string::npos) << ok.out;

  auto failed = run_try({"get", "plan", "--id", "plan-9"});
  EXPECT_TRUE(failed.exited_with(1)) << failed.describe();
  EXPECT_EQ(failed.out, "");
  EXPECT_EQ(failed.err, "Error: request failed: Plan plan-9 not found\n");
  expect_user_config_untouched_and_nothing_left();
}

// A run that finds the program built shows the program's output and nothing
// else: the build tools stay silent when there is nothing to build.
TEST_F(TryScriptTest, ARunWithTheProgramUpToDatePrintsOnlyTheProgramsOutput) {
  // The tree these tests were built in holds the program, up to date.
  auto built = run_try({"get", "plan", "--id", "plan-1"}, VL_BINARY_DIR);
  ASSERT_TRUE(built.exited_with(0)) << built.describe();
  EXPECT_EQ(built.err, "");
  auto direct = run_try({"get", "plan", "--id", "plan-1"});
  ASSERT_TRUE(direct.exited_with(0)) << direct.describe();
  EXPECT_EQ(built.out, direct.out);
  expect_user_config_untouched_and_nothing_left();
}

}  // namespace
}  // namespace vl::contract
