// Completion of a typed line by the program itself: the same offers as the
// bash script (checked against the script run in a real bash), with help
// texts beside them, what the shell falls back on, and a value source.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/cmdline/typed_line.hpp"
#include "sample_tree.hpp"

namespace vl::cmdline::testing {
namespace {
// Named, so that the other tests of a unity batch meet none of these.
namespace typed_line {

using Words = std::vector<std::string>;
using Kind = LineCompletion::Kind;

std::string shell_word(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

Words values_of(const LineCompletion& completion) {
  Words out;
  for (const auto& c : completion.candidates) out.push_back(c.value);
  std::sort(out.begin(), out.end());
  return out;
}

class TypedLine : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.item->flags().lookup("format")->completion = ValueCompletion::of({"json", "yaml"});
    tree_.item->flags().lookup("fields")->completion = ValueCompletion::list_of({"A", "B", "C"});
    tree_.item->flags().lookup("hook")->completion = ValueCompletion::of({"pre_", "post_"});
    init_default_help(*tree_.root);
    script_ = ::testing::TempDir() + "typed_line_" + std::to_string(::getpid()) + ".bash";
    std::ofstream(script_) << gen_bash_completion(*tree_.root);
  }
  void TearDown() override { std::remove(script_.c_str()); }

  // What the bash script offers for the last of `words` (after "app").
  Words bash_offers(const Words& words) {
    std::string array = "app ";
    for (const auto& w : words) array += shell_word(w) + " ";
    const std::string program = "source " + shell_word(script_) +
                                " || exit 3\n"
                                "fn=$(complete -p app) || exit 4\n"
                                "fn=${fn#*-F }; fn=${fn%% *}\n"
                                "COMP_WORDS=(" +
                                array + ")\nCOMP_CWORD=" + std::to_string(words.size()) +
                                "\n\"$fn\" app 2>/dev/null || exit 5\n"
                                "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    FILE* pipe = ::popen(("bash --norc --noprofile -c " + shell_word(program)).c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (pipe == nullptr) return {};
    std::string output;
    std::array<char, 4096> buffer{};
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
    EXPECT_EQ(::pclose(pipe), 0) << output;
    Words offers;
    std::istringstream lines(output);
    for (std::string l; std::getline(lines, l);) {
      if (!l.empty()) offers.push_back(l);
    }
    std::sort(offers.begin(), offers.end());
    return offers;
  }

  LineCompletion complete(const Words& words, const ValueSource& source = {}) {
    return complete_line(*tree_.root, words, source);
  }

  SampleTree tree_;
  std::string script_;
};

// Every case the bash script's own tests use, and more: the program offers
// exactly what the script offers.
TEST_F(TypedLine, OffersWhatTheBashScriptOffers) {
  const std::vector<Words> cases = {
      {""},
      {"ve"},
      {"get", ""},
      {"list", "n"},
      {"--config", "c.yml", "-q", "get", ""},
      {"zzz", ""},
      {"get", "item", "--"},
      {"get", "item", "-"},
      {"get", "item", "--lo"},
      {"ver", "--"},
      {"get", "item", ""},
      {"get", "it", "--id", "I", "-s", "x", ""},
      {"get", "it", "--id", "=", "I", "--status=x", "--name", "N", ""},
      {"get", "item", "--id", ""},
      {"get", "item", "--output", ""},
      {"get", "item", "--", ""},
      {"get", "item", "--format", ""},
      {"get", "it", "--format", "=", "y"},
      {"get", "it", "--format", "="},
      {"get", "item", "--format=j"},
      {"get", "item", "--fields", "A,"},
      {"get", "item", "--fields", "C,A,"},
      {"get", "item", "--hook", "p"},
      {"get", "item", "--region", ""},
      {"help", ""},
      {"help", "get", "i"},
      {"help", "get", "item", ""},
      {"help", "zzz", ""},
      {"get", "item", "--id", "x", "--i"},
      {"get", "item", "-s", "x", "--s"},
      {"get", "item", "--fields", "A", "--fi"},
      {"-q", "get", "item", "--q"},
      {"--log-level", "debug", "get", "item", "--l"},
      {"get", "-qs", "x", "item", ""},
  };
  for (const auto& words : cases) {
    EXPECT_EQ(values_of(complete(words)), bash_offers(words)) << ::testing::PrintToString(words);
  }
}

TEST_F(TypedLine, ShowsTheHelpOfEachCommandAndFlagBesideIt) {
  const LineCompletion words = complete({"get", ""});
  EXPECT_EQ(words.kind, Kind::Words);
  EXPECT_EQ(words.candidates, (std::vector<Candidate>{{"item", "Show one item"}, {"it", "Show one item"}}));
  const LineCompletion flags = complete({"get", "item", "--st"});
  EXPECT_EQ(flags.candidates, (std::vector<Candidate>{{"--status", "Filter by status"}}));
  const LineCompletion values = complete({"get", "item", "--format", ""});
  EXPECT_EQ(values.candidates, (std::vector<Candidate>{{"json", ""}, {"yaml", ""}}));
}

// Where the bash script leaves the word to bash's default, the answer is
// file names; where it offers nothing on purpose, it is no file names.
TEST_F(TypedLine, SaysWhenTheShellOffersFileNames) {
  struct Case {
    Words words;
    Kind kind;
  };
  const Case cases[] = {
      {{"get", "item", "--region", ""}, Kind::Files},
      {{"get", "item", "--id", "x"}, Kind::Files},
      {{"get", "item", "--", ""}, Kind::Files},
      {{"get", "item", "--zz"}, Kind::Files},
      {{"get", "item", "--format", "x"}, Kind::Words},
      {{"get", "item", "--fields", "A,Z"}, Kind::Words},
      {{"help", "zzz", ""}, Kind::Words},
      {{"get", "item", ""}, Kind::Words},
  };
  for (const auto& c : cases) {
    const LineCompletion answer = complete(c.words);
    EXPECT_EQ(answer.kind, c.kind) << ::testing::PrintToString(c.words);
    if (c.kind == Kind::Files) {
      EXPECT_TRUE(answer.candidates.empty()) << ::testing::PrintToString(c.words);
    }
  }
}

// The source is asked for the flag whose value is typed, with what is typed
// and the flags given before, in each form a shell passes them.
TEST_F(TypedLine, AsksTheSourceWithTheFlagsGivenBefore) {
  struct Seen {
    std::string command;
    std::string flag;
    std::string typed;
    std::vector<std::pair<std::string, std::string>> given;
  };
  std::vector<Seen> seen;
  const ValueSource source = [&seen](const ValueQuery& q) -> std::optional<std::vector<Candidate>> {
    Seen s{q.command.command_path(), q.flag.Name, q.typed, {}};
    for (const auto& g : q.given) s.given.emplace_back(g.flag->Name, g.value);
    seen.push_back(s);
    if (q.flag.Name != "id") return std::nullopt;
    return std::vector<Candidate>{{"id-1", "first"}};
  };
  struct Case {
    Words words;
    LineCompletion expected;
    Seen asked;
  };
  const Case cases[] = {
      {{"--config", "c.yml", "get", "item", "--id", "i"},
       {Kind::Found, {{"id-1", "first"}}},
       {"app get item", "id", "i", {{"config", "c.yml"}}}},
      {{"get", "--region=us", "item", "-q", "--id", "=", "x"},
       {Kind::Found, {{"id-1", "first"}}},
       {"app get item", "id", "x", {{"region", "us"}, {"quiet", ""}}}},
      {{"get", "item", "--config", "=", "a.yml", "--id="},
       {Kind::Found, {{"--id=id-1", "first"}}},
       {"app get item", "id", "", {{"config", "a.yml"}}}},
      {{"get", "item", "--id", "="}, {Kind::Found, {{"id-1", "first"}}}, {"app get item", "id", "", {}}},
      // A flag the source does not know keeps its own completion.
      {{"get", "item", "--format", "y"}, {Kind::Words, {{"yaml", ""}}}, {"app get item", "format", "y", {}}},
  };
  for (const auto& c : cases) {
    seen.clear();
    const LineCompletion answer = complete(c.words, source);
    EXPECT_EQ(answer.kind, c.expected.kind) << ::testing::PrintToString(c.words);
    EXPECT_EQ(answer.candidates, c.expected.candidates) << ::testing::PrintToString(c.words);
    ASSERT_EQ(seen.size(), 1u) << ::testing::PrintToString(c.words);
    EXPECT_EQ(seen[0].command, c.asked.command);
    EXPECT_EQ(seen[0].flag, c.asked.flag);
    EXPECT_EQ(seen[0].typed, c.asked.typed);
    EXPECT_EQ(seen[0].given, c.asked.given) << ::testing::PrintToString(c.words);
  }
  // Command words and flag names are never looked up.
  seen.clear();
  (void)complete({"get", "item", "--i"}, source);
  (void)complete({"get", ""}, source);
  EXPECT_TRUE(seen.empty());
}

TEST(LineCompletionText, KindFirstThenOneLinePerCandidate) {
  EXPECT_EQ(format_line_completion({Kind::Files, {}}), "files\n");
  EXPECT_EQ(format_line_completion({Kind::Found, {}}), "found\n");
  EXPECT_EQ(format_line_completion({Kind::Words, {{"a", "first\tline\nsecond"}, {"b\tc", ""}}}),
            "words\na\tfirst line second\nb c\t\n");
}

}  // namespace typed_line
}  // namespace
}  // namespace vl::cmdline::testing
