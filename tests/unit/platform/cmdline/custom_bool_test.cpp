// A custom value that declares itself boolean behaves like a built-in bool.

#include <gtest/gtest.h>

#include "platform/cmdline/cmdline.hpp"

namespace vl::cmdline {
namespace {

// Keeps every text passed to Set(), so a test can see what the parser handed over and how often.
// Set() accepts any text, and only exactly "true" turns the value on.
class Toggle : public FlagValue {
 public:
  vl::Status Set(std::string_view text) override {
    sets.emplace_back(text);
    on = text == "true";
    return {};
  }
  [[nodiscard]] std::string string() const override { return on ? "true" : "false"; }
  [[nodiscard]] std::string Type() const override { return "toggle"; }
  [[nodiscard]] bool is_bool_flag() const override { return true; }
  bool on = false;
  std::vector<std::string> sets;
};

TEST(CustomBool, TakesNoValueAndShowsNoTypeName) {
  Command cmd("t", "");
  std::vector<std::string> seen;
  cmd.Run = [&](Command&, const std::vector<std::string>& args) -> vl::Status {
    seen = args;
    return {};
  };
  auto toggle = std::make_shared<Toggle>();
  // The test keeps its own shared pointer to read the recorded texts after the run.
  cmd.flags().Var(toggle, "trace", "Trace calls", 't');
  vl::StringOutput out, err;
  // The bare `--trace` and `-t` each pass "true", and "word" stays a positional argument instead
  // of becoming the flag's value. Only the "=" form passes another text.
  ASSERT_TRUE(Execute(cmd, {"--trace", "word", "-t", "--trace=false"}, out, err).has_value()) << err.text();
  EXPECT_EQ(toggle->sets, (std::vector<std::string>{"true", "true", "false"}));
  EXPECT_EQ(seen, std::vector<std::string>{"word"});
  // A flag with a value would show its type name after `--trace`; a boolean one shows none.
  EXPECT_EQ(cmd.usage_string(),
            "Usage:\n"
            "  t [flags]\n"
            "\n"
            "Flags:\n"
            "  -h, --help    help for t\n"
            "  -t, --trace   Trace calls\n");
}

}  // namespace
}  // namespace vl::cmdline
