// The progress line of a long machine listing: on a terminal it counts the
// pages and machines read and is erased before the list or the error; in a
// pipe nothing of it is written. VL_PROGRESS_DELAY_MS=0 shows it from the
// first page instead of after about a second.

#include <gtest/gtest.h>

#include <string>

#include "e2e/cli_fixture.hpp"
#include "support/pty_session.hpp"

namespace vl::e2e {
namespace {

using testing::Reply;

std::string page(int first, int count, const std::string& token) {
  std::string machines = "[";
  for (int i = first; i < first + count; ++i) {
    machines += (i > first ? "," : "") + std::string(R"({"id":"m-)") + std::to_string(i) + "\"}";
  }
  machines += "]";
  std::string batch = R"({"machines":)" + machines;
  if (!token.empty()) batch += R"(,"continuation_token":")" + token + "\"";
  return R"({"data":{"machinesBatch":)" + batch + "}}}";
}

class ListProgressTest : public CliTest {
 protected:
  void push_pages() {
    server_.push(Reply::json(page(1, 2, "t1")));
    server_.push(Reply::json(page(3, 2, "t2")));
    server_.push(Reply::json(page(5, 1, "")));
  }
  std::vector<std::string> args() const {
    return {"--api-host", server_.url(), "--api-key", "k", "--customer-id", "c", "list", "machines"};
  }
};

// What erases a line of `width` characters: back to its start, blanks, back.
std::string erasure(size_t width) { return "\r" + std::string(width, ' ') + "\r"; }

TEST_F(ListProgressTest, OnATerminalTheLineCountsPagesAndIsErasedBeforeTheList) {
  push_pages();
  testing::PtySession t("", args(), env({{"VL_PROGRESS_DELAY_MS", "0"}}), 200);
  ASSERT_EQ(t.wait_exit(), 0) << t.output();
  const std::string& out = t.output();
  const std::string first = "\rListing machines: 1 page, 2 machines so far";
  const std::string last = "\rListing machines: 3 pages, 5 machines so far";
  const auto first_at = out.find(first);
  const auto last_at = out.find(last);
  ASSERT_NE(first_at, std::string::npos) << out;
  ASSERT_NE(last_at, std::string::npos) << out;
  EXPECT_LT(first_at, last_at);
  EXPECT_NE(out.find("\rListing machines: 2 pages, 4 machines so far"), std::string::npos) << out;
  // Erased at once, then the list: nothing of the line is left on screen.
  const auto erased = out.find(erasure(last.size() - 1), last_at);
  ASSERT_EQ(erased, last_at + last.size()) << out;
  const auto list = out.find("[", erased);
  ASSERT_NE(list, std::string::npos) << out;
  EXPECT_EQ(out.substr(erased + erasure(last.size() - 1).size(), 1), "[") << out;
  EXPECT_NE(out.find("\"m-5\"", list), std::string::npos) << out;
}

TEST_F(ListProgressTest, OnATerminalAFailedListingErasesTheLineBeforeTheError) {
  server_.push(Reply::json(page(1, 2, "t1")));
  server_.push(Reply::json(R"({"errors":[{"message":"page two broke"}]})"));
  testing::PtySession t("", args(), env({{"VL_PROGRESS_DELAY_MS", "0"}}), 200);
  ASSERT_EQ(t.wait_exit(), 1) << t.output();
  const std::string& out = t.output();
  const std::string line = "\rListing machines: 1 page, 2 machines so far";
  const auto at = out.find(line);
  ASSERT_NE(at, std::string::npos) << out;
  const std::string after = out.substr(at + line.size());
  EXPECT_TRUE(after.starts_with(erasure(line.size() - 1) + "Error: ")) << out;
  EXPECT_NE(after.find("page two broke"), std::string::npos) << out;
}

// One machine is one machine, not "1 machines".
TEST_F(ListProgressTest, OneMachineIsCountedInTheSingular) {
  server_.push(Reply::json(page(1, 1, "")));
  testing::PtySession t("", args(), env({{"VL_PROGRESS_DELAY_MS", "0"}}), 200);
  ASSERT_EQ(t.wait_exit(), 0) << t.output();
  EXPECT_NE(t.output().find("\rListing machines: 1 page, 1 machine so far"), std::string::npos) << t.output();
  EXPECT_EQ(t.output().find("1 machines"), std::string::npos) << t.output();
}

// Within the delay nothing is drawn, however many pages come.
TEST_F(ListProgressTest, OnATerminalAQuickListingShowsNoLine) {
  push_pages();
  testing::PtySession t("", args(), env({{"VL_PROGRESS_DELAY_MS", "600000"}}), 200);
  ASSERT_EQ(t.wait_exit(), 0) << t.output();
  EXPECT_EQ(t.output().find("Listing machines"), std::string::npos) << t.output();
  EXPECT_EQ(t.output().find('\r' + std::string(" ")), std::string::npos) << t.output();
}

// A pipe gets the list and nothing else, even with no delay at all.
TEST_F(ListProgressTest, InAPipeStandardErrorStaysEmpty) {
  push_pages();
  auto r = testing::run_cli(args(), env({{"VL_PROGRESS_DELAY_MS", "0"}}));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("[\n    {\n        \"id\": \"m-1\"")) << r.out;
  EXPECT_EQ(r.out.find("Listing"), std::string::npos);
}

}  // namespace
}  // namespace vl::e2e
