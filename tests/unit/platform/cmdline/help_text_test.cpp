// Help and usage texts: exact layout for a small tree, and the help paths
// (no run function, -h/--help, the help command, unknown help topics).

#include <gtest/gtest.h>

#include "sample_tree.hpp"

namespace vl::cmdline::testing {
namespace {

// Flags are listed by name, not in order of declaration. A flag without a shorthand is indented so
// that its dashes line up under those that follow "-h, ". Descriptions start three spaces after
// the widest left part, here "--log-level log_level". Booleans show no type, and empty or false
// defaults are left out.
const std::string kRootFlags =
    "      --config string         config file\n"
    "  -h, --help                  help for app\n"
    "      --log-level log_level   Log level (default warning)\n"
    "  -q, --quiet                 less output";

// The root's flags as its subcommands show them: without --help, which each command lists among
// its own flags. There is no newline at the end, so the texts below add their own.
const std::string kRootGlobals =
    "      --config string         config file\n"
    "      --log-level log_level   Log level (default warning)\n"
    "  -q, --quiet                 less output";

// The tree attaches version, list, get and create in that order, and the listing sorts them by
// name with the help command among them. The root has no run function, so only the "[command]"
// usage line appears. These strings are initialised from top to bottom, so kRootFlags has to stay
// above this one.
const std::string kRootUsage =
    "Usage:\n"
    "  app [command]\n"
    "\n"
    "Available Commands:\n"
    "  create      Create things\n"
    "  get         Retrieve one item\n"
    "  help        Help about any command\n"
    "  list        List things\n"
    "  version     Show the version\n"
    "\n"
    "Flags:\n" +
    kRootFlags +
    "\n"
    "\n"
    "Use \"app [command] --help\" for more information about a command.\n";

const std::string kRootHelp = "Sample tool\n\n" + kRootUsage;

// --region comes from get and the other global flags from the root, yet they form one list sorted
// by name. Each section sets its own description column: the widest entry is "--fields strings" in
// the first and "--log-level log_level" in the second. String defaults are quoted, lists and
// custom values are not, and --hook has no default text to show.
const std::string kItemHelp =
    "Show one item\n"
    "\n"
    "Usage:\n"
    "  app get item [flags]\n"
    "\n"
    "Aliases:\n"
    "  item, it\n"
    "\n"
    "Flags:\n"
    "      --fields strings   Fields to include (default [A,B,C])\n"
    "      --format string    Output format (default \"json\")\n"
    "  -h, --help             help for item\n"
    "      --hook hook_name   Hook name\n"
    "      --id string        Item ID\n"
    "      --name string      Item name\n"
    "      --output           Return raw output\n"
    "  -s, --status string    Filter by status\n"
    "\n"
    "Global Flags:\n"
    "      --config string         config file\n"
    "      --log-level log_level   Log level (default warning)\n"
    "  -q, --quiet                 less output\n"
    "      --region string         Region (default \"eu\")\n";

// get has both a run function and a child, hence two usage lines. --region is listed under Flags
// here because get declares it, while item shows the same flag as a global one.
const std::string kGetUsage =
    "Usage:\n"
    "  app get [flags]\n"
    "  app get [command]\n"
    "\n"
    "Available Commands:\n"
    "  item        Show one item\n"
    "\n"
    "Flags:\n"
    "  -h, --help            help for get\n"
    "      --region string   Region (default \"eu\")\n"
    "\n"
    "Global Flags:\n" +
    kRootGlobals +
    "\n"
    "\n"
    "Use \"app get [command] --help\" for more information about a command.\n";

// Without a run function there is no "[flags]" usage line. Command names are padded to at least 11
// characters plus a space, as in the root's listing. Here the 19 characters of notification_groups
// widen the column for events too.
const std::string kListHelp =
    "List things\n"
    "\n"
    "Usage:\n"
    "  app list [command]\n"
    "\n"
    "Available Commands:\n"
    "  events              List events\n"
    "  notification_groups List groups\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for list\n"
    "\n"
    "Global Flags:\n" +
    kRootGlobals +
    "\n"
    "\n"
    "Use \"app list [command] --help\" for more information about a command.\n";

// The help command has no children, so the text ends after the flags, with no closing pointer to
// "[command] --help".
const std::string kHelpHelp =
    "Help provides help for any command in the application.\n"
    "Simply type app help [path to command] for full details.\n"
    "\n"
    "Usage:\n"
    "  app help [command] [flags]\n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for help\n"
    "\n"
    "Global Flags:\n" +
    kRootGlobals + "\n";

struct HelpCase {
  std::vector<std::string> args;
  // Points at one of the constants above, so several cases can share a text without copying it.
  const std::string* expected;
  int pre_runs;  // the help command runs the hook; help requests do not
};

// The cases reach the same text by different routes: --help may stand before the last command
// word, the value of --config is not taken for a command, and the alias "it" gives the page of
// item. A group without a run function prints its help even when nobody asks for it.
TEST(HelpText, HelpRequestsPrintTheSelectedCommandsHelp) {
  const HelpCase cases[] = {
      {{}, &kRootHelp, 0},
      {{"--help"}, &kRootHelp, 0},
      {{"-h"}, &kRootHelp, 0},
      {{"help"}, &kRootHelp, 1},
      {{"get", "item", "--help"}, &kItemHelp, 0},
      {{"get", "--help", "item"}, &kItemHelp, 0},
      {{"--config", "x.yml", "get", "it", "-h"}, &kItemHelp, 0},
      {{"help", "get", "item"}, &kItemHelp, 1},
      {{"help", "get", "it"}, &kItemHelp, 1},
      {{"list"}, &kListHelp, 0},
      {{"list", "--help"}, &kListHelp, 0},
      {{"help", "help"}, &kHelpHelp, 1},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh tree, because pre_runs only counts up and would carry over from the
    // case before.
    SampleTree tree;
    auto result = tree.run(c.args);
    std::string label = ::testing::PrintToString(c.args);
    // The streamed message is evaluated only when the assertion fails, so error() is not called on
    // a status that holds no error.
    ASSERT_TRUE(result.status.has_value()) << label << ": " << result.status.error().message();
    EXPECT_EQ(result.out, *c.expected) << label;
    EXPECT_EQ(result.err, "") << label;
    EXPECT_EQ(tree.record.pre_runs, c.pre_runs) << label;
    EXPECT_TRUE(tree.record.ran.empty()) << label;
  }
}

// item requires --id and --name and neither is given, but the help request wins over that check.
// The stray word "extra" does no harm either.
TEST(HelpText, HelpRequestSkipsRequiredFlagsAndDoesNotRun) {
  SampleTree tree;
  auto result = tree.run({"get", "item", "extra", "--help"});
  ASSERT_TRUE(result.status.has_value());
  EXPECT_EQ(result.out, kItemHelp);
  EXPECT_TRUE(tree.record.ran.empty());
}

// Nothing goes to the output stream, so a caller that pipes it gets no usage text mixed in,
// although the status reports success.
TEST(HelpText, UnknownHelpTopicWritesRootUsageOnErrorStreamAndSucceeds) {
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  };
  // The message repeats all words after help, even when a later one such as get is a real command.
  // Words stand in backticks, except that a word with a backtick of its own is put in double
  // quotes.
  const Case cases[] = {
      {{"help", "zzz"}, "Unknown help topic [`zzz`]\n"},
      {{"help", "zzz", "get"}, "Unknown help topic [`zzz` `get`]\n"},
      {{"help", "a`b"}, "Unknown help topic [\"a`b\"]\n"},
  };
  for (const auto& c : cases) {
    SampleTree tree;
    auto result = tree.run(c.args);
    ASSERT_TRUE(result.status.has_value()) << c.first_line;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.first_line + kRootUsage);
  }
}

// The run function of get puts the usage into its error message, and the framework adds the usage
// again after the error line. The text therefore appears twice by default and once when silenced.
// The setting is made on the root and takes effect for get.
TEST(HelpText, GroupWithRunFailsWithItsUsageAndUsageFollowsUnlessSilenced) {
  const std::string message = "A valid subcommand must be provided.\n\n" + kGetUsage;
  for (bool silence : {false, true}) {
    // The first element names its type because a braced list gives the compiler nothing to deduce
    // from; the second is converted to it. The word "zzz" matches no child, so it reaches get as
    // an argument and gives the same message.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"get"}, {"get", "zzz"}}) {
      SampleTree tree;
      tree.root->silence_usage = silence;
      auto result = tree.run(args);
      ASSERT_FALSE(result.status.has_value());
      EXPECT_EQ(result.status.error().message(), message);
      std::string expected_err = "Error: " + message + "\n";
      if (!silence) expected_err += kGetUsage + "\n";
      EXPECT_EQ(result.err, expected_err) << "silence=" << silence;
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(tree.record.pre_runs, 1) << "a group with a run function runs the hook first";
    }
  }
}

TEST(HelpText, FlagLinesShowDefaultsByTypeAndTrimTheSectionEnd) {
  Command cmd("t", "");
  // The run function brings the "t [flags]" usage line, which a command such as list goes without.
  cmd.Run = [](Command&, const std::vector<std::string>&) -> vl::Status { return {}; };
  // An empty description leaves the padding in place: alpha sorts first, so its line keeps the
  // blanks up to the description column. That column is 26, from the 23 characters of the --level
  // entry plus three.
  cmd.flags().string("alpha", "", "");
  cmd.flags().string("tag", "a\"b\n", "Tag");
  cmd.flags().boolean("yes", true, "Confirm");
  cmd.flags().string_slice("none", {}, "Empty list");
  // The first item holds a comma, so it is quoted inside the brackets to keep it apart from the
  // separators.
  cmd.flags().string_slice("pairs", {"x,y", "z"}, "Pairs");
  // The value is changed from its initial "warning" before it is registered, and the help shows
  // the text it holds at that point as the default.
  auto zero = std::make_shared<LevelValue>();
  (void)zero->Set("error");
  cmd.flags().Var(zero, "level", "Level", 'l');
  // This name sorts last, so the blanks after its type stand at the end of the section and are
  // cut, unlike those of alpha.
  cmd.flags().string("zeta", "", "");
  // No Execute call comes before the text is taken, so the help flag has to be added by hand.
  init_default_help(cmd);
  EXPECT_EQ(cmd.usage_string(),
            "Usage:\n"
            "  t [flags]\n"
            "\n"
            "Flags:\n"
            "      --alpha string      \n"
            "  -h, --help              help for t\n"
            "  -l, --level log_level   Level (default error)\n"
            "      --none strings      Empty list\n"
            "      --pairs strings     Pairs (default [\"x,y\",z])\n"
            "      --tag string        Tag (default \"a\\\"b\\n\")\n"
            "      --yes               Confirm (default true)\n"
            "      --zeta string\n");
  EXPECT_EQ(cmd.help_string(), cmd.usage_string()) << "no help text: the usage alone";
}

// The blanks and newlines at the end of the long text are dropped before one empty line and the
// usage are added. Once the long text is cleared, the short one takes its place.
TEST(HelpText, LongHelpWinsAndIsTrimmed) {
  Command cmd("t", "short text");
  cmd.long_help = "long text\n\n  ";
  init_default_help(cmd);
  EXPECT_EQ(cmd.help_string(), "long text\n\n" + cmd.usage_string());
  cmd.long_help.clear();
  EXPECT_EQ(cmd.help_string(), "short text\n\n" + cmd.usage_string());
}

}  // namespace
}  // namespace vl::cmdline::testing
