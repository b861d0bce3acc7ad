// The completion script of the real command tree, sourced in bash.

#include <gtest/gtest.h>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

class CompletionTest : public CliTest {
 protected:
  // Completes `line` (its last word is the word being completed) and returns
  // the sorted candidates, one per line.
  std::string complete(const std::string& line) {
    const std::string script =
        "source " + (home_.path() / "comp.bash").string() +
        "\nfn=$(complete -p vl-mendora-cli | sed -E 's/.* -F ([^ ]+) .*/\\1/')\n"
        "COMP_LINE='" + line + "'\nread -ra COMP_WORDS <<< \"$COMP_LINE\"\n"
        "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')\n"
        "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\nCOMP_POINT=${#COMP_LINE}\n"
        "$fn vl-mendora-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
    testing::RunOptions opts;
    opts.program = "/bin/bash";
    auto r = testing::run_cli({"--norc", "--noprofile", "-c", script}, env(), opts);
    EXPECT_TRUE(r.exited_with(0)) << r.describe();
    return r.out;
  }
};

TEST_F(CompletionTest, CompletesCommandWordsAndFlagsAtEveryLevel) {
  auto gen = run({"bash_completion"});
  ASSERT_TRUE(gen.exited_with(0)) << gen.describe();
  EXPECT_EQ(gen.err, "");
  home_.write_file("comp.bash", gen.out);

  EXPECT_EQ(complete("vl-mendora-cli ge"), "get\n");
  EXPECT_EQ(complete("vl-mendora-cli p"), "pipeline\nplan\n");
  EXPECT_EQ(complete("vl-mendora-cli get "), "event\nhook_output\nmachine\nnotification_group\npipeline\nplan\nupdate_log\n");
  EXPECT_EQ(complete("vl-mendora-cli e"), "event\n");
  EXPECT_EQ(complete("vl-mendora-cli list e"), "events\n");
  EXPECT_EQ(complete("vl-mendora-cli delete e"), "event\n");
  std::string members = complete("vl-mendora-cli event ");
  for (const char* member :
       {"all\n", "approve\n", "change_status\n", "create_scan_event\n", "dashboard\n", "partial_patch\n"}) {
    EXPECT_NE(members.find(member), std::string::npos) << member << members;
  }
  // The dashboard's required flags first, then all of them.
  std::string required = complete("vl-mendora-cli event dashboard --");
  EXPECT_NE(required.find("--start"), std::string::npos) << required;
  EXPECT_NE(required.find("--end"), std::string::npos) << required;
  std::string all = complete("vl-mendora-cli event dashboard --start s --end e --");
  for (const char* flag : {"--fields", "--status", "--start", "--end"}) {
    EXPECT_NE(all.find(flag), std::string::npos) << flag << "\n" << all;
  }
  EXPECT_EQ(complete("vl-mendora-cli pipeline m"), "move_plan\n");
  EXPECT_EQ(complete("vl-mendora-cli cu"), "customer\n");
  EXPECT_EQ(complete("vl-mendora-cli customer "),
            "check-onboarding\ndelete-installer-key\ngenerate-installer-key\nlist-installer-keys\nonboard\n");
  EXPECT_EQ(complete("vl-mendora-cli list cu"), "customers\n");
  EXPECT_EQ(complete("vl-mendora-cli create a"), "apikey\n");
  EXPECT_NE(complete("vl-mendora-cli customer onboard --").find("--file"), std::string::npos);
  EXPECT_EQ(complete("vl-mendora-cli conf"), "config\nconfigure\n");
  EXPECT_EQ(complete("vl-mendora-cli cf"), "cfg\n");
  // A leaf offers its required flag first; all its flags once it is given.
  EXPECT_NE(complete("vl-mendora-cli get machine --").find("--id"), std::string::npos);
  std::string flags = complete("vl-mendora-cli get machine --id x --");
  for (const char* flag : {"--api-key", "--customer-id", "--log-level", "--help", "--config"}) {
    EXPECT_NE(flags.find(flag), std::string::npos) << flag << "\n" << flags;
  }
}

}  // namespace
}  // namespace vl::e2e
