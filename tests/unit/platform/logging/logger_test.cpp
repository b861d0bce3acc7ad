/*
 * Checks the exact bytes a Logger puts on a file descriptor, and how it behaves when a write fails
 * or several threads log at once. The fixture points a new Logger at a temporary file and pins its
 * clock, so a test logs and then compares written() with fixed text. Tests that need a failing or
 * a shared descriptor swap in a pipe through set_output. The last test uses the shared logger
 * behind Default() and puts its level, output and clock back before it closes its file.
 */
#include "platform/logging/logger.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/text_lines.hpp"

namespace vl::logging {
namespace {

using vl::json::Value;

// 2024-02-29T23:59:59Z seen from UTC+01:00.
LocalTime fixed_time() { return {std::chrono::sys_seconds{std::chrono::seconds{1709251199}}, std::chrono::hours{1}}; }

// A logger writing to a temporary file at a fixed time.
class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = std::tmpfile();
    // A failed assertion here leaves SetUp, and gtest then skips the test body but still runs
    // TearDown, which is why TearDown tests for null.
    ASSERT_NE(file_, nullptr);
    logger_.set_output(fileno(file_));
    logger_.set_clock(fixed_time);
  }
  void TearDown() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  std::string written() const {
    std::string out;
    char buf[4096];
    off_t at = 0;
    // pread carries its own offset and leaves the descriptor's position alone, so reading back
    // does not disturb where the next entry is written.
    for (ssize_t n; (n = ::pread(fileno(file_), buf, sizeof buf, at)) > 0; at += n) out.append(buf, n);
    return out;
  }

  std::FILE* file_ = nullptr;
  Logger logger_;
};

TEST_F(LoggerTest, WritesOnlyEntriesAtOrAboveTheThreshold) {
  const auto& levels = all_levels();
  for (size_t t = 0; t < levels.size(); ++t) {
    logger_.set_level(levels[t]);
    EXPECT_EQ(logger_.get_level(), levels[t]);
    for (size_t e = 0; e < levels.size(); ++e) {
      // all_levels() runs from most to least severe, so a level passes when its index is not above
      // the threshold's. With Warning at index 3, panic, fatal, error and warning pass.
      EXPECT_EQ(logger_.enabled(levels[e]), e <= t) << level_name(levels[e]) << " at " << level_name(levels[t]);
    }
  }
  logger_.set_level(Level::Warning);
  for (Level level : levels) logger_.Log(level, level_name(level));
  EXPECT_EQ(written(),
            "time=\"2024-03-01T00:59:59+01:00\" level=panic msg=panic\n"
            "time=\"2024-03-01T00:59:59+01:00\" level=fatal msg=fatal\n"
            "time=\"2024-03-01T00:59:59+01:00\" level=error msg=error\n"
            "time=\"2024-03-01T00:59:59+01:00\" level=warning msg=warning\n");
}

TEST_F(LoggerTest, JSONFormWritesIndentedObjects) {
  logger_.use_json_form();
  logger_.Log(Level::Info, "Failed to read the default config file, using default config",
              {{"error", error_field(vl::make_error("open <home>/x: no such file"))}});
  EXPECT_EQ(written(),
            "{\n"
            "  \"error\": \"open \\u003chome\\u003e/x: no such file\",\n"
            "  \"level\": \"info\",\n"
            "  \"msg\": \"Failed to read the default config file, using default config\",\n"
            "  \"time\": \"2024-03-01T00:59:59+01:00\"\n"
            "}\n");
}

TEST_F(LoggerTest, ReportsAWriteFailureAndGoesOn) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  logger_.set_output(fds[0]);  // the read end: writing fails with EBADF
  ::testing::internal::CaptureStderr();
  logger_.Log(Level::Info, "lost");
  std::string err = ::testing::internal::GetCapturedStderr();
  ::close(fds[0]);
  EXPECT_EQ(err, "Failed to write to log, write: Bad file descriptor\n");

  logger_.set_output(fileno(file_));
  // The same logger must work again once its output is valid, and "lost" must not turn up late in
  // front of "kept".
  logger_.Log(Level::Info, "kept");
  EXPECT_EQ(written(), "time=\"2024-03-01T00:59:59+01:00\" level=info msg=kept\n");
}

// Entries larger than a pipe's atomic write size, from several threads at
// once: without the logger's lock their bytes would mix in the pipe.
TEST_F(LoggerTest, ConcurrentEntriesNeverInterleave) {
  constexpr int kThreads = 4;
  constexpr int kEntries = 25;
  constexpr size_t kMessageSize = 20000;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  logger_.set_output(fds[1]);
  std::string received;
  // The reader has to run beside the writers: 4 * 25 messages of 20000 bytes make 2 MB, more than
  // the pipe holds, so undrained writers would block and their join would not return.
  std::thread reader([&] {
    char buf[8192];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) received.append(buf, n);
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      // Each thread repeats one letter, 'A' to 'D', so a foreign byte inside a line shows up as a
      // second letter.
      std::string msg(kMessageSize, static_cast<char>('A' + t));
      for (int i = 0; i < kEntries; ++i) logger_.Log(Level::Info, msg);
    });
  }
  // The write end may be closed only after the writers are done, and it must be closed before the
  // reader is joined, because that close is what ends its read loop.
  for (auto& w : writers) w.join();
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);

  const std::string prefix = "time=\"2024-03-01T00:59:59+01:00\" level=info msg=";
  std::map<char, int> per_thread;
  for (const auto& line : vl::testing::split_lines(received)) {
    ASSERT_EQ(line.size(), prefix.size() + kMessageSize);
    ASSERT_EQ(line.substr(0, prefix.size()), prefix);
    char letter = line[prefix.size()];
    ASSERT_EQ(line.find_first_not_of(letter, prefix.size()), std::string::npos);
    ++per_thread[letter];
  }
  ASSERT_EQ(per_thread.size(), static_cast<size_t>(kThreads));
  for (const auto& [letter, count] : per_thread) EXPECT_EQ(count, kEntries) << letter;
}

TEST(DefaultLogger, StartsAtInfoAndServesTheLevelHelpers) {
  Logger& logger = Default();
  EXPECT_EQ(logger.get_level(), Level::Info);
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  logger.set_output(fileno(file));
  logger.set_clock(fixed_time);
  // Debug lets the info and debug entries through and drops the trace entry, hence two lines in
  // the expected text.
  logger.set_level(Level::Debug);
  info("i", {{"n", Value::integer(1)}});
  debug("d");
  trace("t");
  logger.set_level(Level::Info);
  logger.set_output(STDERR_FILENO);
  logger.set_clock(nullptr);
  std::string out(4096, '\0');
  // A failed pread returns -1, which max turns into 0; cast directly it would become a huge size
  // for resize.
  out.resize(static_cast<size_t>(std::max<ssize_t>(0, ::pread(fileno(file), out.data(), out.size(), 0))));
  std::fclose(file);
  EXPECT_EQ(out,
            "time=\"2024-03-01T00:59:59+01:00\" level=info msg=i n=1\n"
            "time=\"2024-03-01T00:59:59+01:00\" level=debug msg=d\n");
}

}  // namespace
}  // namespace vl::logging
