// The program's manual pages and completion script are made from the real
// command tree: a page for every leaf command with its flags, the settings
// with their environment variables, and the script bash_completion prints.

#include "docs/docs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "cmd/root/root.hpp"
#include "docs/command_docs.hpp"
#include "platform/cmdline/manpage.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace vl::docs {
namespace {

// Indexes the pages by file name. emplace refuses a name that is already there, so a duplicate
// fails the expectation and the first page is kept. The date is fixed so that the page texts do
// not depend on the day of the run.
std::map<std::string, std::string> pages_by_name() {
  std::map<std::string, std::string> out;
  for (auto& page : man_pages("2026-01-02")) {
    EXPECT_TRUE(out.emplace(page.name, page.text).second) << "two pages named " << page.name;
  }
  return out;
}

// Flag names as they appear in a page's headings.
std::string roff_flag(const std::string& name) {
  // Hyphens are escaped as in the pages: "log-level" gives \fB\-\-log\-level\fR. The closing \fR
  // is part of the search text, so a flag is not found merely because a longer flag starts with
  // its name.
  std::string out = "\\fB\\-\\-";
  for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out + "\\fR";
}

// A command tree of the test's own, to compare with the pages. Members are initialized in order of
// declaration, so out exists before createRootCmd receives it and is destroyed after the tree. The
// constructor runs init_default_help before a test reads commands or flags.
struct Tree {
  vl::StringOutput out;
  cmd::root::Tree tree = cmd::root::createRootCmd(out, "/home/op");
  Tree() { cmdline::init_default_help(*tree.root); }
};

TEST(Docs, EveryLeafCommandHasAPageWithItsUsageAndFlags) {
  const auto pages = pages_by_name();
  Tree t;
  const auto leaves = cmdline::leaf_commands(*t.tree.root);
  // Without a lower bound, an empty list of leaves would let the loop below pass without checking
  // anything.
  ASSERT_GT(leaves.size(), 10u);
  // Groups have pages too.
  EXPECT_EQ(pages.size(), cmdline::all_commands(*t.tree.root).size() + 1);
  // The program's own page is the one added to the count above, because all_commands does not
  // include the root.
  ASSERT_TRUE(pages.contains("vl-mendora-cli.1"));
  for (const cmdline::Command* leaf : leaves) {
    const std::string name = cmdline::man_page_name(*leaf) + ".1";
    auto it = pages.find(name);
    ASSERT_NE(it, pages.end()) << name;
    const std::string& page = it->second;
    std::string title = cmdline::roff_text(cmdline::man_page_name(*leaf));
    // In the NAME line the title is followed directly by " \- ", so the last character of
    // roff_text's result has to go before the two are joined.
    title.pop_back();
    EXPECT_NE(page.find(".SH NAME\n" + title + " \\- "), std::string::npos) << name;
    for (const cmdline::Flag* flag : leaf->visible_flags()) {
      EXPECT_NE(page.find(roff_flag(flag->Name)), std::string::npos) << name << " lacks --" << flag->Name;
    }
    EXPECT_NE(page.find(".SH \"EXIT STATUS\""), std::string::npos) << name;
    EXPECT_NE(page.find(".BR vl\\-mendora\\-cli (1)"), std::string::npos) << name;
  }
  EXPECT_NE(pages.at("vl-mendora-cli-list-machines.1").find(".B vl\\-mendora\\-cli list machines\n[flags]\n"),
            std::string::npos);
}

// The expected parts are raw roff, with escaped hyphens and line breaks. This ties each setting to
// its own .TP entry and to the variable named on the line after it; a mention elsewhere in the
// page would not match.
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
  // The command runs inside this process on a tree that writes to out, so its output can be
  // compared with completion_script() byte for byte. A failed run stops the test here and shows
  // the error text.
  ASSERT_TRUE(cmdline::Execute(*tree.root, {"bash_completion"}, out, err)) << err.text();
  EXPECT_EQ(completion_script(), out.text());
}

// groff finds no fault in any page (lintian checks the same).
TEST(Docs, EveryPageRendersWithoutWarnings) {
  vl::testing::TempDir dir;
  vl::testing::TempDir home;
  // Only the names of the second man_pages call are used; groff reads the files written here.
  // Failing to write them ends the test, as every run below would then fail for the same reason.
  ASSERT_TRUE(write_docs((dir / "man1").string(), (dir / "completion").string(), (dir / "zsh").string(), "2026-01-02"));
  for (const auto& page : man_pages("2026-01-02")) {
    vl::testing::RunOptions opts;
    opts.program = "/usr/bin/groff";
    // With -z groff formats the page but prints nothing, and -ww turns on all its warnings. The
    // expectation of an empty err is therefore what catches a warning, since groff can warn and
    // still exit with 0.
    auto r = vl::testing::run_cli({"-man", "-Tutf8", "-ww", "-z", (dir / "man1" / page.name).string()},
                                  vl::testing::base_env(home.path()), opts);
    EXPECT_TRUE(r.exited_with(0)) << page.name << ": " << r.describe();
    EXPECT_EQ(r.err, "") << page.name;
  }
}

// The text of a section: from its heading to the next one.
std::string section(const std::string& page, const std::string& heading) {
  // A heading of several words stands in quotes, as in .SH "EXIT STATUS", and a single word may
  // stand bare, so both forms are tried. An absent section gives an empty string; one without any
  // body still gives its heading line.
  auto at = page.find(".SH \"" + heading + "\"\n");
  if (at == std::string::npos) at = page.find(".SH " + heading + "\n");
  if (at == std::string::npos) return "";
  // The search includes the line break before .SH, so only a heading at the start of a line ends
  // the section. The +1 below keeps that line break in the result, and the last section runs to
  // the end of the page.
  const auto end = page.find("\n.SH ", at + 1);
  return page.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
}

// Roff as the words a reader sees, near enough to search in.
std::string plain(const std::string& roff) {
  // Turns "\fBvl\-x\fR(1)" into "vl-x(1)": an escaped hyphen becomes a hyphen, a font change is
  // dropped with its letter, and other escapes vanish with the character after the backslash. Line
  // breaks become spaces, so a phrase is found even where the source wraps it. Macro names such as
  // .SH stay in the text.
  std::string out;
  for (size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] == '\\' && i + 1 < roff.size()) {
      const char next = roff[++i];
      if (next == '-') out += '-';
      if (next == 'f' && i + 1 < roff.size()) ++i;
      continue;
    }
    out += roff[i] == '\n' ? ' ' : roff[i];
  }
  return out;
}

TEST(Docs, EveryGroupHasAPageListingItsMembers) {
  const auto pages = pages_by_name();
  Tree t;
  int groups = 0;
  for (const cmdline::Command* cmd : cmdline::all_commands(*t.tree.root)) {
    if (!cmd->has_sub_commands()) continue;
    ++groups;
    const std::string name = cmdline::man_page_name(*cmd) + ".1";
    ASSERT_TRUE(pages.contains(name)) << name;
    const std::string commands = section(pages.at(name), "COMMANDS");
    // Only direct members are looked for here; a nested group is itself in all_commands and gets
    // its own turn in the outer loop.
    for (const auto& member : cmd->commands()) {
      EXPECT_NE(plain(commands).find("See " + cmdline::man_page_name(*member) + "(1)."), std::string::npos)
          << name << " does not list " << member->Name;
    }
  }
  EXPECT_TRUE(pages.contains("vl-mendora-cli-event.1"));
  // Guards against a tree in which has_sub_commands is false throughout and nothing above is
  // checked.
  EXPECT_GE(groups, 9);
}

// The heading of each flag says whether it must be given.
TEST(Docs, RequiredFlagsAreMarked) {
  const auto pages = pages_by_name();
  Tree t;
  for (const cmdline::Command* cmd : cmdline::all_commands(*t.tree.root)) {
    const std::string& page = pages.at(cmdline::man_page_name(*cmd) + ".1");
    for (const cmdline::Flag* flag : cmd->local_flags()) {
      // The first bold mention of the flag is taken as its heading, and the text up to the end of
      // that line is read. A page that names the flag in the same form earlier would have that
      // line read instead.
      const auto at = page.find(roff_flag(flag->Name));
      ASSERT_NE(at, std::string::npos) << cmd->command_path() << " --" << flag->Name;
      const std::string heading = page.substr(at, page.find('\n', at) - at);
      // Comparing the two booleans catches both errors: a required flag without the mark and an
      // optional flag with it.
      EXPECT_EQ(heading.find("(required)") != std::string::npos, flag->required)
          << cmd->command_path() << ": " << heading;
    }
  }
  EXPECT_NE(pages.at("vl-mendora-cli-get-machine.1").find(roff_flag("id") + " \\fIstring\\fR (required)\n"),
            std::string::npos);
}

// Every page of a command has the sections a reader looks for; a command
// that runs shows an example, and its DESCRIPTION says more than the line
// of help that NAME already shows.
TEST(Docs, EveryPageHasItsSections) {
  const auto pages = pages_by_name();
  Tree t;
  for (const cmdline::Command* cmd : cmdline::all_commands(*t.tree.root)) {
    const std::string name = cmdline::man_page_name(*cmd) + ".1";
    const std::string& page = pages.at(name);
    for (const char* heading : {"DESCRIPTION", "FILES", "ENVIRONMENT", "EXIT STATUS", "SEE ALSO"}) {
      EXPECT_FALSE(section(page, heading).empty()) << name << " lacks " << heading;
    }
    const std::string description = plain(section(page, "DESCRIPTION"));
    // The heading takes 16 characters once its line break is a space. With a short help of 20
    // characters the section must therefore be longer than 16 + 20 + 40 = 76, which a DESCRIPTION
    // that only repeats the help line does not reach.
    EXPECT_GT(description.size(), std::string(".SH DESCRIPTION ").size() + cmd->short_help.size() + 40)
        << name << ": " << description;
    if (!cmd->has_sub_commands()) {
      EXPECT_FALSE(section(page, "EXAMPLES").empty()) << name;
    }
    // Commands directly under the root are left out, as their parent is the program and not a
    // group. The space before (1) comes from the .BR lines of SEE ALSO; the entries under COMMANDS
    // have none.
    if (cmd->parent() != t.tree.root.get()) {
      EXPECT_NE(plain(section(page, "SEE ALSO")).find(cmdline::man_page_name(*cmd->parent()) + " (1)"),
                std::string::npos)
          << name << " does not point to its group";
    }
  }
}

// Every documented command exists, and every example starts with the
// program and a command path that exists: no page shows a stale command.
TEST(Docs, DocumentationNamesOnlyCommandsOfTheTree) {
  Tree t;
  for (const CommandDoc& doc : command_docs()) {
    const cmdline::Command* cmd = t.tree.root.get();
    std::string rest = doc.path;
    // Walks the path one word at a time: "list machines" looks up "list" under the root, then
    // "machines" under that. An empty path stays at the root. The assertion must stop the walk at
    // an unknown word, because the next step calls find_child on the result.
    while (!rest.empty()) {
      const auto space = rest.find(' ');
      cmd = cmd->find_child(rest.substr(0, space));
      ASSERT_NE(cmd, nullptr) << doc.path;
      rest = space == std::string::npos ? "" : rest.substr(space + 1);
    }
    for (const Example& e : doc.examples) {
      // The program and path may stand anywhere in the line, so an example can begin with another
      // command, for instance one that pipes into the program.
      EXPECT_NE(e.command_line.find("vl-mendora-cli " + doc.path), std::string::npos) << e.command_line;
    }
  }
}

// Examples use the sample payloads that the package installs.
TEST(Docs, FileExamplesUseTheInstalledSamplePayloads) {
  int files = 0;
  for (const CommandDoc& doc : command_docs()) {
    for (const Example& e : doc.examples) {
      const auto at = e.command_line.find("--file ");
      if (at == std::string::npos) continue;
      ++files;
      // 7 is the length of "--file ". The path ends at the next space; if there is none, the count
      // comes out larger than what is left and substr stops at the end of the line.
      const std::string path = e.command_line.substr(at + 7, e.command_line.find(' ', at + 7) - at - 7);
      ASSERT_TRUE(path.starts_with(std::string(kExamplesDir) + "/")) << e.command_line;
      // Maps the installed path back to the source tree: the directory and its slash are cut off,
      // so plan.json under kExamplesDir is looked for as sandbox/examples/plan.json.
      const std::string source =
          std::string(VL_SOURCE_DIR) + "/sandbox/examples/" + path.substr(kExamplesDir.size() + 1);
      EXPECT_TRUE(std::filesystem::is_regular_file(source)) << source;
    }
  }
  // Examples without --file are skipped above, so this makes sure that enough of them were really
  // checked.
  EXPECT_GT(files, 10);
  EXPECT_NE(
      pages_by_name().at("vl-mendora-cli-create-plan.1").find("/usr/share/doc/vl\\-mendora\\-cli/examples/plan.json"),
      std::string::npos);
}

TEST(Docs, TheConfigurePageTellsOfPromptsCompletionPipedAnswersAndTheFile) {
  // The search runs on plain text, so the phrases below are written as a reader sees them, without
  // roff escapes and regardless of line breaks.
  const std::string description = plain(section(pages_by_name().at("vl-mendora-cli-configure.1"), "DESCRIPTION"));
  for (const char* part : {"API host", "OAuth domain URL", "OAuth Client ID", "API key", "customer id",
                           "Fetching customers, please wait...", "TAB", "standard input is not a terminal",
                           "~/.vl-mendora-cli", "0600", "Enter keeps"}) {
    EXPECT_NE(description.find(part), std::string::npos) << part << "\n" << description;
  }
}

// EXIT STATUS tells the failures whose message runs over several lines
// and the one command that writes on standard output before it fails.
TEST(Docs, ExitStatusTellsTheMessagesAsTheyAre) {
  const std::string status = plain(section(pages_by_name().at("vl-mendora-cli-get-machine.1"), "EXIT STATUS"));
  for (const char* part : {"several lines", "usage text", "Run 'vl-mendora-cli --help' for usage.",
                           "API response message:", "could not connect to the Mendora", "$HOME is not defined",
                           "Fetching customers, please wait...", "event dashboard"}) {
    EXPECT_NE(status.find(part), std::string::npos) << part << "\n" << status;
  }
  // The messages can run over several lines, so the page must not promise a single one.
  EXPECT_EQ(status.find("one line starting with"), std::string::npos) << status;
}

TEST(Docs, TheZshCompletionRunsTheBashScript) {
  const std::string zsh = zsh_completion_script();
  EXPECT_TRUE(zsh.starts_with("#compdef vl-mendora-cli\n")) << zsh;
  EXPECT_NE(zsh.find("bashcompinit"), std::string::npos);
  // The bash script must be contained whole and unchanged, so the two shells cannot drift apart in
  // what they complete.
  EXPECT_NE(zsh.find(completion_script()), std::string::npos);
}

}  // namespace
}  // namespace vl::docs
