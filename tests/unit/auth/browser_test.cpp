#include "auth/browser.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "auth_test_support.hpp"
#include "support/temp_dir.hpp"

namespace vl::auth {
namespace {

// A fake "xdg-open" first on PATH that records its arguments and where its
// standard streams point, then exits with `status`.
class BrowserOpener : public ::testing::Test {
 protected:
  void install(int status) {
    std::string script =
        "#!/bin/sh\n"
        "printf '%s\\n' \"$#\" \"$@\" > '" +
        (dir_ / "args").string() +
        "'\n"
        "f0=$(readlink /proc/$$/fd/0); f1=$(readlink /proc/$$/fd/1); f2=$(readlink /proc/$$/fd/2)\n"
        "printf '%s\n' \"$f0\" \"$f1\" \"$f2\" > '" +
        (dir_ / "fds").string() +
        "'\n"
        "echo noise; echo noise >&2\n"
        "exit " +
        std::to_string(status) + "\n";
    dir_.write_file("bin/xdg-open", script, 0755);
    env_.set("PATH", (dir_ / "bin").string() + ":/usr/bin:/bin");
  }

  testing::TempDir dir_;
  test::ScopedEnv env_;
};

TEST_F(BrowserOpener, PassesUrlAsOneArgumentWithBlanksEncoded) {
  install(0);
  ASSERT_TRUE(openBrowser("https://h/authorize?scope=openid profile email&x=$(id);'q'"));
  EXPECT_EQ(dir_.read_file("args"), "1\nhttps://h/authorize?scope=openid%20profile%20email&x=$(id);'q'\n");
}

TEST_F(BrowserOpener, ConnectsStandardStreamsToNullDevice) {
  install(0);
  ASSERT_TRUE(openBrowser("https://h/"));
  EXPECT_EQ(dir_.read_file("fds"), "/dev/null\n/dev/null\n/dev/null\n");
}

// Whatever the program holds open (connections, the token file's lock),
// also without close-on-exec, does not reach the opener, which may outlive
// the program by far.
TEST_F(BrowserOpener, OpenerInheritsOnlyTheStandardStreams) {
  const std::string listing = (dir_ / "fds").string();
  dir_.write_file("bin/xdg-open", "#!/bin/sh\nexec ls -1 /proc/self/fd > '" + listing + "'\n", 0755);
  env_.set("PATH", (dir_ / "bin").string() + ":/usr/bin:/bin");
  int sockets[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  // A high number too, as a process with many connections would hold.
  int high = ::fcntl(sockets[0], F_DUPFD, 900);
  ASSERT_GE(high, 900);
  ASSERT_TRUE(openBrowser("https://h/"));
  ::close(sockets[0]);
  ::close(sockets[1]);
  ::close(high);
  // ls itself holds the standard streams and the folder it lists.
  EXPECT_EQ(dir_.read_file("fds"), "0\n1\n2\n3\n");
}

TEST_F(BrowserOpener, NonZeroExitIsAnError) {
  install(3);
  auto st = openBrowser("https://h/");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "exit status 3");
}

TEST_F(BrowserOpener, MissingOpenerIsAnError) {
  env_.set("PATH", (dir_ / "empty").string());
  auto st = openBrowser("https://h/");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "exec: \"xdg-open\": executable file not found in $PATH");
}

TEST_F(BrowserOpener, NonExecutableFileOnPathIsSkipped) {
  dir_.write_file("first/xdg-open", "#!/bin/sh\nexit 0\n", 0644);
  install(0);
  env_.set("PATH", (dir_ / "first").string() + ":" + (dir_ / "bin").string());
  ASSERT_TRUE(openBrowser("https://h/"));
  EXPECT_EQ(dir_.read_file("args"), "1\nhttps://h/\n");
}

TEST_F(BrowserOpener, OpenerThatCannotStartIsAnError) {
  dir_.write_file("bin/xdg-open", "#!/nonexistent/interpreter\n", 0755);
  env_.set("PATH", (dir_ / "bin").string());
  auto st = openBrowser("https://h/");
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().message().find("fork/exec"), std::string::npos) << st.error().message();
}

// Runs in `dir` for the life of the object, then goes back.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCwd() { std::filesystem::current_path(old_); }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  std::filesystem::path old_;
};

// A program planted in the working directory is never run, whatever PATH
// says about the working directory; without PATH the system's default path
// is searched.
TEST_F(BrowserOpener, WorkingDirectoryIsNotSearched) {
  const std::string marker = (dir_ / "planted-ran").string();
  dir_.write_file("cwd/planted-opener", "#!/bin/sh\ntouch '" + marker + "'\n", 0755);
  dir_.write_file("cwd/bin/planted-opener", "#!/bin/sh\ntouch '" + marker + "'\n", 0755);
  ScopedCwd cwd(dir_ / "cwd");
  const std::optional<std::string> paths[] = {std::nullopt, "", ":/usr/bin", "/usr/bin:", "/usr/bin::/bin", ".", "bin"};
  for (const auto& path : paths) {
    env_.set("PATH", path);
    auto st = run_program("planted-opener", {});
    ASSERT_FALSE(st) << path.value_or("(unset)");
    EXPECT_EQ(st.error().message(), "exec: \"planted-opener\": executable file not found in $PATH");
    EXPECT_FALSE(std::filesystem::exists(marker)) << path.value_or("(unset)");
  }
  env_.set("PATH", std::nullopt);
  EXPECT_TRUE(run_program("true", {}));
}

}  // namespace
}  // namespace vl::auth
