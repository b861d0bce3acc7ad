/*
 * Checks that qualified_name turns a C++ function name into a package path, a dot and the function
 * with its classes. One table feeds it both spellings it has to accept, demangled symbols and the
 * signatures of std::source_location, and expects the same kind of result from each.
 */
#include "errors/qualified_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vl::errors {
namespace {

TEST(QualifiedName, MapsScopesToPackagePathAndStripsTheRest) {
  // Namespaces are joined by slashes and classes by dots: vl::cmd::hookoutput::hookName::Set gives
  // vl/cmd/hookoutput.hookName.Set, because the capital inside hookName marks a class. Template
  // arguments mark one too, so box<int> in lower case is still a class. Return types, parameters,
  // template arguments and suffixes such as [clone .cold] are dropped, and so are anonymous
  // namespaces. A name with no namespace left goes under main. A lambda becomes func with its
  // number, as in Run.func2, or plain func where the signature gives none. An empty name stays
  // empty.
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
  // EXPECT_EQ lets the remaining cases run after a mismatch, and the input is printed because the
  // results alone do not tell which spelling failed.
  for (const auto& c : cases) EXPECT_EQ(qualified_name(c.name), c.want) << c.name;
}

}  // namespace
}  // namespace vl::errors
