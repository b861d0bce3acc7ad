// A run started with a standard stream closed: the stream's number is the
// null device for the whole run, so no file or socket that the run opens
// takes it and receives what is meant for that stream.

#include <gtest/gtest.h>

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/cli_fixture.hpp"

namespace vl::e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMarker = "VL_STANDARD_STREAMS_TEST_MARKER";
constexpr const char* kPlan = R"({"data":{"plan":{"id":"plan-7","name":"Nightly"}}})";

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The process whose environment holds `entry` (NAME=VALUE), or -1.
pid_t process_with_env(const std::string& entry) {
  std::error_code ec;
  for (const auto& dir : fs::directory_iterator("/proc", ec)) {
    const std::string name = dir.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string environ_text = read_whole(dir.path() / "environ");
    if (("\0" + environ_text).find(std::string(1, '\0') + entry + '\0') != std::string::npos) {
      return static_cast<pid_t>(std::stol(name));
    }
  }
  return -1;
}

// What descriptor `fd` of process `pid` refers to, as /proc names it.
std::string descriptor_target(pid_t pid, int fd) {
  std::error_code ec;
  const auto target = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "fd" / std::to_string(fd), ec);
  return ec ? "(unreadable: " + ec.message() + ")" : target.string();
}

class StandardStreamsTest : public CliTest, public ::testing::WithParamInterface<int> {
 protected:
  // A traced `get plan` against the fake service, with the stream under
  // test closed and a marker in the environment that finds its process.
  testing::RunResult run_closed(const std::string& marker) const {
    testing::RunOptions opts;
    opts.closed_streams = {GetParam()};
    return testing::run_cli({"--api-host", server_.url(), "--api-key", "k", "--customer-id", "c", "--log-level",
                             "trace", "get", "plan", "--id", "plan-7"},
                            env({{kMarker, marker}}), opts);
  }
};

// While the request is held unanswered the run has its transport's sockets
// open: the closed stream's number must be the null device, not one of them.
TEST_P(StandardStreamsTest, AClosedStreamIsTheNullDeviceWhileTheRunTalksToTheService) {
  const int closed = GetParam();
  server_.push(testing::Reply::never_answer());
  const std::string marker = std::to_string(std::random_device{}());
  testing::RunResult result;
  std::thread run([&] { result = run_closed(marker); });
  const bool arrived = server_.wait_for_requests(1);
  const pid_t pid = arrived ? process_with_env(std::string(kMarker) + "=" + marker) : -1;
  const std::string target = pid > 0 ? descriptor_target(pid, closed) : "";
  server_.stop();
  run.join();
  ASSERT_TRUE(arrived) << result.describe();
  ASSERT_GT(pid, 0) << "the run's process was not found";
  EXPECT_EQ(target, "/dev/null") << "descriptor " << closed;
  const std::string query = server_.graphql(0).query;
  EXPECT_NE(query.find("plan("), std::string::npos) << query;
}

// The run goes on as usual: the answer on standard output, the log entries on
// standard error, whichever of them is open.
TEST_P(StandardStreamsTest, ARunWithAStreamClosedSucceedsAndWritesTheOthers) {
  const int closed = GetParam();
  server_.push(testing::Reply::json(kPlan));
  auto r = run_closed(std::to_string(std::random_device{}()));
  ASSERT_TRUE(r.exited_with(0)) << r.describe();
  if (closed == 1) {
    EXPECT_EQ(r.out, "");
  } else {
    EXPECT_NE(r.out.find("\"name\": \"Nightly\""), std::string::npos) << r.describe();
  }
  if (closed == 2) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find("\"level\": \"trace\""), std::string::npos) << r.describe();
  }
  ASSERT_EQ(server_.request_count(), 1u);
  EXPECT_EQ(server_.request(0).header("x-api-key"), "k");
}

INSTANTIATE_TEST_SUITE_P(EachStream, StandardStreamsTest, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "Fd" + std::to_string(info.param); });

}  // namespace
}  // namespace vl::e2e
