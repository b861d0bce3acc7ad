#include "auth/token_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <algorithm>
#include <cerrno>
#include <thread>

#include "auth/duration_text.hpp"
#include "auth/secret_file.hpp"
#include "platform/logging/logger.hpp"

namespace vl::auth {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// A lock held by another run is asked for again at growing intervals: soon
// at first, since a refresh takes a moment, then less often during a login.
constexpr milliseconds kFirstRetry{10};
constexpr milliseconds kLongestRetry{100};

void log_unlocked(const std::string& why) {
  logging::debug("lock token file", {{"error", logging::error_field(make_error(why))}});
}

// Opens the lock file, creating it owner-only; -1 with the reason when it
// cannot be used. Read-only access suffices for flock, so an existing lock
// file serves even on a file system mounted read-only.
int open_lock_file(const std::string& path, std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    why = os_error("open", path, errno).message();
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = fmt::format("open {}: not a regular file", path);
    return -1;
  }
  return fd;
}

}  // namespace

std::string lock_path_of(const std::string& token_path) { return token_path + ".lock"; }

Result<TokenFileLock> TokenFileLock::take(const std::string& token_path, milliseconds limit) {
  const std::string path = lock_path_of(token_path);
  make_private_dirs(path);
  if (auto safe = check_private_folder(path); !safe) {
    log_unlocked(safe.error().message());
    return TokenFileLock(-1);
  }
  std::string why;
  const int fd = open_lock_file(path, why);
  if (fd < 0) {
    log_unlocked(why);
    return TokenFileLock(-1);
  }
  TokenFileLock lock(fd);
  const auto deadline = Clock::now() + limit;
  milliseconds retry = kFirstRetry;
  bool told = false;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) {
      log_unlocked(os_error("lock", path, err).message());
      return TokenFileLock(-1);
    }
    if (!told) {
      logging::debug("Waiting for another run's login", {{"lock", json::Value::string(path)}});
      told = true;
    }
    const auto now = Clock::now();
    if (now >= deadline) {
      return fail(fmt::format("login timed out: another run of the program was still logging in after {}",
                              duration_text(limit)));
    }
    std::this_thread::sleep_for(std::min<Clock::duration>(retry, deadline - now));
    retry = std::min(retry * 2, kLongestRetry);
  }
}

TokenFileLock& TokenFileLock::operator=(TokenFileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// Closing the only descriptor of the open lock file releases the lock.
TokenFileLock::~TokenFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace vl::auth
