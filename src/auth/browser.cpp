#include "auth/browser.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

namespace vl::auth {
namespace {

bool is_executable_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The search path: PATH, or the system's default when PATH is unset.
std::string search_path() {
  if (const char* env = std::getenv("PATH"); env != nullptr) return env;
  std::string path(::confstr(_CS_PATH, nullptr, 0), '\0');
  if (path.empty()) return "/bin:/usr/bin";
  ::confstr(_CS_PATH, path.data(), path.size());
  path.resize(path.size() - 1);  // confstr counts the terminating NUL
  return path;
}

// The full path of `name` on the search path, or none. Empty and relative
// elements are skipped: they name the working directory, where anybody who
// controls it could plant a program of that name.
std::optional<std::string> look_path(const std::string& name) {
  if (name.find('/') != std::string::npos) {
    return is_executable_file(name) ? std::optional(name) : std::nullopt;
  }
  const std::string path = search_path();
  size_t start = 0;
  while (start <= path.size()) {
    size_t colon = path.find(':', start);
    if (colon == std::string::npos) colon = path.size();
    std::string dir = path.substr(start, colon - start);
    start = colon + 1;
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate = dir + "/" + name;
    if (is_executable_file(candidate)) return candidate;
  }
  return std::nullopt;
}

// Closes descriptors `low` to `high` (inclusive) at once; false when the
// system cannot.
bool close_fd_range(unsigned low, unsigned high) {
  if (low > high) return true;
#ifdef SYS_close_range
  return ::syscall(SYS_close_range, low, high, 0U) == 0;
#else
  return false;
#endif
}

// Closes every descriptor above 2 but `keep`, one by one up to the limit
// of open files: the last resort.
void close_up_to_limit(int keep) {
  rlimit limit{};
  rlim_t end = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  if (end == RLIM_INFINITY || end > (1U << 20)) end = 1U << 20;
  for (rlim_t fd = 3; fd < end; ++fd) {
    if (static_cast<int>(fd) != keep) ::close(static_cast<int>(fd));
  }
}

// Closes every descriptor above 2 but `keep` that /proc lists; false when
// /proc cannot be read.
bool close_listed(int keep) {
  int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  alignas(dirent64) char buf[4096];
  for (;;) {
    ssize_t n = ::getdents64(dir, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buf + at);
      at += entry->d_reclen;
      int fd = 0;
      const char* c = entry->d_name;
      if (*c < '0' || *c > '9') continue;
      for (; *c >= '0' && *c <= '9'; ++c) fd = fd * 10 + (*c - '0');
      if (fd > 2 && fd != keep && fd != dir) ::close(fd);
    }
  }
  ::close(dir);
  return true;
}

// Closes every descriptor above 2 but `keep`: whatever the program holds
// (connections, the token file's lock) must not live on in the browser,
// which may outlast the program by far.
void close_inherited(int keep) {
  const auto k = static_cast<unsigned>(keep);
  if (keep > 2 && close_fd_range(3, k - 1) && close_fd_range(k + 1, ~0U)) return;
  if (keep <= 2 && close_fd_range(3, ~0U)) return;
  if (close_listed(keep)) return;
  close_up_to_limit(keep);
}

// In the child: standard streams on /dev/null, no other descriptor but the
// report pipe (closed by exec), then the program. Only async-signal-safe
// calls, as the parent may run other threads. An exec failure is reported
// through `report_fd` as the errno value.
[[noreturn]] void exec_child(const char* path, char* const argv[], int report_fd) {
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    if (null_fd > 2) ::close(null_fd);
  }
  close_inherited(report_fd);
  ::execv(path, argv);
  int err = errno;
  [[maybe_unused]] ssize_t n = ::write(report_fd, &err, sizeof err);
  ::_exit(127);
}

// Reads the child's exec errno from the pipe; 0 when exec succeeded (the
// pipe was closed by exec).
int read_exec_errno(int fd) {
  int err = 0;
  ssize_t n;
  do {
    n = ::read(fd, &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof err) ? err : 0;
}

Result<int> wait_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return fail(os_error("wait", errno));
  }
  return status;
}

Status describe_exit(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return {};
    return fail(fmt::format("exit status {}", WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) return fail(fmt::format("signal: {}", ::strsignal(WTERMSIG(status))));
  return fail(fmt::format("wait status {}", status));
}

// Forks and execs `name` as run_program describes; the child's pid once
// exec has succeeded.
Result<pid_t> spawn_program(const std::string& name, const std::vector<std::string>& args) {
  std::optional<std::string> path = look_path(name);
  if (!path) return fail(fmt::format("exec: \"{}\": executable file not found in $PATH", name));
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(name.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(os_error("pipe", errno));
  pid_t pid = ::fork();
  if (pid < 0) {
    int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    return fail(os_error("fork/exec", *path, err));
  }
  if (pid == 0) exec_child(path->c_str(), argv.data(), report[1]);
  ::close(report[1]);
  int exec_err = read_exec_errno(report[0]);
  ::close(report[0]);
  if (exec_err != 0) {
    (void)wait_child(pid);
    return fail(os_error("fork/exec", *path, exec_err));
  }
  return pid;
}

Status wait_outcome(pid_t pid) {
  VL_TRY_ASSIGN(const int status, wait_child(pid));
  return describe_exit(status);
}

std::string with_blanks_encoded(std::string_view page_url) {
  std::string url;
  url.reserve(page_url.size());
  for (char c : page_url) {
    if (c == ' ') {
      url += "%20";
    } else {
      url += c;
    }
  }
  return url;
}

}  // namespace

Status run_program(const std::string& name, const std::vector<std::string>& args) {
  VL_TRY_ASSIGN(const pid_t pid, spawn_program(name, args));
  return wait_outcome(pid);
}

Status start_program(const std::string& name, const std::vector<std::string>& args, ExitHandler on_exit) {
  VL_TRY_ASSIGN(const pid_t pid, spawn_program(name, args));
  try {
    // Detached: a program that outlives the run must not hold up its end;
    // the thread reaps it whenever it ends, so it never lingers as a zombie.
    std::thread([pid, on_exit = std::move(on_exit)] { on_exit(wait_outcome(pid)); }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: wait here, as a plain run would.
    on_exit(wait_outcome(pid));
  }
  return {};
}

Status openBrowser(std::string_view page_url) { return run_program("xdg-open", {with_blanks_encoded(page_url)}); }

Status start_browser(std::string_view page_url, ExitHandler on_exit) {
  return start_program("xdg-open", {with_blanks_encoded(page_url)}, std::move(on_exit));
}

}  // namespace vl::auth
