// Dispatch: command selection with flags anywhere, positional arguments,
// "--", the pre-run hook and required flags.

#include <gtest/gtest.h>

#include "sample_tree.hpp"

namespace vl::cmdline::testing {
namespace {

using Args = std::vector<std::string>;

// One command line and what it should lead to. `ran` is the full path with the command's real
// name, even when the words used an alias: "get it" gives "app get item".
struct DispatchCase {
  Args args;
  std::string ran;  // path of the command that ran
  Args positional;
};

TEST(Dispatch, SelectsTheCommandWithFlagsAnywhere) {
  // Flags may stand before, between or after the command words, and a flag's value is never taken
  // for a command. Once the command has no child of that name, further words are positional, even
  // "get", "-" or an empty one. After "--" everything is positional, so `--output` is not read as
  // a flag there.
  const DispatchCase cases[] = {
      {{"get", "item", "--id", "I", "--name", "N"}, "app get item", {}},
      {{"--id", "I", "get", "item", "--name", "N"}, "app get item", {}},
      {{"get", "--name=N", "item", "extra1", "--id", "I", "extra2"}, "app get item", {"extra1", "extra2"}},
      {{"-q", "--config", "c.yml", "get", "it", "--id=I", "--name", "N"}, "app get item", {}},
      {{"get", "item", "--id", "I", "--name", "N", "--", "--output", "-x"}, "app get item", {"--output", "-x"}},
      {{"get", "item", "--id", "I", "--name", "N", "get", "-", ""}, "app get item", {"get", "-", ""}},
      {{"ver"}, "app version", {}},
      {{"", "version"}, "app version", {""}},
      {{"version", "--", "get"}, "app version", {"get"}},
      {{"list", "events", "x"}, "app list events", {"x"}},
      {{"create", "get"}, "app create", {"get"}},
  };
  for (const auto& c : cases) {
    // A tree holds flag values, changed marks and the record of the run, so every case needs a new
    // one.
    SampleTree tree;
    auto result = tree.run(c.args);
    std::string label = ::testing::PrintToString(c.args);
    ASSERT_TRUE(result.status.has_value()) << label << ": " << result.status.error().message();
    // `ran` is a list, so comparing it with a single entry also shows that no second command ran.
    EXPECT_EQ(tree.record.ran, Args{c.ran}) << label;
    EXPECT_EQ(tree.record.args, c.positional) << label;
    EXPECT_EQ(tree.record.pre_run_target, c.ran) << label << ": the hook gets the running command";
    EXPECT_EQ(result.out + result.err, "") << label;
  }
}

// A run adds the help flag only on its way to the command, yet selects,
// prints and fails as a tree where every command has the flag: a flag of a
// command on the way may take the next word, and the help command shows
// the text of a command off the way.
TEST(Dispatch, HelpFlagsOnTheWayActAsOnTheWholeTree) {
  const Args cases[] = {
      {"get", "-h", "item"},    {"-h", "get", "item"},   {"get", "item", "-h"},
      {"get", "--help", "it"},  {"help", "get", "item"}, {"help", "list"},
      {"list", "-h", "events"}, {"get", "-h"},           {"get", "item", "--id", "I", "--name", "N"},
      {"get", "item", "-x"},
  };
  for (const auto& args : cases) {
    // `whole` gets the help flag on all commands up front and serves as the reference; `lazy`
    // leaves it to the run. Output, errors and the command that ran must be the same for both.
    SampleTree whole;
    init_default_help(*whole.root);
    SampleTree lazy;
    const auto want = whole.run(args);
    const auto got = lazy.run(args);
    const std::string label = ::testing::PrintToString(args);
    EXPECT_EQ(got.status.has_value(), want.status.has_value()) << label;
    EXPECT_EQ(got.out, want.out) << label;
    EXPECT_EQ(got.err, want.err) << label;
    EXPECT_EQ(lazy.record.ran, whole.record.ran) << label;
  }
  SampleTree tree;
  EXPECT_NE(tree.run({"get", "-h", "item"}).out.find("-h, --help"), std::string::npos);
  // The help command on a new tree must print what `--help` prints on the command itself,
  // including the help flag that no run has yet added on the way there.
  EXPECT_EQ(SampleTree().run({"help", "get", "item"}).out, tree.run({"get", "item", "--help"}).out);
}

// "--" ends the search for command words, so "version" does not select a command. The root prints
// its help to standard output and the run succeeds.
TEST(Dispatch, DoubleDashBeforeAnyWordLeavesTheRoot) {
  SampleTree tree;
  auto result = tree.run({"--", "version"});
  ASSERT_TRUE(result.status.has_value());
  EXPECT_TRUE(tree.record.ran.empty());
  EXPECT_EQ(result.out, tree.root->help_string());
}

// Flags added to a complete "get item" line, and the value each holder should have afterwards;
// holders not named in `extra` keep their defaults.
struct FlagCase {
  Args extra;  // after "get item --id I --name N"
  std::string status;
  Args fields;
  bool output;
  bool quiet;
  std::string region;
  std::string level;
};

TEST(Dispatch, FlagValuesReachTheirHolders) {
  const Args k_abc = {"A", "B", "C"};
  // The first row shows the defaults. A single value given twice keeps the last one, while a list
  // drops its default at the first use and then grows: "X,Y" followed by "Z" gives X, Y, Z. An
  // empty list value clears the default without adding an empty item. In `-qs open` the boolean
  // takes nothing, so "open" goes to `-s`.
  const FlagCase cases[] = {
      {{}, "", k_abc, false, false, "eu", "warning"},
      {{"-s", "open"}, "open", k_abc, false, false, "eu", "warning"},
      {{"-sopen"}, "open", k_abc, false, false, "eu", "warning"},
      {{"-s=open"}, "open", k_abc, false, false, "eu", "warning"},
      {{"-qs", "open"}, "open", k_abc, false, true, "eu", "warning"},
      {{"--status", "a", "--status=b"}, "b", k_abc, false, false, "eu", "warning"},
      {{"--fields", "X"}, "", {"X"}, false, false, "eu", "warning"},
      {{"--fields", "X,Y", "--fields", "Z"}, "", {"X", "Y", "Z"}, false, false, "eu", "warning"},
      {{"--fields="}, "", {}, false, false, "eu", "warning"},
      {{"--fields", "\"a,b\",c"}, "", {"a,b", "c"}, false, false, "eu", "warning"},
      {{"--fields", "Name, ID"}, "", {"Name", " ID"}, false, false, "eu", "warning"},
      {{"--fields", "", "--fields", "Q"}, "", {"Q"}, false, false, "eu", "warning"},
      {{"--output"}, "", k_abc, true, false, "eu", "warning"},
      {{"--output=false"}, "", k_abc, false, false, "eu", "warning"},
      {{"--output", "--output=F"}, "", k_abc, false, false, "eu", "warning"},
      {{"--output=1", "-q=false"}, "", k_abc, true, false, "eu", "warning"},
      {{"--region", "us"}, "", k_abc, false, false, "us", "warning"},
      {{"--log-level", "debug", "--log-level=info"}, "", k_abc, false, false, "eu", "info"},
  };
  for (const auto& c : cases) {
    SampleTree tree;
    Args args = {"get", "item", "--id", "I", "--name", "N"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto result = tree.run(args);
    std::string label = ::testing::PrintToString(c.extra);
    ASSERT_TRUE(result.status.has_value()) << label << ": " << result.status.error().message();
    EXPECT_EQ(*tree.status, c.status) << label;
    EXPECT_EQ(*tree.fields, c.fields) << label;
    EXPECT_EQ(*tree.output, c.output) << label;
    EXPECT_EQ(*tree.quiet, c.quiet) << label;
    EXPECT_EQ(*tree.region, c.region) << label;
    EXPECT_EQ(tree.level->string(), c.level) << label;
    // No positional arguments left means that each value word was taken by its flag.
    EXPECT_TRUE(tree.record.args.empty()) << label;
  }
}

// A boolean flag can be turned off only with the "=" form. A separate "false" stays a positional
// argument, and the flag is on.
TEST(Dispatch, BoolFlagDoesNotTakeTheNextWord) {
  SampleTree tree;
  auto result = tree.run({"get", "item", "--id", "I", "--name", "N", "--output", "false"});
  ASSERT_TRUE(result.status.has_value());
  EXPECT_TRUE(*tree.output);
  EXPECT_EQ(tree.record.args, Args{"false"});
}

// An empty value still marks the flag as given, which also satisfies the required `--id` here.
// Asking about an unknown name gives false, not an error. lookup_flag() on the leaf reaches the
// root's persistent flag and sees its mark.
TEST(Dispatch, ChangedTellsGivenFlagsEvenWithEmptyValues) {
  SampleTree tree;
  auto result = tree.run({"get", "item", "--id", "", "--name", "N", "--config="});
  ASSERT_TRUE(result.status.has_value()) << result.status.error().message();
  EXPECT_TRUE(tree.item->flags().changed("id"));
  EXPECT_FALSE(tree.item->flags().changed("status"));
  EXPECT_FALSE(tree.item->flags().changed("no-such-flag"));
  EXPECT_TRUE(tree.root->persistent_flags().changed("config"));
  EXPECT_FALSE(tree.root->persistent_flags().changed("log-level"));
  ASSERT_NE(tree.item->lookup_flag("config"), nullptr) << "inherited flags are found from the leaf";
  EXPECT_TRUE(tree.item->lookup_flag("config")->changed);
}

// One call of the hook and no command run place the check between the two. `--id=` counts as
// given, so only "name" is reported in the last case.
TEST(Dispatch, RequiredFlagsAreCheckedAfterTheHookAndNamedSorted) {
  struct Case {
    Args args;
    std::string message;
  };
  const Case cases[] = {
      {{"get", "item"}, "required flag(s) \"id\", \"name\" not set"},
      {{"get", "item", "--name", "N"}, "required flag(s) \"id\" not set"},
      {{"get", "item", "--id="}, "required flag(s) \"name\" not set"},
  };
  for (const auto& c : cases) {
    SampleTree tree;
    // Without this the usage text would follow the error line, and the exact comparison of `err`
    // would fail.
    tree.root->silence_usage = true;
    auto result = tree.run(c.args);
    ASSERT_FALSE(result.status.has_value()) << c.message;
    EXPECT_EQ(result.status.error().message(), c.message);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n");
    EXPECT_EQ(tree.record.pre_runs, 1);
    EXPECT_TRUE(tree.record.ran.empty());
  }
}

// The required mark sits on the root's persistent flag, yet it makes "version" fail, which does
// not define that flag itself. Marking a name the command does not know returns an error at once.
TEST(Dispatch, RequiredPersistentFlagBindsDescendants) {
  SampleTree tree;
  tree.root->silence_usage = true;
  ASSERT_TRUE(tree.root->mark_flag_required("config").has_value());
  auto result = tree.run({"version"});
  ASSERT_FALSE(result.status.has_value());
  EXPECT_EQ(result.status.error().message(), "required flag(s) \"config\" not set");
  auto marked = tree.item->mark_flag_required("nope");
  ASSERT_FALSE(marked.has_value());
  EXPECT_EQ(marked.error().message(), "no such flag -nope");
}

TEST(Dispatch, PreRunFailureEndsTheRunBeforeRequiredFlags) {
  // The four lines are a command that could run, one that also lacks required flags, a group that
  // would print its help, and the help command. A failing hook stops them all, so nothing reaches
  // standard output.
  for (const Args& args : {Args{"version"}, Args{"get", "item"}, Args{"get"}, Args{"help"}}) {
    SampleTree tree;
    tree.root->silence_usage = true;
    tree.fail_pre_run = true;
    auto result = tree.run(args);
    std::string label = ::testing::PrintToString(args);
    ASSERT_FALSE(result.status.has_value()) << label;
    EXPECT_EQ(result.err, "Error: pre-run failed\n") << label;
    EXPECT_EQ(result.out, "") << label;
    EXPECT_TRUE(tree.record.ran.empty()) << label;
  }
}

// The hook on "get" replaces the root's hook for commands below it, so the root's count stays 0
// until "version", which is outside "get", runs. The hook receives the command being run, not the
// one it is set on.
TEST(Dispatch, NearestAncestorsHookRuns) {
  SampleTree tree;
  std::string group_hook_target;
  tree.get->persistent_pre_run = [&](Command& cmd, const Args&) -> vl::Status {
    group_hook_target = cmd.command_path();
    return {};
  };
  ASSERT_TRUE(tree.run({"get", "item", "--id", "I", "--name", "N"}).status.has_value());
  EXPECT_EQ(group_hook_target, "app get item");
  EXPECT_EQ(tree.record.pre_runs, 0);
  ASSERT_TRUE(tree.run({"version"}).status.has_value());
  EXPECT_EQ(tree.record.pre_runs, 1);
}

TEST(Dispatch, RunErrorIsWrittenAsErrorLineFollowedByUsageUnlessSilenced) {
  for (bool silence : {false, true}) {
    SampleTree tree;
    tree.root->silence_usage = silence;
    Command* version = tree.root->find_child("version");
    version->Run = [](Command&, const Args&) -> vl::Status { return vl::fail("it broke"); };
    auto result = tree.run({"version"});
    ASSERT_FALSE(result.status.has_value());
    EXPECT_EQ(result.status.error().message(), "it broke");
    std::string expected = "Error: it broke\n";
    // The usage text is built after the run, because the run adds the help flag that the printed
    // text includes. It goes to the error output with the error line, never to standard output.
    if (!silence) expected += version->usage_string() + "\n";
    EXPECT_EQ(result.err, expected);
    EXPECT_EQ(result.out, "");
  }
}

// An exception must not leave the run: its text comes back as a failed status behind "internal
// error: ", so callers have only one kind of failure to handle.
TEST(Dispatch, ExceptionFromARunFunctionBecomesAnError) {
  SampleTree tree;
  tree.root->silence_usage = true;
  tree.root->find_child("create")->Run = [](Command&, const Args&) -> vl::Status { throw std::runtime_error("boom"); };
  auto result = tree.run({"create"});
  ASSERT_FALSE(result.status.has_value());
  EXPECT_EQ(result.err, "Error: internal error: boom\n");
}

// Defining a clashing name or shorthand reports nothing at that point; the clash shows up as the
// failure of the next run, before the command's own function is called.
TEST(Dispatch, FlagDefinedTwiceFailsTheRun) {
  struct Case {
    std::function<void(Command&)> define;
    std::string message;
  };
  const Case cases[] = {
      {[](Command& c) { c.flags().string("id", "", "again"); }, "flag redefined: id"},
      {[](Command& c) { c.flags().boolean("stamp", false, "", 's'); },
       "shorthand -s of flag --stamp is already used by --status"},
  };
  for (const auto& c : cases) {
    SampleTree tree;
    tree.root->silence_usage = true;
    // The item already has `--id` and the shorthand `-s`, so one more definition is enough for a
    // clash.
    c.define(*tree.item);
    auto result = tree.run({"get", "item", "--id", "I", "--name", "N"});
    ASSERT_FALSE(result.status.has_value()) << c.message;
    EXPECT_EQ(result.status.error().message(), c.message);
    EXPECT_TRUE(tree.record.ran.empty());
  }
}

// A tree whose top-level commands are built only when a run needs them
// selects, runs, helps and fails exactly as one built at once.
TEST(Dispatch, LazyCommandsActAsCommandsBuiltAtOnce) {
  // The cases mix runs that succeed, runs that print help and runs that fail, since a suggestion
  // or help text would differ if some command were still unbuilt. In the third, "get" is the value
  // of `--config` and the command is "list events".
  const Args cases[] = {
      {"get", "item", "--id", "I", "--name", "N"},
      {"-q", "--config", "c.yml", "get", "it", "--id=I", "--name", "N"},
      {"--config", "get", "list", "events"},
      {"ver"},
      {"list", "events", "x"},
      {"create", "get"},
      {},
      {"--help"},
      {"help", "get", "item"},
      {"help", "nothing"},
      {"get", "-h"},
      {"gte", "item"},
      {"get", "item", "-x"},
  };
  for (const auto& args : cases) {
    SampleTree eager;
    SampleTree lazy(Attach::Lazy);
    const auto want = eager.run(args);
    const auto got = lazy.run(args);
    const std::string label = ::testing::PrintToString(args);
    // This has to stop the test on a mismatch: the messages below may be read only when both runs
    // have failed.
    ASSERT_EQ(got.status.has_value(), want.status.has_value()) << label;
    if (!want.status) {
      EXPECT_EQ(got.status.error().message(), want.status.error().message()) << label;
    }
    EXPECT_EQ(got.out, want.out) << label;
    EXPECT_EQ(got.err, want.err) << label;
    EXPECT_EQ(lazy.record.ran, eager.record.ran) << label;
    EXPECT_EQ(lazy.record.args, eager.record.args) << label;
  }
}

TEST(Dispatch, ARunBuildsOnlyTheCommandsOnItsPath) {
  // `all` is in the order in which the tree builds its commands, and the comparison with `built`
  // depends on that order. Only top-level commands are built late, so a run of "get item" lists
  // just "get".
  const Args all{"version", "list", "get", "create"};
  const struct {
    Args args;
    Args built;
  } cases[] = {
      {{"get", "item", "--id", "I", "--name", "N"}, {"get"}},
      {{"version"}, {"version"}},
      // A flag's value is not a command word.
      {{"--config", "list", "create"}, {"create"}},
      // An alias may belong to any command, so all are built to find it.
      {{"ver"}, all},
      // Help and suggestions show the whole tree.
      {{"--help"}, all},
      {{"help", "get"}, all},
      {{"gte"}, all},
  };
  for (const auto& c : cases) {
    SampleTree tree(Attach::Lazy);
    (void)tree.run(c.args);
    EXPECT_EQ(tree.built, c.built) << ::testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace vl::cmdline::testing
