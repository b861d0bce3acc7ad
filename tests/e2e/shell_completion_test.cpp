// The installed completion files in real interactive shells on a terminal,
// bash, zsh and fish, each loading its file as it would from the package:
// an id completed from a part of its name by asking a fake service, the
// names and the flags' help beside the offers, and without a credential no
// offer at all (not even file names) and nothing printed.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"
#include "support/pty_session.hpp"

namespace vl::e2e {
namespace {
// Named, so that the other tests of a unity batch meet none of these.
namespace shell_completion {

using testing::Reply;
namespace fs = std::filesystem;

constexpr const char* kMachines = R"({"data":{"machinesBatch":{"machines":[{"id":"m-0001","name":"acme-web-0001"},)"
                                  R"({"id":"m-0002","name":"acme-db-0002"}]}}})";

const fs::path kDocs = fs::path(VL_BINARY_DIR) / "docs";

// One shell, started as a user whose shell loads the package's file.
struct Shell {
  std::string name;
  std::string program;
  std::vector<std::string> args;
  std::string prompt;
};

// Names the shell in gtest's messages.
void PrintTo(const Shell& shell, std::ostream* os) { *os << shell.name; }

const Shell kBash = {"bash", "/bin/bash", {"--noprofile", "--rcfile", "@HOME@/.bashrc", "-i"}, "$ "};
const Shell kZsh = {"zsh", "/usr/bin/zsh", {"-i"}, "% "};
const Shell kFish = {"fish", "/usr/bin/fish", {"-i"}, "> "};

class ShellCompletionTest : public CliTest, public ::testing::WithParamInterface<Shell> {
 protected:
  void SetUp() override {
    const fs::path share = home_ / "share";
    fs::create_directories(share / "bash-completion/completions");
    fs::create_directories(share / "zsh/vendor-completions");
    fs::create_directories(share / "fish/vendor_completions.d");
    fs::copy_file(kDocs / "completion/vl-mendora-cli", share / "bash-completion/completions/vl-mendora-cli");
    fs::copy_file(kDocs / "zsh/_vl-mendora-cli", share / "zsh/vendor-completions/_vl-mendora-cli");
    fs::copy_file(kDocs / "fish/vl-mendora-cli.fish", share / "fish/vendor_completions.d/vl-mendora-cli.fish");
    const std::string home = home_.path().string();
    // bash-completion sources the file named after the command.
    home_.write_file(".bashrc", "PS1='$ '\nbind 'set bell-style none'\ncd " + home + "\nsource " + home +
                                    "/share/bash-completion/completions/vl-mendora-cli\n");
    home_.write_file(".zshrc", "fpath=(" + home +
                                   "/share/zsh/vendor-completions $fpath)\n"
                                   "autoload -U compinit && compinit -u -D\nPS1='%% '\nunsetopt beep\ncd " +
                                   home + "\n");
    // fish finds vendor_completions.d below XDG_DATA_DIRS by itself.
    home_.write_file("config/fish/config.fish",
                     "set -g fish_greeting\nfunction fish_prompt; echo -n '> '; end\ncd " + home + "\n");
    // A file the shell would offer if it fell back on file names.
    home_.write_file("web-notes.txt", "");
  }

  [[nodiscard]] testing::Env shell_env() const {
    const std::string bin = fs::path(testing::cli_path()).parent_path().string();
    return env({{"PATH", bin + ":" + testing::kMinimalPath},
                {"TERM", "xterm"},
                {"ZDOTDIR", home_.path().string()},
                {"XDG_CONFIG_HOME", (home_ / "config").string()},
                {"XDG_DATA_DIRS", (home_ / "share").string()},
                {"XDG_CACHE_HOME", (home_ / "cache").string()}});
  }

  // Starts the shell, waits for its prompt and types `typed`; `check` then
  // reads what the shell drew after the prompt.
  void type(const std::string& typed, const std::function<void(testing::PtySession&, std::size_t)>& check) const {
    const Shell& shell = GetParam();
    std::vector<std::string> args;
    for (const auto& a : shell.args) args.push_back(a == "@HOME@/.bashrc" ? (home_ / ".bashrc").string() : a);
    testing::PtySession session(shell.program, args, shell_env(), 250);
    ASSERT_TRUE(session.wait_for(shell.prompt, 0, std::chrono::seconds(20))) << shell.name;
    const std::size_t from = session.output().size();
    session.send(typed);
    check(session, from);
  }

  [[nodiscard]] std::string line_with_service(const std::string& rest) const {
    return "vl-mendora-cli --api-host " + server_.url() + " --api-key k --customer-id c " + rest;
  }
};

TEST_P(ShellCompletionTest, APartOfTheNameCompletesTheId) {
  server_.push(Reply::json(kMachines));
  type(line_with_service("get machine --id web\t"), [](testing::PtySession& t, std::size_t from) {
    EXPECT_TRUE(t.wait_for("m-0001", from, std::chrono::seconds(10)));
  });
  ASSERT_EQ(server_.request_count(), 1u);
  EXPECT_NE(server_.graphql(0).query.find("machinesBatch"), std::string::npos);
  EXPECT_NE(server_.graphql(0).variables.find(R"("customer_id":"c")"), std::string::npos);
}

// bash lists the offers alone; zsh and fish show what each one is.
class DescribingShellTest : public ShellCompletionTest {};

TEST_P(DescribingShellTest, TheNamesAndTheFlagsHelpAreShownBeside) {
  server_.push(Reply::json(kMachines));
  // zsh puts in what the ids share at the first TAB and lists them at the
  // second; fish lists them at once.
  type(line_with_service("get machine --id acme\t\t"), [](testing::PtySession& t, std::size_t from) {
    EXPECT_TRUE(t.wait_for("acme-web-0001", from, std::chrono::seconds(10)));
    EXPECT_TRUE(t.wait_for("acme-db-0002", from, std::chrono::seconds(10)));
  });
  type("vl-mendora-cli get machine --\t", [](testing::PtySession& t, std::size_t from) {
    EXPECT_TRUE(t.wait_for("Machine ID", from, std::chrono::seconds(10)));
  });
}

// No API key and no token file: nothing offered, not even the file whose
// name starts with the word, and nothing printed; the Z typed after TAB
// follows the word directly.
TEST_P(ShellCompletionTest, WithoutACredentialNothingIsOfferedOrPrinted) {
  const std::string line = "vl-mendora-cli --api-host " + server_.url() + " --customer-id c get machine --id web";
  type(line + "\tZ", [](testing::PtySession& t, std::size_t from) {
    EXPECT_TRUE(t.wait_for("webZ", from, std::chrono::seconds(10)));
    const std::string drawn = t.output().substr(from);
    EXPECT_EQ(drawn.find("web-notes"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("Error"), std::string::npos) << drawn;
  });
  EXPECT_EQ(server_.request_count(), 0u);
}

std::string shell_name(const ::testing::TestParamInfo<Shell>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Shells, ShellCompletionTest, ::testing::Values(kBash, kZsh, kFish), shell_name);
INSTANTIATE_TEST_SUITE_P(Shells, DescribingShellTest, ::testing::Values(kZsh, kFish), shell_name);

}  // namespace shell_completion
}  // namespace
}  // namespace vl::e2e
