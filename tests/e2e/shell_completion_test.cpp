// The installed completion files in real interactive shells on a terminal,
// bash, zsh and fish, each loading its file as it would from the package:
// an id completed from a part of its name by asking a fake service, the
// names and the flags' help beside the offers, and without a credential no
// offer at all (not even file names) and nothing printed.

#include <gtest/gtest.h>

#include <string>

#include "e2e/cli_fixture.hpp"
#include "support/completion_shells.hpp"
#include "support/pty_session.hpp"

namespace vl::e2e {
namespace {
// Named, so that the other tests of a unity batch meet none of these.
namespace shell_completion {

using testing::Reply;

constexpr const char* kMachines = R"({"data":{"machinesBatch":{"machines":[{"id":"m-0001","name":"acme-web-0001"},)"
                                  R"({"id":"m-0002","name":"acme-db-0002"}]}}})";

using testing::CompletionShell;

class ShellCompletionTest : public CliTest, public ::testing::WithParamInterface<CompletionShell> {
 protected:
  void SetUp() override {
    testing::install_completion_shells(home_);
    // A file the shell would offer if it fell back on file names.
    home_.write_file("web-notes.txt", "");
  }

  // Starts the shell, waits for its prompt and types `typed`; `check` then
  // reads what the shell drew after the prompt.
  void type(const std::string& typed, const testing::ShellCheck& check) const {
    testing::type_in_shell(GetParam(), home_.path(), env(testing::completion_shell_env(home_.path())), typed, check);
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

std::string shell_name(const ::testing::TestParamInfo<CompletionShell>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Shells, ShellCompletionTest,
                         ::testing::Values(testing::bash_shell(), testing::zsh_shell(), testing::fish_shell()),
                         shell_name);
INSTANTIATE_TEST_SUITE_P(Shells, DescribingShellTest, ::testing::Values(testing::zsh_shell(), testing::fish_shell()),
                         shell_name);

}  // namespace shell_completion
}  // namespace
}  // namespace vl::e2e
