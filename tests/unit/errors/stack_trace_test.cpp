#include "errors/stack_trace.hpp"

#include <gtest/gtest.h>

#include <string>

#include "errors/error.hpp"

namespace vl::errors {
namespace {

TEST(LocateFrame, SplitsPackagePathPackageAndFunction) {
  const struct {
    std::string qualified;
    std::string file;
    int line;
    std::string want;
  } cases[] = {
      {"vl/errors.New", "/work/src/errors/error.cpp", 42, "vl/errors/error.cpp(New):42"},
      {"vl/json.Writer.key", "src/platform/json/writer.cpp", 7, "vl/json/writer.cpp(Writer.key):7"},
      {"vl/sdk/client.SmartInt.Read", "flexint.cpp", 9, "vl/sdk/client/flexint.cpp(SmartInt.Read):9"},
      // Without "/", the whole qualified name stands for the package path.
      {"main.main", "/src/main.cpp", 3, "main.main/main/main.cpp(main):3"},
      {"vl/errors.New", "", 0, "vl/errors/(New):0"},
      // Unknown functions.
      {"", "/src/x.cpp", 5, "():0"},
      {"vl/nodot", "/src/x.cpp", 5, "():0"},
      {"nodot", "/src/x.cpp", 5, "():0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame_text(locate_frame(c.qualified, c.file, c.line)), c.want) << c.qualified;
  }
}

TEST(DescribeTrace, ListsUnknownFramesWithEmptyNames) {
  // An address on the stack holds no code, wherever the program is loaded
  // (very low addresses can name debug entries of a fixed-address build).
  int on_stack = 0;
  EXPECT_EQ(describe_trace({reinterpret_cast<uintptr_t>(&on_stack)}), std::vector<std::string>{"():0"});
}

TEST(GetTrace, StartsAtItsCaller) {
  std::vector<std::string> trace = GetTrace();
  const int line = __LINE__ - 1;  // the line above
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0],
            "vl/errors/stack_trace_test.cpp(GetTrace_StartsAtItsCaller_Test.TestBody):" + std::to_string(line));
  EXPECT_LE(trace.size(), 31U);
}

// Both calls sit on one line and neither is a tail call, so every level of
// the recursion keeps its frame and shows the same line.
constexpr int kRecurseLine = __LINE__ + 2;
[[gnu::noinline]] vl::Error recurse(int depth) {
  vl::Error err = depth == 0 ? New("deep") : recurse(depth - 1);
  asm volatile("" ::: "memory");
  return err;
}

TEST(GetTrace, KeepsTheInnermost31OfADeepStack) {
  vl::Error err = recurse(39);  // 40 frames of recurse
  const auto& stack = err.as<VLError>()->Stack();
  ASSERT_EQ(stack.size(), 31U);
  EXPECT_TRUE(stack[0].starts_with("vl/errors/error.cpp(New):")) << stack[0];
  for (size_t i = 1; i < stack.size(); ++i) {
    EXPECT_EQ(stack[i], "vl/errors/stack_trace_test.cpp(recurse):" + std::to_string(kRecurseLine)) << i;
  }
}

}  // namespace
}  // namespace vl::errors
