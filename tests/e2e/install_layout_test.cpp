// What `cmake --install` puts under a prefix: the executable, which is the
// whole program and needs no file of its own beside it, and the files under
// share/ (completion, manual pages, documentation).

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

class InstallLayoutTest : public CliTest {
 protected:
  // Lists machines through `exe`, run from another folder.
  testing::RunResult list_machines(const fs::path& exe) const {
    testing::RunOptions opts;
    opts.program = exe.string();
    opts.cwd = home_.path();
    return testing::run_cli({"--api-host", server_.url(), "--api-key", "k", "--customer-id", "c", "list", "machines"},
                            env(), opts);
  }

  void expect_lists_machines(const fs::path& exe) {
    server_.push(Reply::json(R"({"data":{"machinesBatch":{"machines":[{"id":"m1"}]}}})"));
    auto r = list_machines(exe);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_NE(r.out.find("\"id\": \"m1\""), std::string::npos) << r.out;
    EXPECT_EQ(server_.request_count(), 1u);
  }

  testing::TempDir tree_;
};

// Every file installed, relative to the prefix: the executable alone in
// bin/, nothing in lib/, the rest under share/.
TEST_F(InstallLayoutTest, TheInstallHoldsTheProgramAloneAndItsSharedFiles) {
  const fs::path prefix = tree_ / "usr";
  testing::RunOptions opts;
  opts.program = VL_CMAKE_PATH;
  opts.timeout = std::chrono::minutes(2);
  auto installed = testing::run_cli({"--install", VL_BINARY_DIR, "--prefix", prefix.string()}, env(), opts);
  ASSERT_TRUE(installed.exited_with(0)) << installed.describe();

  std::set<std::string> top;
  for (const auto& entry : fs::directory_iterator(prefix)) top.insert(entry.path().filename());
  EXPECT_EQ(top, (std::set<std::string>{"bin", "share"}));
  std::set<std::string> bin;
  for (const auto& entry : fs::directory_iterator(prefix / "bin")) bin.insert(entry.path().filename());
  EXPECT_EQ(bin, std::set<std::string>{"vl-mendora-cli"});

  const char* shared[] = {
      "share/bash-completion/completions/vl-mendora-cli",
      "share/zsh/vendor-completions/_vl-mendora-cli",
      "share/man/man1/vl-mendora-cli.1.gz",
      "share/man/man1/vl-mendora-cli-list-machines.1.gz",
      "share/doc/vl-mendora-cli/copyright",
      "share/doc/vl-mendora-cli/changelog.gz",
      "share/doc/vl-mendora-cli/examples/plan.json",
      "share/lintian/overrides/vl-mendora-cli",
  };
  for (const char* f : shared) EXPECT_TRUE(fs::is_regular_file(prefix / f)) << f;
  expect_lists_machines(prefix / "bin/vl-mendora-cli");
}

// The executable copied on its own, with no other file anywhere near it,
// still sends requests.
TEST_F(InstallLayoutTest, TheExecutableCopiedAloneSendsRequests) {
  const fs::path exe = tree_ / "bin/vl-mendora-cli";
  fs::create_directories(exe.parent_path());
  fs::copy_file(testing::cli_path(), exe);
  expect_lists_machines(exe);
}

}  // namespace
}  // namespace vl::e2e
