/*
 * Appends text to a spool and checks that copy_to delivers it in order, whether it stayed in
 * memory or passed the constructor's threshold and went to a temporary file. Several tests keep
 * the text a helper appended and compare it with what a string, a file or a pipe received. Others
 * check the pending size, cutting back to an earlier size, and a failed write.
 */
#include "platform/base/spool.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include <unistd.h>

#include "platform/base/output.hpp"

namespace vl {
namespace {

// Fills a spool with a small spill threshold: all but the first pieces go
// to the temporary file.
std::string fill(Spool& spool) {
  // The pieces add up to 9890 bytes, 7 fixed characters each plus 2890 digits: far over a
  // threshold of 64, far under 1 MiB.
  std::string want;
  for (int i = 0; i < 1000; ++i) {
    std::string piece = "piece " + std::to_string(i) + "\n";
    EXPECT_TRUE(spool.append(piece));
    want += piece;
  }
  return want;
}

// Reads until end of file or an error; a pipe ends only once its write end is closed.
std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

TEST(Spool, SmallOutputStaysInMemory) {
  Spool spool(1024);
  ASSERT_TRUE(spool.append("[1,"));
  ASSERT_TRUE(spool.append("2]\n"));
  StringOutput out;
  ASSERT_TRUE(spool.copy_to(out));
  EXPECT_EQ(out.text(), "[1,2]\n");
}

TEST(Spool, CountsWhatIsPendingInMemoryAndInTheFile) {
  Spool spool(64);
  EXPECT_EQ(spool.size(), 0U);
  ASSERT_TRUE(spool.append("0123456789"));
  EXPECT_EQ(spool.size(), 10U) << "in memory";
  const std::string want = fill(spool);
  EXPECT_EQ(spool.size(), 10U + want.size()) << "spilled to the file";
  StringOutput out;
  ASSERT_TRUE(spool.copy_to(out));
  EXPECT_EQ(spool.size(), out.text().size());
}

// What was added after a place is dropped, in memory and in the file, and
// what is added then follows the place.
TEST(Spool, TruncatedToAPlaceGoesOnFromThere) {
  for (const size_t threshold : {size_t{1} << 20, size_t{64}}) {
    Spool spool(threshold);
    ASSERT_TRUE(spool.append("kept,"));
    const uint64_t place = spool.size();
    fill(spool);
    ASSERT_TRUE(spool.truncate(place));
    EXPECT_EQ(spool.size(), place);
    ASSERT_TRUE(spool.append("after"));
    StringOutput out;
    ASSERT_TRUE(spool.copy_to(out));
    EXPECT_EQ(out.text(), "kept,after") << "threshold " << threshold;
  }
}

TEST(Spool, CopiesEverythingInOrderToABufferedOutput) {
  Spool spool(64);
  std::string want = fill(spool);
  StringOutput out;
  ASSERT_TRUE(spool.copy_to(out));
  EXPECT_EQ(out.text(), want);
}

TEST(Spool, CopiesEverythingInOrderToAFile) {
  Spool spool(64);
  std::string want = fill(spool);
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  FdOutput out(::fileno(file));
  ASSERT_TRUE(spool.copy_to(out));
  // The copy left the shared file offset at the end; without this the read would find nothing.
  ASSERT_EQ(::lseek(::fileno(file), 0, SEEK_SET), 0);
  EXPECT_EQ(read_all(::fileno(file)), want);
  std::fclose(file);
}

TEST(Spool, CopiesEverythingInOrderToAPipe) {
  Spool spool(64);
  std::string want = fill(spool);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string got;
  // Started before the copy, because a full pipe blocks its writer until someone reads.
  std::thread reader([&] { got = read_all(fds[0]); });
  FdOutput out(fds[1]);
  Status copied = spool.copy_to(out);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  // Checked only after the join: a failed assertion returns at once, and destroying a joinable
  // thread terminates the program.
  ASSERT_TRUE(copied);
  EXPECT_EQ(got, want);
}

TEST(Spool, AWriteErrorIsReported) {
  Spool spool(64);
  fill(spool);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);  // nobody reads: the write fails with EPIPE (SIGPIPE ignored below)
  // The default action of SIGPIPE would end the process before write could return its error.
  auto old = std::signal(SIGPIPE, SIG_IGN);
  FdOutput out(fds[1]);
  Status copied = spool.copy_to(out);
  std::signal(SIGPIPE, old);
  ::close(fds[1]);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().message(), "write: Broken pipe");
}

}  // namespace
}  // namespace vl
