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

TEST(QualifiedName, MapsScopesToPackagePathAndStripsTheRest) {
  const struct {
    std::string name;
    std::string want;
  } cases[] = {
      // Demangled names, as debug information and symbols give them.
      {"vl::errors::New(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >, "
       "std::optional<std::map<std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >, "
       "vl::json::Value> >, std::source_location)",
       "vl/errors.New"},
      {"vl::json::Writer::key(std::basic_string_view<char, std::char_traits<char> >)", "vl/json.Writer.key"},
      {"void testing::internal::HandleExceptionsInMethodIfSupported<testing::Test, void>(testing::Test*, "
       "void (testing::Test::*)(), char const*)",
       "testing/internal.HandleExceptionsInMethodIfSupported"},
      {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > "
       "vl::text::quote[abi:cxx11](std::basic_string_view<char, std::char_traits<char> >)",
       "vl/text.quote"},
      {"vl::errors::(anonymous namespace)::helper(int)", "vl/errors.helper"},
      {"(anonymous namespace)::Recurse(int)", "main.Recurse"},
      {"main", "main.main"},
      {"__libc_start_call_main", "main.__libc_start_call_main"},
      {"vl::cli::Run()::{lambda(int)#2}::operator()(int) const", "vl/cli.Run.func2"},
      {"vl::sdk::client::SmartInt::Read(std::basic_string_view<char, std::char_traits<char> >) [clone .cold]",
       "vl/sdk/client.SmartInt.Read"},
      {"vl::Thing::operator<(vl::Thing const&) const", "vl.Thing.operator<"},
      {"vl::json::Writer::operator()(int)", "vl/json.Writer.operator()"},
      {"vl::Thing::operator std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >() const",
       "vl.Thing.operator"},
      {"void vl::json::Codec<int>::Put<double>(double)", "vl/json.Codec.Put"},
      {"std::_Function_handler<void (), vl::cli::Run()::{lambda()#1}>::_M_invoke(std::_Any_data const&)",
       "std._Function_handler._M_invoke"},
      // Function signatures, as std::source_location gives them.
      {"void vl::errors::{anonymous}::TracedNew_Test::TestBody()", "vl/errors.TracedNew_Test.TestBody"},
      {"static std::string vl::json::Writer::make()", "vl/json.Writer.make"},
      {"vl::json::Writer& vl::json::Writer::operator<<(int)", "vl/json.Writer.operator<<"},
      {"std::vector<T> vl::json::collect(T) [with T = int]", "vl/json.collect"},
      {"vl::json::Table<int>::fill()::<lambda(int)>", "vl/json.Table.fill.func"},
      {"int main()", "main.main"},
      {"", ""},
      // Scopes are told apart by their whole name: a class named in camel
      // case stays part of the function's name, nested namespaces in lower
      // case and classes with template arguments keep their roles.
      {"vl::cmd::hookoutput::hookName::Set(std::basic_string_view<char, std::char_traits<char> >)",
       "vl/cmd/hookoutput.hookName.Set"},
      {"vl::Status vl::cmd::hookoutput::hookName::Set(std::string_view)", "vl/cmd/hookoutput.hookName.Set"},
      {"vl::json::detail::read_field(int)", "vl/json/detail.read_field"},
      {"std::__cxx11::basic_string<char>::_M_create(unsigned long&, unsigned long)",
       "std/__cxx11.basic_string._M_create"},
      {"vl::json::box<int>::take()", "vl/json.box.take"},
  };
  for (const auto& c : cases) EXPECT_EQ(qualified_name(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace vl::errors
