// The "Error:" line: any line feed, tab or control character in the error's
// text is shown escaped, except the line breaks that the program's own
// messages of several lines are made with, also when such a message is
// wrapped.

#include <gtest/gtest.h>

#include "sample_tree.hpp"

namespace vl::cmdline::testing {
namespace {

struct ErrorLineCase {
  std::string label;
  vl::Error error;
  std::string line;  // what standard error holds
};

TEST(ErrorLine, OnlyTheProgramsOwnLineBreaksStay) {
  const vl::Error forged = vl::make_error("x\nError: forged\tcol\x1b[2J");
  const vl::Error own = vl::make_multiline_error("first\n\n\tsecond");
  const ErrorLineCase cases[] = {
      {"outside text", forged, "Error: x\\x0aError: forged\\x09col\\x1b[2J\n"},
      {"own lines", own, "Error: first\n\n\tsecond\n"},
      {"own lines with a prefix", vl::with_prefix("request failed", own), "Error: request failed: first\n\n\tsecond\n"},
      {"outside prefix", vl::with_prefix("open a\nb", own), "Error: open a\\x0ab: first\n\n\tsecond\n"},
      {"outside text after own lines", vl::wrap_multiline("could not\n\nmessage:\n", forged),
       "Error: could not\n\nmessage:\nx\\x0aError: forged\\x09col\\x1b[2J\n"},
      {"prefixed twice", vl::with_prefix("a", vl::with_prefix("b", vl::wrap_multiline("c\n", own))),
       "Error: a: b: c\nfirst\n\n\tsecond\n"},
      {"formatted around", vl::wrap_error("reading " + own.message() + " failed", own),
       "Error: reading first\\x0a\\x0a\\x09second failed\n"},
      {"own text at an offset", vl::make_error("a\nb\nc", vl::layout_of("\nc", 3)), "Error: a\\x0ab\nc\n"},
  };
  for (const auto& c : cases) {
    SampleTree tree;
    tree.root->silence_usage = true;
    tree.root->find_child("version")->Run = [&c](Command&, const std::vector<std::string>&) -> vl::Status {
      return vl::fail(c.error);
    };
    auto result = tree.run({"version"});
    ASSERT_FALSE(result.status.has_value()) << c.label;
    EXPECT_EQ(result.err, c.line) << c.label;
    EXPECT_EQ(result.status.error().message(), c.error.message()) << c.label << ": the text itself is unchanged";
  }
}

// The suggestions are laid out on lines of their own; the word typed is
// quoted, and a line feed in it does not stop it from being matched.
TEST(ErrorLine, UnknownCommandKeepsItsSuggestionLines) {
  SampleTree tree;
  auto result = tree.run({"get\n"});
  ASSERT_FALSE(result.status.has_value());
  EXPECT_EQ(result.err,
            "Error: unknown command \"get\\n\" for \"app\"\n\nDid you mean this?\n\tget\n\nRun 'app --help' for "
            "usage.\n");
}

}  // namespace
}  // namespace vl::cmdline::testing
