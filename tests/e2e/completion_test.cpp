// The completion script of the real command tree, sourced in bash, and the
// installed completion files of bash, zsh and fish.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/cli_fixture.hpp"
#include "support/pty_session.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

class CompletionTest : public CliTest {
 protected:
  // Completes `line` (its last word is the word being completed) and returns
  // the sorted candidates, one per line.
  std::string complete(const std::string& line) {
    const std::string script = "source " + (home_.path() / "comp.bash").string() +
                               "\nfn=$(complete -p vl-mendora-cli | sed -E 's/.* -F ([^ ]+) .*/\\1/')\n"
                               "COMP_LINE='" +
                               line +
                               "'\nread -ra COMP_WORDS <<< \"$COMP_LINE\"\n"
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

  // Completes the last of `words` (the words after the program's name, as
  // bash splits them: "--flag=value" is three words) in `cwd`; the sorted
  // candidates, one per line.
  std::string complete_words(const std::vector<std::string>& words, const std::filesystem::path& cwd = {}) {
    std::string array = "vl-mendora-cli";
    for (const auto& w : words) array += " " + quote(w);
    const std::string script = "source " + quote((home_.path() / "comp.bash").string()) + "\nCOMP_WORDS=(" + array +
                               ")\nCOMP_CWORD=" + std::to_string(words.size()) + "\n" + function_ +
                               " vl-mendora-cli\nprintf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
    testing::RunOptions opts;
    opts.program = "/bin/bash";
    opts.cwd = cwd;
    auto r = testing::run_cli({"--norc", "--noprofile", "-c", script}, env(), opts);
    EXPECT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.err, "") << script;
    return r.out == "\n" ? "" : r.out;
  }

  void generate() {
    auto gen = run({"bash_completion"});
    ASSERT_TRUE(gen.exited_with(0)) << gen.describe();
    home_.write_file("comp.bash", gen.out);
    const auto line = gen.out.find("\ncomplete ");
    ASSERT_NE(line, std::string::npos);
    const auto at = gen.out.find("-F ", line) + 3;
    function_ = gen.out.substr(at, gen.out.find(' ', at) - at);
  }

  static std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

  std::string function_;
};

std::string lines(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += w + "\n";
  return out;
}

TEST_F(CompletionTest, CompletesCommandWordsAndFlagsAtEveryLevel) {
  auto gen = run({"bash_completion"});
  ASSERT_TRUE(gen.exited_with(0)) << gen.describe();
  EXPECT_EQ(gen.err, "");
  home_.write_file("comp.bash", gen.out);

  EXPECT_EQ(complete("vl-mendora-cli ge"), "get\n");
  EXPECT_EQ(complete("vl-mendora-cli p"), "pipeline\nplan\n");
  EXPECT_EQ(complete("vl-mendora-cli get "),
            "event\nhook_output\nmachine\nnotification_group\npipeline\nplan\nupdate_log\n");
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
  // Once given, they are not offered again; the others are.
  std::string all = complete("vl-mendora-cli event dashboard --start s --end e --");
  for (const char* flag : {"--fields", "--status", "--api-key"}) {
    EXPECT_NE(all.find(flag), std::string::npos) << flag << "\n" << all;
  }
  for (const char* flag : {"--start", "--end"}) EXPECT_EQ(all.find(flag), std::string::npos) << flag << "\n" << all;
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

struct ValueCase {
  std::vector<std::string> words;
  std::string expected;
};

const std::string kLevels = lines({"debug", "error", "fatal", "info", "panic", "trace", "warning"});
const std::string kTop = lines({"bash_completion", "cfg", "config", "configure", "create", "customer", "delete",
                                "event", "get", "help", "list", "pipeline", "plan", "update", "version"});

TEST_F(CompletionTest, CompletesTheValuesTheProgramKnows) {
  generate();
  const ValueCase cases[] = {
      // The log levels, after the flag, after "=" and inside one word.
      {{"--log-level", ""}, kLevels},
      {{"get", "machine", "--log-level", "d"}, "debug\n"},
      {{"--log-level", "="}, kLevels},
      {{"list", "--log-level", "=", "t"}, "trace\n"},
      {{"--log-level=wa"}, "--log-level=warning\n"},
      {{"--log-level", "x"}, ""},
      // help takes a command path, word by word.
      {{"help", ""}, kTop},
      {{"help", "get", "m"}, "machine\n"},
      {{"help", "event", "da"}, "dashboard\n"},
      {{"help", "get", "machine", ""}, ""},
      {{"help", "zzz", ""}, ""},
      // The dashboard's fields: the item after the last comma, leaving out
      // the items already listed.
      {{"event", "dashboard", "--fields", "Wi"}, "WindowEndTime\nWindowStartTime\n"},
      {{"event", "dashboard", "--fields", "ID,Cu"}, "ID,CustomerID\n"},
      {{"event", "dashboard", "--fields", "ID,Name,"},
       lines({"ID,Name,CustomerID", "ID,Name,DryRun", "ID,Name,EndTime", "ID,Name,Errors", "ID,Name,Machines",
              "ID,Name,MachinesTagStr", "ID,Name,NotificationSent", "ID,Name,PatchingStatus", "ID,Name,PipelineID",
              "ID,Name,PlanID", "ID,Name,PostHooks", "ID,Name,PreHooks", "ID,Name,StartTime",
              "ID,Name,UpcomingNotificationTime", "ID,Name,WindowEndTime", "ID,Name,WindowStartTime"})},
      // The hook name forms; the number follows.
      {{"get", "hook_output", "--name", ""}, "post_\npost_host_\npre_\npre_host_\n"},
      {{"get", "hook_output", "--event", "e", "--name", "pre_h"}, "pre_host_\n"},
      // A flag already given is not offered again; one that adds up is.
      {{"get", "machine", "--id", "x", "--i"}, ""},
      {{"get", "machine", "--id=x", "--i"}, ""},
      {{"event", "dashboard", "-s", "S", "--st"}, "--start\n"},
      {{"event", "dashboard", "--fields", "ID", "--f"}, "--fields\n"},
      {{"--log-level", "info", "get", "machine", "--id", "x", "--l"}, ""},
      {{"get", "machine", "--id", "x", "--c"}, "--config\n--customer-id\n"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& w : c.words) shown += "[" + w + "]";
    EXPECT_EQ(complete_words(c.words), c.expected) << shown;
  }
}

TEST_F(CompletionTest, CompletesFileNamesForFileFlags) {
  generate();
  home_.write_file("work/plan.json", "{}");
  home_.write_file("work/plain.txt", "");
  home_.write_file("work/other.json", "{}");
  const auto work = home_.path() / "work";
  EXPECT_EQ(complete_words({"create", "plan", "--file", "pl"}, work), "plain.txt\nplan.json\n");
  EXPECT_EQ(complete_words({"--config", "o"}, work), "other.json\n");
  EXPECT_EQ(complete_words({"get", "machine", "--config", "=", "o"}, work), "other.json\n");
  // A command word is no file name.
  EXPECT_EQ(complete_words({"ve"}, work), "version\n");
}

TEST_F(CompletionTest, TheScriptIsCleanUnderShellcheck) {
  generate();
  testing::RunOptions opts;
  opts.program = "/usr/bin/shellcheck";
  auto r = testing::run_cli({"--shell=bash", "--severity=style", (home_.path() / "comp.bash").string()}, env(), opts);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "");
}

// zsh, in an interactive zsh on a terminal, as a user with the package's
// file on $fpath has it: the program completes the line.
TEST_F(CompletionTest, CompletesInZshThroughTheInstalledFunctionFile) {
  auto gen = run({"bash_completion"});
  ASSERT_TRUE(gen.exited_with(0));
  const std::string zsh_file = testing::read_file_at(std::filesystem::path(VL_BINARY_DIR) / "docs/zsh/_vl-mendora-cli");
  ASSERT_TRUE(zsh_file.starts_with("#compdef vl-mendora-cli\n")) << zsh_file;
  // The same script as bash_completion prints, inside.
  EXPECT_NE(zsh_file.find(gen.out), std::string::npos);
  home_.write_file("zfunc/_vl-mendora-cli", zsh_file);
  home_.write_file(".zshrc", "fpath=(" + (home_.path() / "zfunc").string() +
                                 " $fpath)\n"
                                 "autoload -U compinit && compinit -u -D\nPS1='%% '\nunsetopt beep\n");
  const std::string bin = std::filesystem::path(testing::cli_path()).parent_path().string();
  const testing::Env zsh_env =
      env({{"ZDOTDIR", home_.path().string()}, {"PATH", bin + ":" + testing::kMinimalPath}, {"TERM", "xterm"}});
  // One zsh per line typed: each first TAB also loads the function file.
  struct Case {
    std::string typed;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"vl-mendora-cli event dashboard --fields ID,Cust\t", {"--fields ID,CustomerID"}},
      {"vl-mendora-cli --log-level \t", {"debug", "warning"}},
      // Nothing to offer: the Z typed after TAB follows --i directly.
      {"vl-mendora-cli get machine --id x --i\tZ", {"--iZ"}},
  };
  for (const auto& c : cases) {
    testing::PtySession t("/usr/bin/zsh", {"-i"}, zsh_env, 200);
    ASSERT_TRUE(t.wait_for("% "));
    const std::size_t from = t.output().size();
    t.send(c.typed);
    for (const auto& text : c.shown) EXPECT_TRUE(t.wait_for(text, from)) << c.typed;
  }
}

const std::filesystem::path kDocs = std::filesystem::path(VL_BINARY_DIR) / "docs";

// What the installed bash file adds: the values of the flags that take ids
// asked of the program, with the words as bash split them joined again, and
// every other word left to the script.
TEST_F(CompletionTest, TheInstalledBashFileAsksTheProgramForIds) {
  const std::string installed = testing::read_file_at(kDocs / "completion/vl-mendora-cli");
  auto printed = run({"bash_completion"});
  ASSERT_TRUE(printed.exited_with(0));
  ASSERT_TRUE(installed.starts_with(printed.out));
  home_.write_file("installed.bash", installed);
  server_.push(Reply::json(R"({"data":{"machinesBatch":{"machines":[{"id":"m-0001","name":"acme-web-0001"},)"
                           R"({"id":"arn:fleet:m-2","name":"db"}]}}})"));
  const std::string head = "vl-mendora-cli --api-host " + server_.url() + " --api-key k --customer-id c ";
  struct Case {
    std::string line;  // as typed, up to the cursor
    std::string expected;
  };
  const Case cases[] = {
      {head + "get machine --id web", "m-0001\n"},
      {head + "get machine --id=web", "m-0001\n"},
      {head + "get machine --id ", "arn:fleet:m-2\nm-0001\n"},
      // bash breaks the word at ':' too: it replaces what follows the last.
      {head + "get machine --id arn:fleet:m", "m-2\n"},
      {head + "get machine --id arn:", "fleet:m-2\n"},
      {head + "get machine --id=", "arn:fleet:m-2\nm-0001\n"},
      {head + "get machine --id DB", "arn:fleet:m-2\n"},
      {head + "get machine --id zzz", ""},
      // Not an id: the script's own offers.
      {head + "get machine --log-level de", "debug\n"},
      {"vl-mendora-cli get machine --i", "--id\n"},
      {"vl-mendora-cli get ma", "machine\n"},
  };
  for (const auto& c : cases) {
    const std::string script = "source " + quote((home_ / "installed.bash").string()) +
                               "\nfn=$(complete -p vl-mendora-cli | sed -E 's/.* -F ([^ ]+) .*/\\1/')\n"
                               "COMP_LINE=" +
                               quote(c.line) +
                               "\nCOMP_POINT=${#COMP_LINE}\n"
                               "COMP_WORDBREAKS=$' \\t\\n\"\\'><=;|&(:'\n"
                               // The words as bash splits them at COMP_WORDBREAKS.
                               "mapfile -t COMP_WORDS < <(grep -oE '[^ =:]+|[=:]+' <<<\"$COMP_LINE\")\n"
                               "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')\n"
                               "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
                               "$fn vl-mendora-cli\nprintf '%s\\n' \"${COMPREPLY[@]}\" | sort\n";
    testing::RunOptions opts;
    opts.program = "/bin/bash";
    const std::string bin = std::filesystem::path(testing::cli_path()).parent_path().string();
    auto r = testing::run_cli(
        {"--norc", "--noprofile", "-c", script},
        env({{"PATH", bin + ":" + testing::kMinimalPath}, {"XDG_CACHE_HOME", (home_ / "cache").string()}}), opts);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out == "\n" ? "" : r.out, c.expected) << c.line;
  }
  // One request: the later TABs took the kept answer.
  EXPECT_EQ(server_.request_count(), 1u);
}

TEST_F(CompletionTest, TheInstalledBashFileIsCleanUnderShellcheck) {
  testing::RunOptions opts;
  opts.program = "/usr/bin/shellcheck";
  auto r = testing::run_cli({"--shell=bash", "--severity=style", (kDocs / "completion/vl-mendora-cli").string()}, env(),
                            opts);
  EXPECT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.out, "");
}

// fish asks the program for every word, and shows its answer as fish shows
// offers: the value, a tab and what it is.
TEST_F(CompletionTest, CompletesInFishThroughTheProgram) {
  home_.write_file("work/plan.json", "{}");
  home_.write_file("work/plain.txt", "");
  struct Case {
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"vl-mendora-cli get ma", "machine\tGet single machine\n"},
      {"vl-mendora-cli get machine --i", "--id\tMachine ID\n"},
      {"vl-mendora-cli --log-level de", "debug\n"},
      {"vl-mendora-cli event dashboard --fields ID,Cust", "ID,CustomerID\n"},
      {"vl-mendora-cli get hook_output --name pre_h", "pre_host_\n"},
      {"vl-mendora-cli create plan --file pla", "plain.txt\nplan.json\n"},
      {"vl-mendora-cli create plan --file=plan", "--file=plan.json\n"},
      // No credential: no id, and no file name in its place.
      {"vl-mendora-cli --customer-id c get machine --id pl", ""},
  };
  testing::RunOptions opts;
  opts.program = "/usr/bin/fish";
  opts.cwd = home_ / "work";
  const std::string bin = std::filesystem::path(testing::cli_path()).parent_path().string();
  for (const auto& c : cases) {
    auto r = testing::run_cli(
        {"--no-config", "-c", "source \"$argv[1]\"; complete -C \"$argv[2]\"",
         (kDocs / "fish/vl-mendora-cli.fish").string(), c.line},
        env({{"PATH", bin + ":" + testing::kMinimalPath}, {"XDG_CACHE_HOME", (home_ / "cache").string()}}), opts);
    ASSERT_TRUE(r.exited_with(0)) << r.describe();
    EXPECT_EQ(r.out, c.expected) << c.line;
    EXPECT_EQ(r.err, "") << c.line;
  }
}

// A program on the path that cannot answer (one older than the file) leaves
// zsh with the bash script's completion.
TEST_F(CompletionTest, ZshFallsBackOnTheBashScriptWhenTheProgramGivesNoAnswer) {
  home_.write_file("zfunc/_vl-mendora-cli", testing::read_file_at(kDocs / "zsh/_vl-mendora-cli"));
  home_.write_file("bin/vl-mendora-cli", "#!/bin/sh\nexit 1\n", 0755);
  home_.write_file(".zshrc", "fpath=(" + (home_ / "zfunc").string() +
                                 " $fpath)\n"
                                 "autoload -U compinit && compinit -u -D\nPS1='%% '\nunsetopt beep\n");
  const testing::Env zsh_env = env({{"ZDOTDIR", home_.path().string()},
                                    {"PATH", (home_ / "bin").string() + ":" + testing::kMinimalPath},
                                    {"TERM", "xterm"}});
  testing::PtySession t("/usr/bin/zsh", {"-i"}, zsh_env, 200);
  ASSERT_TRUE(t.wait_for("% "));
  const std::size_t from = t.output().size();
  t.send("vl-mendora-cli get notif\t");
  EXPECT_TRUE(t.wait_for("notification_group", from));
}

// What `cmake --install` puts where each shell looks.
TEST_F(CompletionTest, TheInstallPutsEachShellsFileWhereItLooks) {
  const std::filesystem::path prefix = home_ / "usr";
  testing::RunOptions opts;
  opts.program = VL_CMAKE_PATH;
  opts.timeout = std::chrono::minutes(2);
  auto installed = testing::run_cli({"--install", VL_BINARY_DIR, "--prefix", prefix.string()}, env(), opts);
  ASSERT_TRUE(installed.exited_with(0)) << installed.describe();
  const std::pair<const char*, std::filesystem::path> files[] = {
      {"share/bash-completion/completions/vl-mendora-cli", kDocs / "completion/vl-mendora-cli"},
      {"share/zsh/vendor-completions/_vl-mendora-cli", kDocs / "zsh/_vl-mendora-cli"},
      {"share/fish/vendor_completions.d/vl-mendora-cli.fish", kDocs / "fish/vl-mendora-cli.fish"},
  };
  for (const auto& [path, built] : files) {
    ASSERT_TRUE(std::filesystem::is_regular_file(prefix / path)) << path;
    EXPECT_EQ(testing::read_file_at(prefix / path), testing::read_file_at(built)) << path;
  }
}

}  // namespace
}  // namespace vl::e2e
