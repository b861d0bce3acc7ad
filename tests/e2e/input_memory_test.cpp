// An input file is read into a value that takes a small multiple of the
// file's size, whatever its shape: a long list of empty objects or of small
// numbers cost a node each, and those nodes once took tens of times the file.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

constexpr size_t kFileBytes = size_t{16} << 20;

// `open`, then `element` and a comma as often as fits in kFileBytes, then `close`.
std::string repeated(const std::string& open, const std::string& element, const std::string& close) {
  std::string text = open;
  const size_t count = (kFileBytes - open.size() - close.size()) / (element.size() + 1);
  text.reserve(kFileBytes);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += element;
  }
  return text + close;
}

struct ShapeCase {
  const char* name;
  std::string text;
  std::string sent;  // how the payload starts in the request sent
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class InputMemoryTest : public CliTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(InputMemoryTest, AFileOfSmallNodesIsReadInASmallMultipleOfItsSize) {
  const ShapeCase& c = GetParam();
  const auto path = home_.write_file("big.json", c.text);
  server_.push(Reply::json(R"({"data":{"createPlan":{"id":"p-1"}}})"));
  testing::RunOptions opts;
  opts.peak_rss = testing::PeakRss::Measure;
  opts.timeout = std::chrono::minutes(3);  // sanitizer builds are slow
  auto r = testing::run_cli({"--api-host", server_.url(), "--api-key", "k", "--customer-id", "cust-1", "create", "plan",
                             "--file", path.string()},
                            env(), opts);
  ASSERT_TRUE(r.exited_with(0)) << r.describe().substr(0, 2000);
  EXPECT_NE(r.out.find("\"id\": \"p-1\""), std::string::npos) << r.out.substr(0, 200);
  ASSERT_EQ(server_.request_count(), 1u);
  const std::string body = server_.request(0).body;
  EXPECT_GE(body.size(), c.text.size());
  EXPECT_NE(body.find("\"variables\":{\"input\":" + c.sent), std::string::npos) << body.substr(0, 200);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The file, the value read from it and the request made of it, and the
  // program's own few megabytes: each of these shapes took over 60 times
  // the file when every node was a tree node of its own with its copies.
  const long file_kb = static_cast<long>(c.text.size() / 1024);
  EXPECT_LT(r.peak_rss_kb, 8 * file_kb + 32 * 1024) << c.name << ": " << r.peak_rss_kb << " KiB";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, InputMemoryTest,
    ::testing::Values(ShapeCase{"empty_objects", repeated(R"({"a":[)", "{}", "]}"), R"({"a":[{},{},)"},
                      ShapeCase{"zeros", repeated("[", "0", "]"), "[0,0,0,"},
                      ShapeCase{"short_strings", repeated("[", R"("abc")", "]"), R"(["abc","abc",)"},
                      ShapeCase{"small_records", repeated("[", R"({"k":1,"v":"x"})", "]"), R"([{"k":1,"v":"x"},)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vl::e2e
