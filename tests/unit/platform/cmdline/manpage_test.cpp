// Manual pages rendered from the sample tree: names, usage lines, flags with
// types and defaults as the help text shows them, and roff escaping.

#include "platform/cmdline/manpage.hpp"

#include <gtest/gtest.h>

#include "sample_tree.hpp"

namespace vl::cmdline::testing {
namespace {

// Googletest builds a new fixture for each test, so every test starts from an untouched tree.
// SetUp adds the help command and the help flags, which the expected pages contain, because these
// tests render without calling Execute.
class ManPage : public ::testing::Test {
 protected:
  void SetUp() override { init_default_help(*tree_.root); }

  // The options are taken by value and their date and source overwritten, so the title line is the
  // same on any day. A test can set the other fields, such as see_also or sections.
  std::string render(const Command& cmd, ManPageOptions options = {}) {
    options.date = "2026-01-02";
    options.source = "app v1.2.3";
    return render_man_page(cmd, options);
  }

  SampleTree tree_;
};

// Leaves come depth first in the order their parents were attached, and help is last because SetUp
// adds it to the finished tree. Commands with children are left out, even get, which has a run
// function.
TEST_F(ManPage, PagesAreNamedByPathAndGivenToEveryLeafInAttachmentOrder) {
  EXPECT_EQ(man_page_name(*tree_.item), "app-get-item");
  EXPECT_EQ(man_page_name(*tree_.root), "app");
  std::vector<std::string> names;
  for (const Command* leaf : leaf_commands(*tree_.root)) names.push_back(man_page_name(*leaf));
  EXPECT_EQ(names, (std::vector<std::string>{"app-version", "app-list-notification_groups", "app-list-events",
                                             "app-get-item", "app-create", "app-help"}));
}

// Each fragment is searched for on its own, so the order is checked within a fragment but not
// between them. Hyphens are written as \- because roff may otherwise print them as typographic
// hyphens, which would spoil copied flags.
TEST_F(ManPage, ALeafPageShowsUsageAliasesFlagsAndGlobalFlags) {
  const std::string page = render(*tree_.item, {.see_also = {"app"}});
  const char* expected[] = {
      ".TH \"APP\\-GET\\-ITEM\" 1 \"2026\\-01\\-02\" \"app v1.2.3\" \"User Commands\"\n",
      ".SH NAME\napp\\-get\\-item \\- Show one item\n",
      ".SH SYNOPSIS\n.B app get item\n[flags]\n.SH DESCRIPTION\nShow one item\n",
      ".SH ALIASES\nitem, it\n",
      // Sorted by name, with the value type and the default of the help line.
      ".SH OPTIONS\n.TP\n\\fB\\-\\-fields\\fR \\fIstrings\\fR\nFields to include (default [A,B,C])\n"
      ".TP\n\\fB\\-\\-format\\fR \\fIstring\\fR\nOutput format (default \"json\")\n"
      ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nhelp for item\n"
      ".TP\n\\fB\\-\\-hook\\fR \\fIhook_name\\fR\nHook name\n",
      ".TP\n\\fB\\-s\\fR, \\fB\\-\\-status\\fR \\fIstring\\fR\nFilter by status\n",
      ".SH GLOBAL OPTIONS\n.TP\n\\fB\\-\\-config\\fR \\fIstring\\fR\nconfig file\n"
      ".TP\n\\fB\\-\\-log\\-level\\fR \\fIlog_level\\fR\nLog level (default warning)\n"
      ".TP\n\\fB\\-q\\fR, \\fB\\-\\-quiet\\fR\nless output\n"
      ".TP\n\\fB\\-\\-region\\fR \\fIstring\\fR\nRegion (default \"eu\")\n",
      ".SH SEE ALSO\n.BR app (1)\n",
  };
  for (const char* part : expected) EXPECT_NE(page.find(part), std::string::npos) << part << "\n---\n" << page;
  EXPECT_EQ(page.find(".SH COMMANDS"), std::string::npos);
}

// Both usage lines repeat the command path and are split by .br, without which roff would join
// them. Only what lies below get may be listed, so events, a child of list, must not appear.
TEST_F(ManPage, AGroupPageListsTheLeavesBelowItAndBothUsageLines) {
  const std::string page = render(*tree_.get);
  EXPECT_NE(page.find(".SH SYNOPSIS\n.B app get\n[flags]\n.br\n.B app get\n[command]\n"), std::string::npos) << page;
  EXPECT_NE(
      page.find(".SH COMMANDS\n.TP\n\\fBapp get item\\fR\nShow one item\n.br\nSee \\fBapp\\-get\\-item\\fR(1).\n"),
      std::string::npos)
      << page;
  EXPECT_EQ(page.find("app list events"), std::string::npos);
}

// The section title is put in upper case, and in quotes because it holds a space.
TEST_F(ManPage, ProgramSectionsFollowTheOptions) {
  const std::string page = render(*tree_.root, {.sections = {{"Exit status", "0 or 1\n"}}});
  const auto options = page.find(".SH GLOBAL OPTIONS");
  const auto exit_status = page.find(".SH \"EXIT STATUS\"\n0 or 1\n");
  ASSERT_NE(exit_status, std::string::npos) << page;
  // If the options section were missing, find would return npos, the largest value, so this
  // comparison also checks that the section is there.
  EXPECT_LT(page.find(".SH OPTIONS"), exit_status);
  EXPECT_EQ(options, std::string::npos);  // the root has no inherited flags
}

// A single newline becomes .br and an empty line .PP, since roff would otherwise fill the lines
// into one paragraph. Blanks and empty lines at the end are dropped: "three  \n\n\n" ends as
// "three\n". An empty text stays empty and gets no newline.
TEST(RoffText, EscapesAndKeepsTheLayoutOfHelpTexts) {
  struct Case {
    const char* text;
    const char* roff;
  };
  const Case cases[] = {
      {"plain", "plain\n"},
      {"a\\b and --flag", "a\\eb and \\-\\-flag\n"},
      // Lines that roff would take for requests are guarded.
      {". <(app x)\n'quoted", "\\&. <(app x)\n.br\n\\&'quoted\n"},
      {"one\n\ntwo\nthree  \n\n\n", "one\n.PP\ntwo\n.br\nthree\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(roff_text(c.text), c.roff) << c.text;
}

}  // namespace
}  // namespace vl::cmdline::testing
