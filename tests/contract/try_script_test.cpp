// scripts/try as a new user runs it: against the sandbox scripts/sandbox
// keeps running, or else one it starts for the run, never reading or writing
// the user's configuration file, and leaving no process behind.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>

#include "contract/command_tree.hpp"
#include "contract/sandbox_process.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"
#include "support/text_lines.hpp"

namespace vl::contract {
namespace {

constexpr const char* kMarker = "VL_TRY_TEST_MARKER";

// What a run that finds no sandbox kept by scripts/sandbox says first.
constexpr const char* kOwnSandbox =
    "No sandbox of scripts/sandbox is running: this run starts its own, and what it changes is gone when it ends "
    "(run scripts/sandbox in another terminal to keep it)\n";

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// scripts/sandbox as a user runs it in another terminal, in a process group
// of its own; stopped as Ctrl-C stops it.
class ScriptSandbox {
 public:
  ScriptSandbox(const testing::Env& env, const fs::path& dir) {
    const std::string script = std::string(VL_SOURCE_DIR) + "/scripts/sandbox";
    const std::string log = (dir / "script-sandbox.log").string();
    std::vector<std::string> args{script, "--watch-pid", std::to_string(::getpid())};
    std::vector<std::string> env_text;
    for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env_text) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    if (::posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    log_ = log;
  }
  ~ScriptSandbox() { stop(SIGKILL); }
  ScriptSandbox(const ScriptSandbox&) = delete;
  ScriptSandbox& operator=(const ScriptSandbox&) = delete;

  // Waits until `file` is there; false when the sandbox ended or did not
  // write it in time.
  [[nodiscard]] bool wait_for(const fs::path& file) {
    const auto deadline = Clock::now() + std::chrono::seconds(90);
    while (pid_ > 0 && Clock::now() < deadline) {
      if (fs::exists(file)) return true;
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Sends `sig` and waits for the end; then nothing of the group is left.
  void stop(int sig) {
    if (pid_ <= 0) return;
    ::kill(pid_, sig);
    bool ended = false;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!ended && Clock::now() < deadline) {
      ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(-pid_, SIGKILL);
    if (!ended) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  [[nodiscard]] std::string log() const { return testing::read_file_at(log_); }

 private:
  pid_t pid_ = -1;
  fs::path log_;
};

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

  // Where scripts/sandbox keeps its settings for this user (no runtime
  // directory is set in the tests' environment).
  [[nodiscard]] fs::path shared_settings() const { return home_ / ".cache/vl-mendora-sandbox/settings"; }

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
  EXPECT_EQ(failed.err, std::string(kOwnSandbox) + "Error: request failed: Plan plan-9 not found\n");
  expect_user_config_untouched_and_nothing_left();
}

// With scripts/sandbox running, each run uses it: a plan one run creates,
// the next reads. When it stops, its settings go, and a run starts its own
// sandbox again, where the plan is not.
TEST_F(TryScriptTest, RunsShareTheSandboxThatScriptsSandboxKeeps) {
  testing::TempDir scratch;
  ScriptSandbox sandbox(testing::base_env(home_.path()), scratch.path());
  ASSERT_TRUE(sandbox.wait_for(shared_settings())) << sandbox.log();
  struct stat file {};
  struct stat dir {};
  ASSERT_EQ(::stat(shared_settings().c_str(), &file), 0);
  ASSERT_EQ(::stat(shared_settings().parent_path().c_str(), &dir), 0);
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  EXPECT_EQ(dir.st_mode & 07777, 0700u);

  auto created = run_try({"create", "plan", "--file", std::string(VL_SOURCE_DIR) + "/sandbox/examples/plan.json"});
  ASSERT_TRUE(created.exited_with(0)) << created.describe();
  EXPECT_EQ(created.err, "");
  const auto at = created.out.find("\"id\": \"");
  ASSERT_NE(at, std::string::npos) << created.out;
  const std::string id = created.out.substr(at + 7, created.out.find('"', at + 7) - at - 7);

  auto read = run_try({"get", "plan", "--id", id});
  ASSERT_TRUE(read.exited_with(0)) << read.describe();
  EXPECT_EQ(read.err, "");
  EXPECT_NE(read.out.find("\"name\": \"Tour plan\""), std::string::npos) << read.out;

  sandbox.stop(SIGINT);
  EXPECT_FALSE(fs::exists(shared_settings())) << "the settings outlived the sandbox";
  auto alone = run_try({"get", "plan", "--id", id});
  EXPECT_TRUE(alone.exited_with(1)) << alone.describe();
  EXPECT_EQ(alone.err, std::string(kOwnSandbox) + "Error: request failed: Plan " + id + " not found\n");
  expect_user_config_untouched_and_nothing_left();
}

// Settings left by a sandbox that was killed, or naming a port where
// something else answers, do not stop a run: it starts its own sandbox.
TEST_F(TryScriptTest, SettingsOfASandboxThatIsGoneAreIgnored) {
  testing::TempDir scratch;
  ScriptSandbox killed(testing::base_env(home_.path()), scratch.path());
  ASSERT_TRUE(killed.wait_for(shared_settings())) << killed.log();
  const std::string left = testing::read_file_at(shared_settings());
  killed.stop(SIGKILL);
  ASSERT_EQ(testing::read_file_at(shared_settings()), left);

  // A sandbox that answers, but not to the key the settings name.
  SandboxProcess other(scratch.path());
  const std::string other_key = "MD_API_HOST=" + other.url() + "\nMD_API_KEY=not-its-key\nMD_CUSTOMER_ID=c-1\n";
  for (const std::string& settings : {left, other_key, std::string("not settings\n")}) {
    ASSERT_TRUE(testing::write_file_at(shared_settings(), settings, 0600));
    auto r = run_try({"get", "plan", "--id", "plan-1"});
    ASSERT_TRUE(r.exited_with(0)) << settings << r.describe();
    EXPECT_EQ(r.err, kOwnSandbox);
    EXPECT_NE(r.out.find("\"name\": \"Weekly Linux\""), std::string::npos) << r.out;
  }
  expect_user_config_untouched_and_nothing_left();
}

// A run that finds the program built shows the program's output and nothing
// else but the line on its sandbox: the build tools stay silent when there is
// nothing to build.
TEST_F(TryScriptTest, ARunWithTheProgramUpToDatePrintsOnlyTheProgramsOutput) {
  // The tree these tests were built in holds the program, up to date.
  auto built = run_try({"get", "plan", "--id", "plan-1"}, VL_BINARY_DIR);
  ASSERT_TRUE(built.exited_with(0)) << built.describe();
  EXPECT_EQ(built.err, kOwnSandbox);
  auto direct = run_try({"get", "plan", "--id", "plan-1"});
  ASSERT_TRUE(direct.exited_with(0)) << direct.describe();
  EXPECT_EQ(built.out, direct.out);
  expect_user_config_untouched_and_nothing_left();
}

// A run builds what `cmake --install` copies, not the program alone, so the
// tree installs after it. The files the install takes from the docs are
// removed first, as in a tree where only the program was built.
TEST_F(TryScriptTest, ARunBuildsWhatInstallingTakes) {
  const fs::path docs = fs::path(VL_BINARY_DIR) / "docs";
  for (const char* made : {"docs.stamp", "completion", "pkg/changelog.gz"}) fs::remove_all(docs / made);
  auto built = run_try({"version"}, VL_BINARY_DIR);
  ASSERT_TRUE(built.exited_with(0)) << built.describe();

  testing::TempDir prefix;
  testing::RunOptions opts;
  opts.program = VL_CMAKE_PATH;
  opts.timeout = std::chrono::minutes(2);
  auto installed = testing::run_cli({"--install", VL_BINARY_DIR, "--prefix", prefix.path().string()},
                                    testing::base_env(home_.path()), opts);
  ASSERT_TRUE(installed.exited_with(0)) << installed.describe();
  for (const char* file : {"bin/vl-mendora-cli", "share/bash-completion/completions/vl-mendora-cli",
                           "share/man/man1/vl-mendora-cli.1.gz", "share/doc/vl-mendora-cli/changelog.gz"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  expect_user_config_untouched_and_nothing_left();
}

}  // namespace
}  // namespace vl::contract
