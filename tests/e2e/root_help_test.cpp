// The command tree as the operator sees it: help, usage, version, groups,
// suggestions and the framework's error lines.

#include <gtest/gtest.h>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

// Starts the command-line program with different argument lists and compares exit status, standard
// output and standard error with literal text. Where the output is fixed the whole text is
// compared, so column widths and blank lines count; where it holds a time or a long tail, only
// parts of it are. The flag block is shared by the help and usage tests and carries HOME/ as a
// placeholder, which with_home turns into the test's own home directory just before the
// comparison.
const char* const kGlobalFlags =
    "Global Flags:\n"
    "      --api-host string          API endpoint hostname (without any slashes) (default "
    "\"https://api.mendora.example/\")\n"
    "      --api-key string           API key (used for alternative authentication, take precedence over OAuth)\n"
    "      --config string            config file (default is HOME/.vl-mendora-cli.yml)\n"
    "      --customer-id string       Customer ID\n"
    "      --log-level log_level      Log level (one of: [panic, fatal, error, warning, info, debug, trace], default: "
    "warning) (default warning)\n"
    "      --oauth-client-id string   OAuth Client ID (used for authentication) (default "
    "\"0123456789abcdefABCDEF0123456789\")\n"
    "      --oauth-domain string      OAuth domain URL (used for authentication) (default \"login.mendora.example\")\n";

// Replaces the four letters of HOME and keeps the slash: with home "/tmp/x",
// "HOME/.vl-mendora-cli.yml" becomes "/tmp/x/.vl-mendora-cli.yml". The text is taken by value, so
// the shared constant stays as it is.
std::string with_home(std::string text, const std::string& home) {
  for (size_t pos = text.find("HOME/"); pos != std::string::npos; pos = text.find("HOME/", pos)) {
    text.replace(pos, 4, home);
    // Goes on searching behind the inserted path. A home that itself contains "HOME/" would
    // otherwise be found again and the loop would not end.
    pos += home.size();
  }
  return text;
}

class RootHelpTest : public CliTest {};

TEST_F(RootHelpTest, NoArgumentsPrintsRootHelpAndReadsNoConfig) {
  // A broken default file proves the configuration is not read for help.
  home_.write_file(".vl-mendora-cli.yml", ": [broken");
  auto r = run({});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.err, "");
  // The root command owns these flags, so its help lists them under "Flags:", while the
  // subcommands list them under "Global Flags:".
  std::string flags = kGlobalFlags;
  flags.replace(0, std::string("Global Flags:\n").size(), "Flags:\n");
  // Flags are listed by name, so help belongs between customer-id and log-level. The search text
  // must stay in the block: insert throws when find returns npos.
  flags.insert(flags.find("      --log-level"), "  -h, --help                     help for vl-mendora-cli\n");
  std::string want =
      "Mendora CLI client\n\n"
      "Usage:\n"
      "  vl-mendora-cli [command]\n\n"
      "Available Commands:\n"
      "  bash_completion Generates bash completion for the Mendora CLI\n"
      "  configure       Configure Mendora CLI\n"
      "  create          Create an item in the API\n"
      "  customer        Commands related to customer on-boarding process\n"
      "  delete          Delete an item from the API\n"
      "  event           Perform an operation on an event or event-related resource\n"
      "  get             Retrieve a single item from the API\n"
      "  help            Help about any command\n"
      "  list            Retrive multiple items from the API\n"
      "  pipeline        Perform an operation on a pipeline or pipeline-related resource\n"
      "  plan            Perform an operation on a plan or plan-related resource\n"
      "  update          Update an item in the API\n"
      "  version         Show Mendora CLI version\n\n" +
      flags + "\nUse \"vl-mendora-cli [command] --help\" for more information about a command.\n";
  EXPECT_EQ(r.out, with_home(want, home_.path().string()));
}

TEST_F(RootHelpTest, GroupWithoutSubcommandFailsWithItsUsage) {
  auto r = run({"get"});
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  // Differs from the root help in three ways: it goes to standard error, it has a usage line for
  // flags as well as one for commands, and it ends with an extra empty line.
  std::string want =
      "Error: A valid subcommand must be provided.\n\n"
      "Usage:\n"
      "  vl-mendora-cli get [flags]\n"
      "  vl-mendora-cli get [command]\n\n"
      "Available Commands:\n"
      "  event              Get single event\n"
      "  hook_output        Get single hook output\n"
      "  machine            Get single machine\n"
      "  notification_group Get single notification group\n"
      "  pipeline           Get a single pipeline\n"
      "  plan               Get a single plan\n"
      "  update_log         Get an update log for event and machine\n\n"
      "Flags:\n"
      "  -h, --help   help for get\n\n" +
      std::string(kGlobalFlags) +
      "\nUse \"vl-mendora-cli get [command] --help\" for more information about a command.\n\n";
  EXPECT_EQ(r.err, with_home(want, home_.path().string()));
}

TEST_F(RootHelpTest, LeafHelpShowsRequiredFlagAndRunsNoHook) {
  // The config file does not exist and the required --id is absent. Either would make a real run
  // fail, so status 0 shows that help is answered before both checks.
  auto r = run({"get", "machine", "--help", "--config", "/nonexistent/x.yml"});
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  std::string want =
      "Get single machine\n\n"
      "Usage:\n"
      "  vl-mendora-cli get machine [flags]\n\n"
      "Flags:\n"
      "  -h, --help        help for machine\n"
      "      --id string   Machine ID\n\n" +
      std::string(kGlobalFlags);
  EXPECT_EQ(r.out, with_home(want, home_.path().string()));
}

// The help command shows another command's text: that text has the same
// help flag as when the command itself is asked for help, however the
// words reach it.
TEST_F(RootHelpTest, HelpCommandShowsTheSameTextAsTheCommandsOwnHelpFlag) {
  auto own = run({"get", "machine", "--help"});
  ASSERT_TRUE(own.exited_with(0)) << own.describe();
  // The comparisons below would also pass if every text lacked the help flag, so the reference
  // text is checked for it first.
  EXPECT_NE(own.out.find("  -h, --help        help for machine\n"), std::string::npos) << own.out;
  // The flag takes no value, so in "get -h machine" the word after it still counts as a command
  // name.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"help", "get", "machine"}, {"get", "-h", "machine"}, {"-h", "get", "machine"}, {"get", "machine", "-h"}}) {
    auto r = run(args);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, own.out) << ::testing::PrintToString(args);
  }
}

TEST_F(RootHelpTest, VersionRunsThePreRunHookFirst) {
  // This test writes no default config file, and the run still succeeds in silence.
  auto ok = run({"version"});
  ASSERT_TRUE(ok.exited_with(0)) << ok.describe();
  EXPECT_EQ(ok.out, "v0.1.0\n");
  EXPECT_EQ(ok.err, "");

  // A file named with --config has to exist, even for a command that prints a fixed text. Empty
  // standard output shows that the hook stops the run before the version is printed.
  auto bad = run({"version", "--config", (home_.path() / "missing.yml").string()});
  ASSERT_TRUE(bad.exited_with(1)) << bad.describe();
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "Error: failed to read custom config: open " + (home_.path() / "missing.yml").string() +
                         ": no such file or directory\n");
}

TEST_F(RootHelpTest, UnknownCommandSuggestsCloseNames) {
  struct Case {
    std::string word;
    std::string want;
  };
  // "gett" is one letter away from "get" and earns a suggestion. "zzz" is close to nothing, and
  // then the empty line before "Run" goes away together with the suggestion block.
  const Case cases[] = {
      {"gett",
       "Error: unknown command \"gett\" for \"vl-mendora-cli\"\n\nDid you mean this?\n\tget\n\n"
       "Run 'vl-mendora-cli --help' for usage.\n"},
      {"zzz", "Error: unknown command \"zzz\" for \"vl-mendora-cli\"\nRun 'vl-mendora-cli --help' for usage.\n"},
  };
  for (const auto& c : cases) {
    auto r = run({c.word});
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.want);
  }
}

TEST_F(RootHelpTest, BadFlagsEndWithTheParserMessage) {
  struct Case {
    std::vector<std::string> args;
    std::string want;
  };
  // The first three fail while the flags are parsed, the last because a required flag is absent
  // afterwards. The exact comparison also shows that no usage text follows, unlike for a group
  // without a subcommand.
  const Case cases[] = {
      {{"version", "--nope"}, "Error: unknown flag: --nope\n"},
      {{"get", "machine", "--id"}, "Error: flag needs an argument: --id\n"},
      {{"version", "--log-level", "verbose"},
       "Error: invalid argument \"verbose\" for \"--log-level\" flag: not a valid log level: \"verbose\"\n"},
      {{"get", "machine"}, "Error: required flag(s) \"id\" not set\n"},
  };
  for (const auto& c : cases) {
    auto r = run(c.args);
    EXPECT_TRUE(r.exited_with(1)) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.want);
  }
}

TEST_F(RootHelpTest, HelpCommandWithUnknownTopicSucceeds) {
  auto r = run({"help", "zzz"});
  // Asking for help on an unknown word exits with 0, while the same word used as a command exits
  // with 1.
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "");
  // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
  // usage text is left open.
  EXPECT_EQ(r.err.rfind("Unknown help topic [`zzz`]\nUsage:\n  vl-mendora-cli [command]\n", 0), 0u) << r.err;
}

TEST_F(RootHelpTest, MissingHomeWritesOnlyThePlainLogEntry) {
  // Calls run_cli directly to give the child PATH and nothing else, so HOME is truly unset and not
  // just empty.
  auto r = testing::run_cli({"version"}, {{"PATH", testing::kMinimalPath}});
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(" level=info msg=\"$HOME is not defined\" error=\"$HOME is not defined\"\n"), std::string::npos)
      << r.err;
  // The time differs from run to run, so the entry is checked by its start and its fixed tail.
  EXPECT_EQ(r.err.rfind("time=", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("Error:"), std::string::npos);
}

TEST_F(RootHelpTest, LogLevelInfoShowsConfigNoticeAndErrorEntry) {
  // The level is given in capitals, though the help lists it in lower case, and must still be
  // accepted.
  auto r = run({"--log-level", "INFO", "get", "machine", "--id", "m"});
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  const std::string notice = "\"msg\": \"Failed to read the default config file, using default config\"";
  EXPECT_NE(r.err.find(notice), std::string::npos) << r.err;
  const std::string line = "Error: Customer ID is not set. Run 'vl-mendora-cli configure'\n";
  size_t at = r.err.find(line);
  ASSERT_NE(at, std::string::npos) << r.err;
  // The search starts at the "Error:" line, so the log entry has to come after it. The quoted key
  // keeps the plain line from matching.
  EXPECT_NE(r.err.find("\"error\": \"Customer ID is not set. Run 'vl-mendora-cli configure'\"", at), std::string::npos)
      << r.err;
}

TEST_F(RootHelpTest, DefaultLevelWritesNoLogEntries) {
  auto r = run({"get", "machine", "--id", "m"});
  ASSERT_TRUE(r.exited_with(1)) << r.describe();
  // The same failing command as above without the level flag: at the default level neither the
  // config notice nor the error entry may appear, which only a full comparison can show.
  EXPECT_EQ(r.err, "Error: Customer ID is not set. Run 'vl-mendora-cli configure'\n");
}

}  // namespace
}  // namespace vl::e2e
