// The installed completion files in real interactive shells on a terminal,
// bash, zsh and fish, against the sandbox of the service: a part of a
// machine's name completes to that machine's id, and without a credential
// nothing is offered (not even file names), nothing printed and nothing sent.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "contract/sandbox_process.hpp"
#include "support/completion_shells.hpp"
#include "support/pty_session.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace vl::contract {
namespace {
// Named, so that the other tests of a unity batch meet none of these.
namespace sandbox_shell_completion {

using testing::CompletionShell;

// A machine of the fixture's fleet (names "acme-web-NNNN", ids "m-NNNN"),
// within the first page the completion reads; the part of its name is in no
// other name of that page.
constexpr const char* kNamePart = "web-0417";
constexpr const char* kMachineId = "m-0417";

class SandboxShellCompletionTest : public ::testing::TestWithParam<CompletionShell> {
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

  void SetUp() override {
    ASSERT_FALSE(sandbox->url().empty()) << "the sandbox did not start";
    testing::install_completion_shells(home_);
    // A file the shell would offer if it fell back on file names.
    home_.write_file(std::string(kNamePart) + "-notes.txt", "");
    sandbox->take_requests();
  }

  // The shell's environment with the sandbox's MD_ settings, less `without`.
  [[nodiscard]] testing::Env env(const std::string& without = {}) const {
    testing::Env e = testing::base_env(home_.path());
    for (const auto& [k, v] : sandbox->settings()) e[k] = v;
    for (const auto& [k, v] : testing::completion_shell_env(home_.path())) e[k] = v;
    e.erase(without);
    return e;
  }

  static std::unique_ptr<testing::TempDir> scratch;
  static std::unique_ptr<SandboxProcess> sandbox;
  testing::TempDir home_;
};

std::unique_ptr<testing::TempDir> SandboxShellCompletionTest::scratch;
std::unique_ptr<SandboxProcess> SandboxShellCompletionTest::sandbox;

// The completed line is then run: the sandbox finds the machine only when
// the line holds its id.
TEST_P(SandboxShellCompletionTest, APartOfAMachinesNameCompletesToItsId) {
  const std::string typed = std::string("vl-mendora-cli get machine --id ") + kNamePart + "\t";
  testing::type_in_shell(GetParam(), home_.path(), env(), typed, [](testing::PtySession& t, std::size_t from) {
    ASSERT_TRUE(t.wait_for(kMachineId, from, std::chrono::seconds(20)));
    t.send("\r");
    EXPECT_TRUE(t.wait_for(std::string("\"acme-") + kNamePart + "\"", from, std::chrono::seconds(20)));
  });
  const auto requests = sandbox->take_requests();
  ASSERT_EQ(requests.size(), 2u) << sandbox->log_text();
  EXPECT_EQ(requests[0].operations, std::vector<std::string>{"machinesBatch"});
  EXPECT_EQ(requests[1].operations, std::vector<std::string>{"machine"});
  for (const auto& r : requests) {
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
  }
}

// No API key and no token file: nothing offered, not even the file whose
// name starts with the word, and nothing printed; the Z typed after TAB
// follows the word directly.
TEST_P(SandboxShellCompletionTest, WithoutACredentialNothingIsOfferedOrPrinted) {
  const std::string typed = std::string("vl-mendora-cli get machine --id ") + kNamePart + "\tZ";
  testing::type_in_shell(GetParam(), home_.path(), env("MD_API_KEY"), typed,
                         [](testing::PtySession& t, std::size_t from) {
                           EXPECT_TRUE(t.wait_for(std::string(kNamePart) + "Z", from, std::chrono::seconds(20)));
                           const std::string drawn = t.output().substr(from);
                           EXPECT_EQ(drawn.find("-notes"), std::string::npos) << drawn;
                           EXPECT_EQ(drawn.find(kMachineId), std::string::npos) << drawn;
                           EXPECT_EQ(drawn.find("Error"), std::string::npos) << drawn;
                         });
  EXPECT_TRUE(sandbox->take_requests().empty());
}

std::string shell_name(const ::testing::TestParamInfo<CompletionShell>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Shells, SandboxShellCompletionTest,
                         ::testing::Values(testing::bash_shell(), testing::zsh_shell(), testing::fish_shell()),
                         shell_name);

}  // namespace sandbox_shell_completion
}  // namespace
}  // namespace vl::contract
