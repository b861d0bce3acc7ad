/*
 * Checks the JSON entry that LogInfoPlain writes for plain errors, traced errors and traced errors
 * hidden inside others. The fixture points the process-wide logger at a temporary file with a
 * fixed clock, each test logs, and written() reads the file back for an exact comparison. Because
 * that logger is shared, TearDown has to put its output, clock and level back for the tests that
 * follow.
 */
#include "errors/logging.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "errors/error.hpp"
#include "platform/json/writer.hpp"
#include "platform/logging/logger.hpp"

namespace vl::errors {
namespace {

using vl::json::Value;

// The clock set in SetUp gives 1709251199 seconds, which is 23:59:59 UTC on 29 February 2024. The
// offset of one hour moves it into 1 March, so an entry that ignored the offset would show another
// month.
constexpr const char* kTime = "2024-03-01T00:59:59+01:00";

// The process-wide logger in its JSON form, writing to a temporary file at a
// fixed time.
class LogInfoPlainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    auto& logger = vl::logging::Default();
    logger.use_json_form();
    logger.set_output(fileno(file_));
    logger.set_level(vl::logging::Level::Info);
    logger.set_clock([] {
      return vl::logging::LocalTime{std::chrono::sys_seconds{std::chrono::seconds{1709251199}}, std::chrono::hours{1}};
    });
  }
  void TearDown() override {
    auto& logger = vl::logging::Default();
    // The logger must leave the descriptor before the file is closed below; otherwise a later
    // entry would go to a closed or reused one.
    logger.set_output(STDERR_FILENO);
    logger.set_clock(nullptr);
    logger.set_level(vl::logging::Level::Info);
    // TearDown runs even when the assertion in SetUp failed, and then there is no file to close.
    if (file_ != nullptr) std::fclose(file_);
  }

  std::string written() const {
    std::string out;
    char buf[4096];
    off_t at = 0;
    // pread reads at an offset of its own and leaves the file position alone, so reading does not
    // disturb where the logger writes next. The loop ends at the end of the file or on an error.
    for (ssize_t n; (n = ::pread(fileno(file_), buf, sizeof buf, at)) > 0; at += n) out.append(buf, n);
    return out;
  }

  static std::string entry(Value::Object members) {
    return vl::json::encode_indented(Value::make_object(std::move(members)), 2) + "\n";
  }

  static Value texts(const std::vector<std::string>& items) {
    Value::Array out;
    for (const auto& item : items) out.push_back(Value::string(item));
    return Value::make_array(std::move(out));
  }

  std::FILE* file_ = nullptr;
};

TEST_F(LogInfoPlainTest, PlainErrorHasTheSingleFieldError) {
  LogInfoPlain(vl::make_error("open <home>/x: denied"));
  EXPECT_EQ(written(),
            "{\n"
            "  \"error\": \"open \\u003chome\\u003e/x: denied\",\n"
            "  \"level\": \"info\",\n"
            "  \"msg\": \"open \\u003chome\\u003e/x: denied\",\n"
            "  \"time\": \"2024-03-01T00:59:59+01:00\"\n"
            "}\n");
}

TEST_F(LogInfoPlainTest, TracedErrorHasMergedFieldsTextAndStack) {
  // The layer uses the names error and error_stack on purpose: the entry must show the logged
  // error's own text and stack under them, while filename comes through from the inner layer.
  vl::Error inner = New("inner", Fields{
                                     {"error", Value::string("layer text")},
                                     {"error_stack", Value::string("layer stack")},
                                     {"filename", Value::string("in.json")},
                                 });
  vl::Error err =
      WithContext(inner, "Failed to read file", Fields{{"data", Value::make_object({{"a", Value::integer(1)}})}});
  LogInfoPlain(err);
  const auto& stack = err.as<VLError>()->Stack();
  ASSERT_FALSE(stack.empty());
  EXPECT_EQ(written(), entry({
                           {"data", Value::make_object({{"a", Value::integer(1)}})},
                           {"error", Value::string("Failed to read file: inner")},
                           {"error_stack", texts(stack)},
                           {"filename", Value::string("in.json")},
                           {"level", Value::string("info")},
                           {"msg", Value::string("Failed to read file: inner")},
                           {"time", Value::string(kTime)},
                       }));
}

TEST_F(LogInfoPlainTest, ErrorWrappingATracedOneIsPlain) {
  // The filename field and the stack of inner must not appear in the entry, because only the
  // outermost error decides which form is written.
  vl::Error inner = New("Invalid hook name", Fields{{"filename", Value::string("in.json")}});
  vl::Error err = vl::wrap_error("invalid argument \"bad\" for \"--name\" flag: Invalid hook name", inner);
  LogInfoPlain(err);
  EXPECT_EQ(written(), entry({
                           {"error", Value::string("invalid argument \"bad\" for \"--name\" flag: Invalid hook name")},
                           {"level", Value::string("info")},
                           {"msg", Value::string("invalid argument \"bad\" for \"--name\" flag: Invalid hook name")},
                           {"time", Value::string(kTime)},
                       }));
}

TEST_F(LogInfoPlainTest, WritesNothingAboveLevelInfo) {
  // Warning shuts out info entries, so neither the traced nor the plain form may leave a byte in
  // the file.
  vl::logging::Default().set_level(vl::logging::Level::Warning);
  LogInfoPlain(New("quiet"));
  LogInfoPlain(vl::make_error("quiet"));
  EXPECT_EQ(written(), "");
}

}  // namespace
}  // namespace vl::errors
