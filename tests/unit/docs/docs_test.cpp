// The program's manual pages and completion script are made from the real
// command tree: a page for every leaf command with its flags, the settings
// with their environment variables, and the script bash_completion prints.

#include "docs/docs.hpp"

#include <gtest/gtest.h>

#include <map>

#include "cmd/root/root.hpp"
#include "platform/cmdline/manpage.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace vl::docs {
namespace {

std::map<std::string, std::string> pages_by_name() {
  std::map<std::string, std::string> out;
  for (auto& page : ManPages("2026-01-02")) {
    EXPECT_TRUE(out.emplace(page.name, page.text).second) << "two pages named " << page.name;
  }
  return out;
}

// Flag names as they appear in a page's headings.
std::string roff_flag(const std::string& name) {
  std::string out = "\\fB\\-\\-";
  for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out + "\\fR";
}

struct Tree {
  vl::StringOutput out;
  cmd::root::Tree tree = cmd::root::createRootCmd(out, "/home/op");
  Tree() { cmdline::InitDefaultHelp(*tree.root); }
};

TEST(Docs, EveryLeafCommandHasAPageWithItsUsageAndFlags) {
  const auto pages = pages_by_name();
  Tree t;
  const auto leaves = cmdline::LeafCommands(*t.tree.root);
  ASSERT_GT(leaves.size(), 10u);
  EXPECT_EQ(pages.size(), leaves.size() + 1);
  ASSERT_TRUE(pages.contains("vl-mendora-cli.1"));
  for (const cmdline::Command* leaf : leaves) {
    const std::string name = cmdline::ManPageName(*leaf) + ".1";
    auto it = pages.find(name);
    ASSERT_NE(it, pages.end()) << name;
    const std::string& page = it->second;
    std::string title = cmdline::roff_text(cmdline::ManPageName(*leaf));
    title.pop_back();
    EXPECT_NE(page.find(".SH NAME\n" + title + " \\- "), std::string::npos) << name;
    for (const cmdline::Flag* flag : leaf->VisibleFlags()) {
      EXPECT_NE(page.find(roff_flag(flag->Name)), std::string::npos) << name << " lacks --" << flag->Name;
    }
    EXPECT_NE(page.find(".SH \"EXIT STATUS\""), std::string::npos) << name;
    EXPECT_NE(page.find(".BR vl\\-mendora\\-cli (1)"), std::string::npos) << name;
  }
  EXPECT_NE(pages.at("vl-mendora-cli-list-machines.1").find(".B vl\\-mendora\\-cli list machines\n[flags]\n"),
            std::string::npos);
}

TEST(Docs, TheProgramPageNamesTheSettingsTheirVariablesAndTheFiles) {
  const std::string page = pages_by_name().at("vl-mendora-cli.1");
  const std::string expected[] = {
      ".TP\n\\fBapi\\-host\\fR\nFlag \\-\\-api\\-host, environment variable MD_API_HOST",
      ".TP\n\\fBoauth\\-domain\\fR\nFlag \\-\\-oauth\\-domain, environment variable MD_OAUTH_DOMAIN",
      ".TP\n\\fBoauth\\-client\\-id\\fR\nFlag \\-\\-oauth\\-client\\-id, environment variable MD_OAUTH_CLIENT_ID",
      ".TP\n\\fBcustomer\\-id\\fR\nFlag \\-\\-customer\\-id, environment variable MD_CUSTOMER_ID",
      ".TP\n\\fBapi\\-key\\fR\nFlag \\-\\-api\\-key, environment variable MD_API_KEY",
      ".TP\n\\fBMD_API_KEY\\fR\n",
      "~/.vl\\-mendora\\-cli",
      "$XDG_CACHE_HOME/vl\\-oauth\\-cli/.token\\-<hash>",
      ".SH COMMANDS\n",
      "See \\fBvl\\-mendora\\-cli\\-list\\-machines\\fR(1).",
      roff_flag("log-level"),
  };
  for (const auto& part : expected) EXPECT_NE(page.find(part), std::string::npos) << part;
  // --config and --log-level are no settings of the store: no variable.
  EXPECT_EQ(page.find("MD_CONFIG"), std::string::npos);
  EXPECT_EQ(page.find("MD_LOG_LEVEL"), std::string::npos);
}

TEST(Docs, TheCompletionScriptIsWhatBashCompletionPrints) {
  vl::testing::TempDir home;
  vl::StringOutput out;
  vl::StringOutput err;
  auto tree = cmd::root::createRootCmd(out, home.path().string());
  ASSERT_TRUE(cmdline::Execute(*tree.root, {"bash_completion"}, out, err)) << err.text();
  EXPECT_EQ(CompletionScript(), out.text());
}

// groff finds no fault in any page (lintian checks the same).
TEST(Docs, EveryPageRendersWithoutWarnings) {
  vl::testing::TempDir dir;
  vl::testing::TempDir home;
  ASSERT_TRUE(WriteDocs((dir / "man1").string(), (dir / "completion").string(), "2026-01-02"));
  for (const auto& page : ManPages("2026-01-02")) {
    vl::testing::RunOptions opts;
    opts.program = "/usr/bin/groff";
    auto r = vl::testing::run_cli({"-man", "-Tutf8", "-ww", "-z", (dir / "man1" / page.name).string()},
                                  vl::testing::base_env(home.path()), opts);
    EXPECT_TRUE(r.exited_with(0)) << page.name << ": " << r.describe();
    EXPECT_EQ(r.err, "") << page.name;
  }
}

}  // namespace
}  // namespace vl::docs
