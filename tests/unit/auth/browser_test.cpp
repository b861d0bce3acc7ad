#include "auth/browser.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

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

// The state letter of process `pid` (R, S, Z, ...), or 0 once it is gone.
char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const size_t paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() ? 0 : line[paren + 2];
}

// Waits up to `limit` for `done`; whether it came.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// An opener that runs the browser itself returns only when the browser
// closes: starting it does not wait, and it is reaped whenever it ends.
TEST_F(BrowserOpener, StartedOpenerIsNotWaitedForAndIsReapedWhenItEnds) {
  const std::string release = (dir_ / "release").string();
  dir_.write_file("bin/xdg-open",
                  "#!/bin/sh\necho $$ > '" + (dir_ / "pid").string() + "'\nprintf '%s' \"$1\" > '" +
                      (dir_ / "args").string() + "'\nwhile [ ! -e '" + release + "' ]; do sleep 0.05; done\nexit 4\n",
                  0755);
  env_.set("PATH", (dir_ / "bin").string() + ":/usr/bin:/bin");
  std::promise<Status> ended;
  auto outcome = ended.get_future();
  ASSERT_TRUE(start_browser("https://h/?scope=a b", [&ended](Status st) { ended.set_value(std::move(st)); }));
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(dir_ / "pid"); }, std::chrono::seconds(10)));
  const pid_t pid = std::stoi(dir_.read_file("pid"));
  EXPECT_EQ(outcome.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << "told of an end too soon";
  EXPECT_NE(process_state(pid), 0);

  testing::write_file_at(release, "", 0600);
  ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const Status st = outcome.get();
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "exit status 4");
  EXPECT_EQ(dir_.read_file("args"), "https://h/?scope=a%20b");
  // Reaped, not left a zombie while this process goes on.
  EXPECT_TRUE(wait_until([&] { return process_state(pid) == 0; }, std::chrono::seconds(10))) << process_state(pid);
}

TEST_F(BrowserOpener, OpenerThatCannotBeStartedFailsAtOnce) {
  env_.set("PATH", (dir_ / "empty").string());
  bool told = false;
  auto st = start_browser("https://h/", [&told](const Status&) { told = true; });
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "exec: \"xdg-open\": executable file not found in $PATH");
  EXPECT_FALSE(told);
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
