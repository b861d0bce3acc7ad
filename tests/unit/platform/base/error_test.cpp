/*
 * Tests the error value: wrapping with a prefix, the texts of the error kinds, operating system
 * errors and the macro that passes errors on. The kinds are built directly through text_of, and
 * their exact messages are compared. For VL_TRY_ASSIGN, small functions that succeed or fail on
 * request show both outcomes, with the macro declaring a new variable and assigning an existing
 * one.
 */
#include <gtest/gtest.h>

#include "platform/base/error.hpp"

TEST(ErrorValue, WrapKeepsCause) {
  vl::Error inner = vl::make_error("inner");
  vl::Error outer = vl::with_prefix("outer", inner);
  EXPECT_EQ(outer.message(), "outer: inner");
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->message(), "inner");
}

#include <cerrno>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Every kind of error the program makes is declared with the error value.
static_assert(std::is_base_of_v<vl::ErrorBody, vl::TextError>);
// These checks need each kind as a complete type, so a forward declaration in the header would not
// compile here.
static_assert(std::is_base_of_v<vl::ErrorBody, vl::WrappedError>);
static_assert(std::is_base_of_v<vl::ErrorBody, vl::json::SyntaxError>);
static_assert(std::is_base_of_v<vl::ErrorBody, vl::json::UnmarshalTypeError>);
static_assert(std::is_base_of_v<vl::ErrorBody, vl::net::TransportError>);
static_assert(std::is_base_of_v<vl::ErrorBody, vl::prompt::InterruptedError>);
static_assert(std::is_base_of_v<vl::ErrorBody, vl::gqlapi::GraphQLError>);
static_assert(std::is_base_of_v<vl::ErrorBody, vl::errors::VLError>);

// The argument types are deduced from the call, not from the constructor of Kind, so callers spell
// out std::string and std::optional instead of passing literals or empty braces.
template <class Kind, class... Args>
std::string text_of(Args... args) {
  return vl::Error(std::make_shared<Kind>(std::move(args)...)).message();
}

TEST(ErrorKinds, TextsOfTheKindsMadeBelowTheProgram) {
  // An empty third argument means no field is known, which gives "into value"; with "a.b" the text
  // below says "into field" instead.
  EXPECT_EQ(text_of<vl::json::UnmarshalTypeError>(std::string("string"), std::string("bool"), std::string()),
            "json: cannot unmarshal string into value of type bool");
  EXPECT_EQ(text_of<vl::json::UnmarshalTypeError>(std::string("number 1.5"), std::string("int64"), std::string("a.b")),
            "json: cannot unmarshal number 1.5 into field \"a.b\" of type int64");
  // The method is reworded from POST to Post, and the newline in the address is escaped within the
  // quotes, which keeps the message on one line.
  EXPECT_EQ(
      text_of<vl::net::TransportError>(std::string("POST"), std::string("https://h/p\n"), std::string("timed out")),
      "Post \"https://h/p\\x0a\": timed out");
  EXPECT_EQ(text_of<vl::prompt::InterruptedError>(), "interrupted");
  EXPECT_EQ(text_of<vl::json::SyntaxError>(std::string("unexpected end of JSON input"), std::optional<size_t>{}),
            "unexpected end of JSON input");
}

struct OsErrorCase {
  std::string op;
  std::optional<std::string> path;
  int err;
  vl::OsReason style;
  std::string want;
};

TEST(OsError, OperationPathAndReasonInEitherWording) {
  const std::vector<OsErrorCase> cases = {
      {"open", "/home/u/x.yml", ENOENT, vl::OsReason::LowerCase, "open /home/u/x.yml: no such file or directory"},
      {"read", "/tmp", EISDIR, vl::OsReason::LowerCase, "read /tmp: is a directory"},
      {"open", "/tok", ENOENT, vl::OsReason::System, "open /tok: No such file or directory"},
      {"lock", "/tok.lock", EACCES, vl::OsReason::System, "lock /tok.lock: Permission denied"},
      {"write", std::nullopt, EBADF, vl::OsReason::System, "write: Bad file descriptor"},
      {"pipe", std::nullopt, EMFILE, vl::OsReason::System, "pipe: Too many open files"},
      // Values the C library has no words for.
      {"read", "/x", 4242, vl::OsReason::LowerCase, "read /x: errno 4242"},
      {"read", "/x", 4242, vl::OsReason::System, "read /x: Unknown error 4242"},
  };
  for (const auto& c : cases) {
    // A case without a path takes the overload that has none, so the message goes from the
    // operation straight to the reason.
    const vl::Error err = c.path ? vl::os_error(c.op, *c.path, c.err, c.style) : vl::os_error(c.op, c.err, c.style);
    EXPECT_EQ(err.message(), c.want);
  }
}

TEST(OsError, WordsTheReasonAsTheSystemDoesUnlessAskedOtherwise) {
  EXPECT_EQ(vl::os_error("open", "/p", ENOENT).message(), "open /p: No such file or directory");
  EXPECT_EQ(vl::os_error("write", ENOSPC).message(), "write: No space left on device");
}

vl::Result<int> number(bool ok) {
  if (!ok) return vl::fail("no number");
  return 7;
}

vl::Result<std::string> doubled(bool ok) {
  // On failure the macro returns from doubled with the error of number, although the two results
  // hold different types. On success n is 7 and the text is "14".
  VL_TRY_ASSIGN(const int n, number(ok));
  return std::to_string(n * 2);
}

vl::Status assign_into(bool ok, int& target) {
  // The same macro with an existing variable: a failure returns before target is written.
  VL_TRY_ASSIGN(target, number(ok));
  return {};
}

TEST(TryAssign, DeclaresTheValueOrReturnsTheError) {
  EXPECT_EQ(doubled(true), "14");
  auto failed = doubled(false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "no number");
}

TEST(TryAssign, AssignsAnExistingVariableOnlyOnSuccess) {
  int target = 1;
  ASSERT_TRUE(assign_into(true, target));
  EXPECT_EQ(target, 7);
  // Set back to 1, as the 7 from the successful call would hide a write made by the failing one.
  target = 1;
  auto failed = assign_into(false, target);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "no number");
  EXPECT_EQ(target, 1);
}

}  // namespace
