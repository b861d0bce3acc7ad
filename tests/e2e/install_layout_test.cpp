// What `cmake --install` puts under a prefix: the executable, which is the
// whole program and needs no file of its own beside it, and the files under
// share/ (completion, manual pages, documentation).

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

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

  std::string loaded_in_zsh(std::string lines, const std::string& data_dir) const;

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

// A page read back as installed: gzip's output, with the roff escapes of
// the names in it ("\-") undone.
std::string installed_page(const fs::path& file) {
  testing::RunOptions opts;
  opts.program = "/bin/gzip";
  auto r = testing::run_cli({"-dc", file.string()}, {}, opts);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  std::string out;
  for (size_t i = 0; i < r.out.size(); ++i) {
    if (r.out.compare(i, 2, "\\-") == 0) ++i;
    out += r.out[i];
  }
  return out;
}

// The lines the completion page gives for ~/.zshrc: those after it says so,
// up to the paragraph's end.
std::string zsh_lines(const std::string& page) {
  const std::string lead = "~/.zshrc, in place of any compinit line:\n";
  const auto at = page.find(lead);
  if (at == std::string::npos) return "";
  std::string out;
  for (size_t from = at + lead.size(); from < page.size();) {
    const size_t end = page.find('\n', from);
    const std::string line = page.substr(from, end - from);
    from = end == std::string::npos ? page.size() : end + 1;
    if (line == ".br") continue;
    if (line.starts_with(".")) break;
    out += line + "\n";
  }
  return out;
}

// The completion function zsh takes for vl-mendora-cli after running
// `lines` with `data_dir` under the staging root of the install.
std::string InstallLayoutTest::loaded_in_zsh(std::string lines, const std::string& data_dir) const {
  EXPECT_NE(lines.find("compinit"), std::string::npos) << lines;
  const auto dir_at = lines.find("(" + data_dir + "/zsh/");
  if (dir_at == std::string::npos) {
    ADD_FAILURE() << "the lines name no directory below " << data_dir << ":\n" << lines;
    return "";
  }
  lines.insert(dir_at + 1, tree_.path().string());
  testing::RunOptions zsh;
  zsh.program = "/usr/bin/zsh";
  auto r = testing::run_cli({"-f", "-c", lines + "print -r -- $_comps[vl-mendora-cli]"}, env(), zsh);
  EXPECT_TRUE(r.exited_with(0)) << lines << "\n" << r.describe();
  return r.out;
}

// The pages name the files installed with them where this install put them,
// below the prefix the tree was configured with: installed into a staging
// root (DESTDIR), each named file is found there.
TEST_F(InstallLayoutTest, ThePagesNameTheFilesWhereTheInstallPutsThem) {
  testing::RunOptions opts;
  opts.program = VL_CMAKE_PATH;
  opts.timeout = std::chrono::minutes(2);
  auto installed = testing::run_cli({"--install", VL_BINARY_DIR}, env({{"DESTDIR", tree_.path().string()}}), opts);
  ASSERT_TRUE(installed.exited_with(0)) << installed.describe();

  fs::path man1;
  for (const auto& entry : fs::recursive_directory_iterator(tree_.path())) {
    if (entry.path().filename() == "vl-mendora-cli-create-plan.1.gz") man1 = entry.path().parent_path();
  }
  ASSERT_FALSE(man1.empty()) << "no pages installed";
  const std::string create_plan = installed_page(man1 / "vl-mendora-cli-create-plan.1.gz");
  const std::string tail = "/doc/vl-mendora-cli/examples/plan.json";
  const auto file_at = create_plan.find("--file /");
  ASSERT_NE(file_at, std::string::npos) << create_plan;
  const std::string sample =
      create_plan.substr(file_at + 7, create_plan.find_first_of(" \n", file_at + 7) - file_at - 7);
  ASSERT_TRUE(sample.ends_with(tail)) << sample;
  EXPECT_TRUE(fs::is_regular_file(tree_.path().string() + sample)) << sample;
  const std::string data_dir = sample.substr(0, sample.size() - tail.size());

  // The completion page names the scripts there too, and the line it gives
  // zsh finds the completion function.
  const std::string completion = installed_page(man1 / "vl-mendora-cli-bash_completion.1.gz");
  for (const std::string& file : {data_dir + "/bash-completion/completions/vl-mendora-cli",
                                  data_dir + "/zsh/vendor-completions/_vl-mendora-cli"}) {
    EXPECT_NE(completion.find(file), std::string::npos) << file << "\n" << completion;
    EXPECT_TRUE(fs::is_regular_file(tree_.path().string() + file)) << file;
  }
  EXPECT_NE(completion.find(data_dir + "/fish/vendor_completions.d/vl-mendora-cli.fish"), std::string::npos)
      << completion;
  EXPECT_EQ(loaded_in_zsh(zsh_lines(completion), data_dir), "_vl-mendora-cli\n");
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
