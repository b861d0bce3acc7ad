/*
 * Turns the test binary into a launcher when it is started with the launch flag, and parses the
 * one-line report that the launcher sends back. The launcher forks, executes the program in the
 * child, waits for it and writes either "done" with wait status and peak memory or "exec" with an
 * errno value.
 */
#include "support/peak_rss_launcher.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vl::testing {
namespace {

// Loops because write may take only part of the text or be interrupted by a signal.
void report(const char* text) {
  size_t len = std::strlen(text);
  while (len > 0) {
    ssize_t n = ::write(kLaunchReportFd, text, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    len -= static_cast<size_t>(n);
  }
}

// Runs before main (and before the test framework registers anything) when
// the binary was started as the launcher; never returns then.
__attribute__((constructor(101))) void launch_if_asked(int argc, char** argv, char** envp) {
  if (argc < 3 || std::strcmp(argv[1], kLaunchFlag) != 0) return;
  ::fcntl(kLaunchReportFd, F_SETFD, FD_CLOEXEC);
  char line[96];
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execve(argv[2], argv + 2, envp);
    // Reached only when execve failed; the report descriptor closes on a successful exec, so here
    // it is still open.
    std::snprintf(line, sizeof line, "exec %d\n", errno);
    report(line);
    ::_exit(127);
  }
  if (pid < 0) {
    std::snprintf(line, sizeof line, "exec %d\n", errno);
    report(line);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  std::snprintf(line, sizeof line, "done %d %ld\n", status, usage.ru_maxrss);
  report(line);
  ::_exit(0);
}

}  // namespace

std::optional<LaunchReport> parse_launch_report(std::string_view text) {
  std::string line(text.substr(0, text.find('\n')));
  LaunchReport r;
  // For example, "done 256 5120" gives wait_status 256, which is exit status 1, and peak_rss_kb
  // 5120.
  if (std::sscanf(line.c_str(), "done %d %ld", &r.wait_status, &r.peak_rss_kb) == 2) return r;
  if (std::sscanf(line.c_str(), "exec %d", &r.exec_errno) == 1 && r.exec_errno != 0) return r;
  return std::nullopt;
}

}  // namespace vl::testing
