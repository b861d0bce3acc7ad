/*
 * Starts node on the sandbox script, learns its address from what it prints, reads back the
 * requests it logs and ends it with its process group. The constructor blocks until the settings
 * are printed or the start has failed, so a non-empty url_ means the address is known.
 * take_requests() walks the log file with requests_seen_ as its position between calls. A pid_ of
 * -1 means there is no child to signal, which lets stop() run again from the destructor after an
 * explicit call.
 */
#include "contract/sandbox_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/json_helpers.hpp"
#include "support/text_lines.hpp"

extern char** environ;

namespace vl::contract {
namespace {

using Clock = std::chrono::steady_clock;

// Node starts slowly on a loaded machine; past this the start has failed.
constexpr auto kStartTimeout = std::chrono::seconds(90);
constexpr auto kStopTimeout = std::chrono::seconds(10);

// A file that can't be opened gives an empty string, not an error; the callers count on that for a
// log not yet written and for a process that has just ended.
std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads the child's standard output until its three settings lines are
// there, the pipe closes or the deadline passes.
std::string read_settings(int fd) {
  std::string out;
  const auto deadline = Clock::now() + kStartTimeout;
  while (Clock::now() < deadline) {
    size_t lines = 0;
    for (const auto& l : testing::split_lines(out)) lines += l.starts_with("export MD_") ? 1 : 0;
    if (lines == 3 && out.ends_with("\n")) break;
    pollfd p{fd, POLLIN, 0};
    // The short wait lets the loop check the deadline again even when the child prints nothing.
    if (::poll(&p, 1, 200) <= 0) continue;
    char buf[1024];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
    if (n > 0) out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

std::string node_path() { return VL_NODE_PATH; }
std::string sandbox_main() { return std::string(VL_SOURCE_DIR) + "/sandbox/main.js"; }

SandboxProcess::SandboxProcess(const std::filesystem::path& dir)
    : log_file_(dir / "sandbox.log"), requests_file_(dir / "requests.jsonl") {
  if (node_path().empty()) {
    ADD_FAILURE() << "node was not found when the build was configured (scripts/install-deps installs it)";
    return;
  }
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  int log_fd = ::open(log_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::vector<std::string> args{node_path(),     sandbox_main(),
                                "--port",        "0",
                                "--api-key",     api_key_,
                                "--request-log", requests_file_.string(),
                                "--watch-pid",   std::to_string(::getpid())};
  // These pointers lead into the strings of args, so args must stay unchanged until the spawn is
  // done.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, log_fd, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group 0 gives the child a group numbered as its own pid, which is what lets stop() signal the
  // whole group through -pid_.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  int rc = ::posix_spawn(&pid_, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(out[1]);
  if (log_fd >= 0) ::close(log_fd);
  // posix_spawn returns the error number itself, so the message uses rc and not errno.
  if (rc != 0) {
    ::close(out[0]);
    pid_ = -1;
    ADD_FAILURE() << "cannot start " << node_path() << ": " << std::strerror(rc);
    return;
  }
  // The parent's write end is closed by now, so a child that dies early shows as end of file
  // instead of using up the start timeout.
  std::string printed = read_settings(out[0]);
  ::close(out[0]);
  for (const auto& line : testing::split_lines(printed)) {
    if (line.starts_with("export MD_API_HOST=")) url_ = line.substr(std::strlen("export MD_API_HOST="));
  }
  if (url_.empty()) {
    ADD_FAILURE() << "the sandbox did not start; it printed:\n" << printed << "\n" << log_text();
    stop();
  }
}

SandboxProcess::~SandboxProcess() { stop(); }

testing::Env SandboxProcess::settings() const {
  return {{"MD_API_HOST", url_}, {"MD_API_KEY", api_key_}, {"MD_CUSTOMER_ID", "c-1"}};
}

std::string SandboxProcess::log_text() const { return read_whole(log_file_); }

std::vector<LoggedRequest> SandboxProcess::take_requests() {
  std::vector<LoggedRequest> out;
  auto lines = testing::split_lines(read_whole(requests_file_));
  // If the last call saw 3 lines and the log now has 5, this one returns those at index 3 and 4.
  // Unreadable lines count as seen too, so each is reported once.
  for (size_t i = requests_seen_; i < lines.size(); ++i) {
    if (!testing::compact_json(lines[i])) {
      ADD_FAILURE() << "unreadable request log line: " << lines[i];
      continue;
    }
    LoggedRequest r;
    if (auto status = testing::json_member(lines[i], "status")) r.status = std::atoi(status->c_str());
    r.operations = testing::json_string_list_member(lines[i], "operations").value_or(std::vector<std::string>{});
    r.errors = testing::json_string_list_member(lines[i], "errors").value_or(std::vector<std::string>{});
    out.push_back(std::move(r));
  }
  requests_seen_ = lines.size();
  return out;
}

bool SandboxProcess::stop() {
  if (pid_ <= 0) return false;
  ::kill(pid_, SIGTERM);
  int status = 0;
  bool exited = false;
  const auto deadline = Clock::now() + kStopTimeout;
  while (Clock::now() < deadline) {
    pid_t got = ::waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Whatever is left of the group goes too, so no test leaves a process.
  ::kill(-pid_, SIGKILL);
  // Only a child that outlived the deadline is still to be reaped here; SIGKILL has been sent, so
  // the wait can block.
  if (!exited) ::waitpid(pid_, &status, 0);
  pid_ = -1;
  // Death by a signal or a nonzero exit code gives false, even within the deadline.
  return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool process_with_env_exists(const std::string& name, const std::string& value) {
  const std::string needle = name + "=" + value;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string environ_text = read_whole(entry.path() / "environ");
    size_t at = 0;
    while (at < environ_text.size()) {
      size_t end = environ_text.find('\0', at);
      if (end == std::string::npos) end = environ_text.size();
      // Whole entries are compared, so a search for value 12 does not match NAME=123.
      if (std::string_view(environ_text).substr(at, end - at) == needle) return true;
      at = end + 1;
    }
  }
  return false;
}

}  // namespace vl::contract
