// The parser's messages for bad flags, and unknown commands with their
// suggestions.

#include <gtest/gtest.h>

#include "sample_tree.hpp"

namespace vl::cmdline::testing {
namespace {

using Args = std::vector<std::string>;

// The message is the bare error text; the test adds the "Error: " prefix and the newline that the
// error stream carries.
struct ErrorCase {
  Args args;
  std::string message;
};

// Flags are checked against the selected command, wherever they stand on the line: --id belongs to
// item and --region to get, so version knows neither.
TEST(ParseErrors, BadFlagsEndTheRunWithTheParsersMessage) {
  // In "-qxy" the boolean q is consumed first, so the error quotes the rest as "-xy". In "-qs" the
  // s is last and has no value left to take. Values are quoted with escapes, so a tab shows as \t.
  // List errors count columns from 1: in a"b the bare quote is at column 2.
  const ErrorCase cases[] = {
      {{"get", "item", "--foo"}, "unknown flag: --foo"},
      {{"get", "item", "--foo=1"}, "unknown flag: --foo"},
      {{"version", "--id", "I"}, "unknown flag: --id"},
      {{"--region", "x", "version"}, "unknown flag: --region"},
      {{"get", "item", "-x"}, "unknown shorthand flag: 'x' in -x"},
      {{"get", "item", "-qxy"}, "unknown shorthand flag: 'x' in -xy"},
      {{"get", "item", "--id"}, "flag needs an argument: --id"},
      {{"get", "item", "-s"}, "flag needs an argument: 's' in -s"},
      {{"get", "item", "-qs"}, "flag needs an argument: 's' in -s"},
      {{"version", "---x"}, "bad flag syntax: ---x"},
      {{"version", "--=x"}, "bad flag syntax: --=x"},
      {{"get", "item", "--output=maybe"},
       "invalid argument \"maybe\" for \"--output\" flag: invalid boolean value \"maybe\""},
      {{"version", "-q=no"}, "invalid argument \"no\" for \"-q, --quiet\" flag: invalid boolean value \"no\""},
      {{"--log-level", "verbose", "version"},
       "invalid argument \"verbose\" for \"--log-level\" flag: not a valid level: \"verbose\""},
      {{"get", "item", "--hook", "post_\t1"}, "invalid argument \"post_\\t1\" for \"--hook\" flag: Invalid hook name"},
      {{"get", "item", "--fields", "a\"b"},
       "invalid argument \"a\\\"b\" for \"--fields\" flag: parse error on line 1, column 2: bare \" in non-quoted "
       "field"},
      {{"get", "item", "--fields", "\"a\"b"},
       "invalid argument \"\\\"a\\\"b\" for \"--fields\" flag: parse error on line 1, column 4: extraneous or "
       "missing \" in quoted-field"},
  };
  for (const auto& c : cases) {
    SampleTree tree;
    // With the usage silenced, the error stream holds the error line alone and can be compared as
    // a whole.
    tree.root->silence_usage = true;
    auto result = tree.run(c.args);
    ASSERT_FALSE(result.status.has_value()) << c.message;
    EXPECT_EQ(result.status.error().message(), c.message);
    EXPECT_EQ(result.err, "Error: " + c.message + "\n");
    EXPECT_EQ(result.out, "");
    // Flags are parsed before the hook, so a bad one stops the run before the hook or any command
    // has acted.
    EXPECT_EQ(tree.record.pre_runs, 0) << c.message;
    EXPECT_TRUE(tree.record.ran.empty()) << c.message;
  }
}

// Values are applied from left to right, so pre_1 is already stored when "bad" is rejected.
// HookValue checks the text before it assigns, which is why the earlier value survives.
TEST(ParseErrors, RejectedValueLeavesTheHolderUnchangedAndKeepsTheReason) {
  SampleTree tree;
  tree.root->silence_usage = true;
  // Both required flags are given, so the rejected hook name is the only thing wrong with this
  // line.
  auto result = tree.run({"get", "item", "--hook", "pre_1", "--hook", "bad", "--id", "I", "--name", "N"});
  ASSERT_FALSE(result.status.has_value());
  EXPECT_EQ(tree.hook->value, "pre_1");
  // The error's own message names the flag and the value, while the cause keeps what Set returned.
  // The pointer is asserted first because the next line dereferences it.
  ASSERT_NE(result.status.error().cause(), nullptr);
  EXPECT_EQ(result.status.error().cause()->message(), "Invalid hook name");
}

// The usage is that of item, the selected command, not of the root. It ends in a newline already,
// so the added one leaves an empty line behind it.
TEST(ParseErrors, UsageFollowsAFlagErrorUnlessSilenced) {
  SampleTree tree;
  auto result = tree.run({"get", "item", "--foo"});
  ASSERT_FALSE(result.status.has_value());
  EXPECT_EQ(result.err, "Error: unknown flag: --foo\n" + tree.item->usage_string() + "\n");
}

// An unknown command gets a one-line pointer to --help in place of the usage, although the usage
// is not silenced here.
TEST(UnknownCommand, ErrorLineSuggestionsAndPointerToHelp) {
  struct Case {
    Args args;
    // The word as the message shows it, with escapes: the input a"b is listed here as a\"b.
    std::string word;
    std::string suggestions;  // the block after the first line
  };
  // Close spellings are suggested without regard to case. "gist" is one edit from list and two
  // from get, so both are offered, and list comes first because it was attached first. "vers" is
  // three edits from version and matches only as its beginning. Flags before the word are skipped,
  // and an unknown command is reported ahead of a bad flag such as --bogus.
  const Case cases[] = {
      {{"gett"}, "gett", "\n\nDid you mean this?\n\tget\n"},
      {{"GETT"}, "GETT", "\n\nDid you mean this?\n\tget\n"},
      {{"zzz"}, "zzz", ""},
      {{"vers"}, "vers", "\n\nDid you mean this?\n\tversion\n"},      // by prefix only
      {{"gist"}, "gist", "\n\nDid you mean this?\n\tlist\n\tget\n"},  // attachment order
      {{"helpp"}, "helpp", ""},                                       // help is never suggested
      {{"--quiet", "gett", "item"}, "gett", "\n\nDid you mean this?\n\tget\n"},
      {{"zzz", "--bogus"}, "zzz", ""},
      {{"a\"b"}, "a\\\"b", ""},
  };
  for (const auto& c : cases) {
    SampleTree tree;
    auto result = tree.run(c.args);
    std::string label = ::testing::PrintToString(c.args);
    ASSERT_FALSE(result.status.has_value()) << label;
    std::string message = "unknown command \"" + c.word + "\" for \"app\"" + c.suggestions;
    EXPECT_EQ(result.status.error().message(), message) << label;
    EXPECT_EQ(result.err, "Error: " + message + "\nRun 'app --help' for usage.\n") << label;
    EXPECT_EQ(result.out, "") << label;
    EXPECT_EQ(tree.record.pre_runs, 0) << label;
  }
}

// Only the root rejects unknown words. Below it, "zzz" is passed on as an argument, and list,
// which has no run function, prints its help and succeeds.
TEST(UnknownCommand, LeftOverWordsBelowTheRootAreArguments) {
  SampleTree tree;
  auto result = tree.run({"list", "zzz"});
  ASSERT_TRUE(result.status.has_value()) << "a group without run function shows its help";
  EXPECT_EQ(result.out, tree.root->find_child("list")->help_string());
}

}  // namespace
}  // namespace vl::cmdline::testing
