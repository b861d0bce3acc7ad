/*
 * Runs a callback in a forked child that gives up root first, and carries its text back through a
 * pipe. The parent reads to the end of the pipe before it waits for the child, so a result larger
 * than the pipe's buffer cannot leave each waiting for the other.
 */
#include "support/unprivileged.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace vl::testing {
namespace {

bool drop_root() {
  if (::geteuid() != 0) return true;
  // The user id changes last, because without root the process could no longer change its groups.
  return ::setgroups(0, nullptr) == 0 && ::setgid(kUnprivilegedId) == 0 && ::setuid(kUnprivilegedId) == 0;
}

void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // A write may accept only part of the text; the next round continues from there.
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void give_to_worker(const std::string& path) {
  if (::geteuid() == 0 && ::chown(path.c_str(), kUnprivilegedId, kUnprivilegedId) != 0) {
    ADD_FAILURE() << "could not give " << path << " to the unprivileged worker: " << std::strerror(errno);
  }
}

std::string run_unprivileged(const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return "child failed: pipe";
  pid_t pid = ::fork();
  if (pid < 0) return "child failed: fork";
  if (pid == 0) {
    ::close(fds[0]);
    write_all(fds[1], drop_root() ? work() : "child failed: could not leave root");
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string result;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.append(buf, static_cast<size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child that was killed or exited with another status is reported together with whatever it
  // managed to write.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + result;
  return result;
}

}  // namespace vl::testing
