#include "errors/error.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/json/writer.hpp"
#include "platform/logging/logger.hpp"

namespace vl::errors {
namespace {

using vl::json::Value;

// Views the body of err as a VLError; err must be one itself, as a traced error inside another
// does not count. The result refers into the body, so it must not be used after the errors holding
// that body are gone. ASSERT_NE cannot stand here, because it needs a function that returns void.
const VLError& traced(const vl::Error& err) {
  const auto* body = err.as<VLError>();
  EXPECT_NE(body, nullptr);
  return *body;
}

TEST(TracedNew, HasOneErrorLayerLocatedAtTheCaller) {
  vl::Error err = New("Invalid hook name");
  const int line = __LINE__ - 1;  // the line above
  const VLError& t = traced(err);
  EXPECT_EQ(err.message(), "Invalid hook name");
  ASSERT_EQ(t.Causes().size(), 1U);
  const Cause& layer = t.Causes()[0];
  EXPECT_EQ(layer.Message, "Invalid hook name");
  EXPECT_FALSE(layer.Fields.has_value());
  EXPECT_EQ(layer.Severity, "error");
  // The folder is made from the namespace vl::errors, not from the directory tests/unit/errors.
  // The function name below comes from the class that the TEST macro generates, with its method
  // TestBody.
  EXPECT_EQ(layer.FileName, "vl/errors/error_test.cpp");
  EXPECT_EQ(layer.FuncName, "TracedNew_HasOneErrorLayerLocatedAtTheCaller_Test.TestBody");
  EXPECT_EQ(layer.Line, line);
  EXPECT_FALSE(t.RootError().has_value());
  EXPECT_EQ(err.cause(), nullptr);

  ASSERT_GE(t.Stack().size(), 2U);
  EXPECT_TRUE(t.Stack()[0].starts_with("vl/errors/error.cpp(New):")) << t.Stack()[0];
  EXPECT_EQ(t.Stack()[1], "vl/errors/error_test.cpp(TracedNew_HasOneErrorLayerLocatedAtTheCaller_Test.TestBody):" +
                              std::to_string(line));
}

// A class whose name starts in lower case, as some names of the design do.
class madeHere {  // NOLINT(readability-identifier-naming): the case under test
 public:
  // noinline gives Make a frame of its own, so that frame 1 of the stack can be expected to name
  // it and not the test body.
  [[gnu::noinline]] vl::Error Make(int& line) const {  // NOLINT(readability-identifier-naming)
    vl::Error err = New("made");
    line = __LINE__ - 1;            // the line above
    asm volatile("" ::: "memory");  // keeps the call from being a tail call
    return err;
  }
};

TEST(TracedNew, FrameOfALowerCaseClassNamesTheClassBesideTheFunction) {
  int line = 0;
  vl::Error err = madeHere().Make(line);
  const VLError& t = traced(err);
  EXPECT_EQ(t.Causes()[0].FileName, "vl/errors/error_test.cpp");
  EXPECT_EQ(t.Causes()[0].FuncName, "madeHere.Make");
  ASSERT_GE(t.Stack().size(), 2U);
  EXPECT_EQ(t.Stack()[1], "vl/errors/error_test.cpp(madeHere.Make):" + std::to_string(line));
}

TEST(WithContext, OnATracedErrorAddsALayerAndKeepsStackAndRoot) {
  vl::Error inner = New("inner", Fields{{"filename", Value::string("b")}});
  vl::Error outer = WithContext(inner, "outer");
  const int line = __LINE__ - 1;  // the line above
  const VLError& in = traced(inner);
  const VLError& out = traced(outer);

  EXPECT_EQ(outer.message(), "outer: inner");
  EXPECT_EQ(inner.message(), "inner");
  ASSERT_EQ(in.Causes().size(), 1U);
  ASSERT_EQ(out.Causes().size(), 2U);
  EXPECT_EQ(out.Causes()[0].Message, "outer");
  // Each layer records the place of its own call: the new one points at WithContext above, the old
  // one still at New.
  EXPECT_EQ(out.Causes()[0].Line, line);
  EXPECT_EQ(out.Causes()[0].Severity, "error");
  EXPECT_EQ(out.Causes()[1].Message, "inner");
  EXPECT_EQ(out.Causes()[1].Line, in.Causes()[0].Line);
  EXPECT_EQ(out.Causes()[1].Fields, in.Causes()[0].Fields);
  // The stack is taken once, where the error began. Wrapping adds no second one, so frame 0 is
  // still New.
  EXPECT_EQ(out.Stack(), in.Stack());
  EXPECT_TRUE(out.Stack()[0].starts_with("vl/errors/error.cpp(New):"));
  EXPECT_FALSE(out.RootError().has_value());
}

TEST(WithContext, OnAForeignErrorMakesItTheRoot) {
  vl::Error foreign = vl::make_error("open x.json: no such file");
  vl::Error wrapped = WithContext(foreign, "Failed to read file");
  const VLError& t = traced(wrapped);

  EXPECT_EQ(wrapped.message(), "Failed to read file: open x.json: no such file");
  ASSERT_EQ(t.Causes().size(), 2U);
  const Cause& carried = t.Causes()[1];
  EXPECT_EQ(carried.Message, "open x.json: no such file");
  EXPECT_FALSE(carried.Fields.has_value());
  // A foreign error brings only its text. Its layer has no place or severity, which tells it apart
  // from layers made by New or WithContext.
  EXPECT_EQ(carried.FuncName, "");
  EXPECT_EQ(carried.FileName, "");
  EXPECT_EQ(carried.Line, 0);
  EXPECT_EQ(carried.Severity, "");
  ASSERT_NE(wrapped.cause(), nullptr);
  // Comparing addresses shows that the cause is the very same body and not a copy; find then
  // reaches it through the wrapper.
  EXPECT_EQ(&wrapped.cause()->body(), &foreign.body());
  EXPECT_EQ(wrapped.find<vl::TextError>(), foreign.as<vl::TextError>());
  EXPECT_TRUE(t.Stack()[0].starts_with("vl/errors/error.cpp(WithContext):")) << t.Stack()[0];

  vl::Error again = WithContext(wrapped, "M");
  const VLError& t2 = traced(again);
  EXPECT_EQ(again.message(), "M: Failed to read file: open x.json: no such file");
  // The layers are "M", "Failed to read file" and the text of the foreign error. The second wrap
  // adds only its own layer, as the root was already carried in by the first.
  EXPECT_EQ(t2.Causes().size(), 3U);
  ASSERT_TRUE(t2.RootError().has_value());
  EXPECT_EQ(&t2.RootError()->body(), &foreign.body());
  EXPECT_EQ(t2.Stack(), t.Stack());
}

TEST(WithContext, TreatsATracedErrorInsideAnotherErrorAsForeign) {
  vl::Error inner = New("inner");
  vl::Error prefixed = vl::with_prefix("request failed", inner);
  vl::Error wrapped = WithContext(prefixed, "outer");
  const VLError& t = traced(wrapped);
  EXPECT_EQ(wrapped.message(), "outer: request failed: inner");
  ASSERT_EQ(t.Causes().size(), 2U);
  EXPECT_EQ(t.Causes()[1].Message, "request failed: inner");
  // The prefix makes an outer body that is not a VLError, so the whole prefixed error becomes the
  // root. The layer and stack of inner are not taken over, and the stack starts afresh at
  // WithContext.
  ASSERT_TRUE(t.RootError().has_value());
  EXPECT_EQ(&t.RootError()->body(), &prefixed.body());
  EXPECT_TRUE(t.Stack()[0].starts_with("vl/errors/error.cpp(WithContext):")) << t.Stack()[0];
}

TEST(GetMergedFields, OuterLayersWin) {
  vl::Error inner = New("inner", Fields{{"filename", Value::string("b")}, {"extra", Value::string("x")}});
  vl::Error plain = WithContext(inner, "no fields");
  vl::Error middle =
      WithContext(plain, "middle", Fields{{"data", Value::integer(1)}, {"filename", Value::string("m")}});
  vl::Error outer = WithContext(middle, "outer", Fields{{"filename", Value::string("a")}});
  Fields want{
      {"data", Value::integer(1)},
      {"extra", Value::string("x")},
      {"filename", Value::string("a")},
  };
  // filename is "b" in inner, "m" in middle and "a" in outer, so "a" wins. data comes from middle
  // and extra from inner, since no layer further out sets them; the layer without fields changes
  // nothing.
  EXPECT_EQ(traced(outer).get_merged_fields(), want);
  EXPECT_EQ(traced(inner).get_merged_fields().at("filename"), Value::string("b"));
  EXPECT_TRUE(traced(New("none")).get_merged_fields().empty());
}

using vl::json::Value;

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
    logger.set_output(STDERR_FILENO);
    logger.set_clock(nullptr);
    logger.set_level(vl::logging::Level::Info);
    if (file_ != nullptr) std::fclose(file_);
  }

  std::string written() const {
    std::string out;
    char buf[4096];
    off_t at = 0;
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
  vl::logging::Default().set_level(vl::logging::Level::Warning);
  LogInfoPlain(New("quiet"));
  LogInfoPlain(vl::make_error("quiet"));
  EXPECT_EQ(written(), "");
}

}  // namespace
}  // namespace vl::errors
