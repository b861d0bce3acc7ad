// The `--name` value of `get hook_output`: which names pass, what a passing
// name sets, and that a refused one changes nothing.

#include <gtest/gtest.h>

#include <string>

#include "cmd/hookoutput/hookoutput.hpp"
#include "errors/error.hpp"

namespace vl::cmd::hookoutput {
namespace {

TEST(HookName, SetsTheWholeNameAndTheHostMarker) {
  struct Case {
    std::string text;
    bool host;
  };
  const Case cases[] = {
      {"pre_0", false},      {"post_1", false},     {"pre_host_3", true},
      {"post_host_2", true}, {"pre_host_10", true}, {"pre_" + std::string(200000, '9'), false},
  };
  for (const auto& c : cases) {
    hookName name;
    ASSERT_TRUE(name.Set(c.text)) << c.text.substr(0, 20);
    EXPECT_EQ(name.value, c.text);
    EXPECT_EQ(name.string(), c.text);
    EXPECT_EQ(name.isHost, c.host) << c.text;
  }
}

TEST(HookName, RefusalIsLocatedInTheClassNotAFolderOfItsName) {
  hookName name;
  auto set = name.Set("bad");
  ASSERT_FALSE(set);
  const auto* traced = set.error().as<errors::VLError>();
  ASSERT_NE(traced, nullptr);
  const errors::Cause& layer = traced->Causes().at(0);
  EXPECT_EQ(layer.FileName, "vl/cmd/hookoutput/hookoutput.cpp");
  EXPECT_EQ(layer.FuncName, "hookName.Set");
  ASSERT_GE(traced->Stack().size(), 2u);
  EXPECT_EQ(traced->Stack()[1], "vl/cmd/hookoutput/hookoutput.cpp(hookName.Set):" + std::to_string(layer.Line));
}

TEST(HookName, RefusedNamesLeaveTheValueAsItWas) {
  hookName name;
  ASSERT_TRUE(name.Set("post_host_7"));
  // A full-width digit, an embedded NUL, a letter outside ASCII.
  const std::string refused[] = {
      "post_host_",       "host_1",           "pre_host_1_", "pre_1\n", std::string("pre_1\0", 6),
      "pre_\xef\xbc\x91", "pre_h\xc3\xb6st_1"};
  for (const std::string& text : refused) {
    auto set = name.Set(text);
    ASSERT_FALSE(set) << text;
    EXPECT_EQ(set.error().message(), "Invalid hook name");
    const auto* traced = set.error().find<errors::VLError>();
    ASSERT_NE(traced, nullptr);
    EXPECT_EQ(traced->Causes().size(), 1u);
    EXPECT_EQ(name.value, "post_host_7");
    EXPECT_TRUE(name.isHost);
  }
  EXPECT_EQ(name.Type(), "hook_name");
  EXPECT_FALSE(name.is_bool_flag());
}

}  // namespace
}  // namespace vl::cmd::hookoutput
