// The bash completion script, sourced and driven in a real bash.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "sample_tree.hpp"

namespace vl::cmdline::testing {
namespace {

using Words = std::vector<std::string>;

// Puts a word in single quotes, where the shell takes every character literally. A single quote
// cannot stand inside them, so it closes the quotes, adds an escaped quote and opens them again:
// it's becomes 'it'\''s'.
std::string shell_word(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Gives each test its own sample tree and a script generated from it. complete() starts a new bash
// for every call, so no shell state carries over from one case to the next.
class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script reflects the tree as it is when generated, so the required mark and the help
    // flags must be in place before it is written.
    tree_.item->mark_flag_required("status");
    init_default_help(*tree_.root);
    script_ = ::testing::TempDir() + "cmdline_completion_" + std::to_string(::getpid()) + ".bash";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before any bash sources it.
    std::ofstream(script_) << gen_bash_completion(*tree_.root);
  }
  void TearDown() override { std::remove(script_.c_str()); }

  // Completes the last word of `words` (the command line up to the cursor)
  // through the function registered for "app"; returns the sorted candidates.
  Words complete(const Words& words) {
    // `array` holds the words quoted one by one for COMP_WORDS, `line` the plain text for
    // COMP_LINE. For app, get and an empty word the line is "app get " with its trailing space,
    // and COMP_CWORD is 2. `words` must not be empty, since the index is its size minus one.
    std::string array, line;
    for (const auto& w : words) {
      array += shell_word(w) + " ";
      line += (line.empty() ? "" : " ") + w;
    }
    // Does by hand what bash does on a Tab press: takes the function's name from the text after
    // "-F " in the output of `complete -p`, sets the COMP_ variables, and passes the command, the
    // current word and the one before it. The exit codes 3, 4 and 5 tell which step failed.
    std::string program = "source " + shell_word(script_) +
                          " || exit 3\n"
                          "registered=$(complete -p app) || exit 4\n"
                          "fn=${registered#*-F }; fn=${fn%% *}\n"
                          "COMP_WORDS=(" +
                          array +
                          ")\n"
                          "COMP_CWORD=" +
                          std::to_string(words.size() - 1) + "\n" + "COMP_LINE=" + shell_word(line) +
                          "\nCOMP_POINT=${#COMP_LINE}\n" +
                          "\"$fn\" app \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\" || exit 5\n"
                          "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    // The program is quoted a second time because popen() hands the command to a shell of its own.
    // The user's startup files are kept out, and stderr is merged in so that a failure shows its
    // message below.
    std::string command = "bash --norc --noprofile -c " + shell_word(program) + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return {};
    std::string output;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    int rc = ::pclose(pipe);
    EXPECT_EQ(rc, 0) << output;
    Words candidates;
    std::istringstream lines(output);
    for (std::string l; std::getline(lines, l);) {
      // With no candidates printf still prints one empty line, which must not count as a
      // candidate.
      if (!l.empty()) candidates.push_back(l);
    }
    std::sort(candidates.begin(), candidates.end());
    return candidates;
  }

  SampleTree tree_;
  std::string script_;
};

TEST_F(Completion, OffersWordsFlagsAndMissingRequiredFlagsPerLevel) {
  const Words k_item_flags = {"--config",    "--fields", "--format", "--help",  "--hook",   "--id",
                              "--log-level", "--name",   "--output", "--quiet", "--region", "--status"};
  // A single dash offers the shorthands as well as the long names, two dashes only the long names.
  Words item_all = k_item_flags;
  item_all.insert(item_all.end(), {"-h", "-q", "-s"});
  std::sort(item_all.begin(), item_all.end());
  struct Case {
    Words line;
    Words expected;
  };
  // An empty last word asks for whatever may come next. After `--id` that is a value, for which
  // there is no completion data, so nothing is offered; after the boolean `--output` it is the
  // required flags still missing. A "=" may be a word of its own, because bash splits the line
  // there by default, yet `--status=x` in one word must count as given too.
  const Case cases[] = {
      {{"app", ""}, {"create", "get", "help", "list", "ver", "version"}},
      {{"app", "ve"}, {"ver", "version"}},
      {{"app", "get", ""}, {"it", "item"}},
      {{"app", "list", "n"}, {"notification_groups"}},
      {{"app", "--config", "c.yml", "-q", "get", ""}, {"it", "item"}},
      {{"app", "zzz", ""}, {}},
      {{"app", "get", "item", "--"}, k_item_flags},
      {{"app", "get", "item", "-"}, item_all},
      {{"app", "get", "item", "--lo"}, {"--log-level"}},
      {{"app", "ver", "--"}, {"--config", "--help", "--log-level", "--quiet"}},
      {{"app", "get", "item", ""}, {"--id", "--name", "--status"}},
      {{"app", "get", "it", "--id", "I", "-s", "x", ""}, {"--name"}},
      {{"app", "get", "it", "--id", "=", "I", "--status=x", "--name", "N", ""}, {}},
      {{"app", "get", "item", "--id", ""}, {}},
      {{"app", "get", "item", "--output", ""}, {"--id", "--name", "--status"}},
      {{"app", "get", "item", "--", ""}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(complete(c.line), c.expected) << ::testing::PrintToString(c.line);
  }
}

// Values come from the flags' own completion data; help's arguments are a
// command path; a flag already given is offered again only when it adds up.
TEST_F(Completion, OffersFlagValuesCommandPathsAndLeavesOutGivenFlags) {
  tree_.item->flags().lookup("format")->completion = ValueCompletion::of({"json", "yaml"});
  // A list completes its last item, keeps the text before it and leaves out the items already
  // there: "C,A," offers only "C,A,B".
  tree_.item->flags().lookup("fields")->completion = ValueCompletion::list_of({"A", "B", "C"});
  tree_.item->flags().lookup("hook")->completion = ValueCompletion::of({"pre_", "post_"});
  // SetUp wrote its script before these values were set, so the file is overwritten with a new
  // one.
  std::ofstream(script_) << gen_bash_completion(*tree_.root);
  struct Case {
    Words line;
    Words expected;
  };
  // When the flag and the start of its value are one word, the candidate repeats the flag
  // (`--format=json`); when "=" is a separate word, it is the value alone. A flag given by its
  // shorthand counts as given, so `-s x` takes `--status` out of the offer.
  const Case cases[] = {
      {{"app", "get", "item", "--format", ""}, {"json", "yaml"}},
      {{"app", "get", "it", "--format", "=", "y"}, {"yaml"}},
      {{"app", "get", "item", "--format=j"}, {"--format=json"}},
      {{"app", "get", "item", "--fields", "A,"}, {"A,B", "A,C"}},
      {{"app", "get", "item", "--fields", "C,A,"}, {"C,A,B"}},
      {{"app", "get", "item", "--hook", "p"}, {"post_", "pre_"}},
      {{"app", "get", "item", "--region", ""}, {}},
      {{"app", "help", ""}, {"create", "get", "help", "list", "ver", "version"}},
      {{"app", "help", "get", "i"}, {"it", "item"}},
      {{"app", "help", "get", "item", ""}, {}},
      {{"app", "get", "item", "--id", "x", "--i"}, {}},
      {{"app", "get", "item", "-s", "x", "--s"}, {}},
      {{"app", "get", "item", "--fields", "A", "--fi"}, {"--fields"}},
      {{"app", "-q", "get", "item", "--q"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(complete(c.line), c.expected) << ::testing::PrintToString(c.line);
  }
}

}  // namespace
}  // namespace vl::cmdline::testing
