#pragma once
// One login at a time per token file: runs of the program started together
// take turns at loading, renewing and saving the token, so that a refresh
// token is never sent twice and only one run opens the browser.

#include <chrono>
#include <string>

#include "platform/base/error.hpp"

namespace vl::auth {

// An exclusive advisory lock (flock) on "<token file>.lock", an owner-only
// file beside the token file. It is released when the object goes away.
// Readers of a valid token take no lock; the token file itself is always
// replaced whole, so they never see half of one.
class TokenFileLock {
 public:
  // Takes the lock for the token file at `token_path`, waiting while
  // another run holds it, up to `limit`. When no lock can be had at all (a
  // read-only folder, a file system without locks, a folder others could
  // write) the result holds no lock: the caller goes on unguarded, as
  // before locks existed, and a debug entry says why. Fails only when the
  // wait passes `limit`.
  static Result<TokenFileLock> take(const std::string& token_path, std::chrono::milliseconds limit);

  TokenFileLock(TokenFileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TokenFileLock& operator=(TokenFileLock&& other) noexcept;
  TokenFileLock(const TokenFileLock&) = delete;
  TokenFileLock& operator=(const TokenFileLock&) = delete;
  ~TokenFileLock();

  // Whether the lock is held (false when it could not be had).
  [[nodiscard]] bool held() const { return fd_ >= 0; }

 private:
  explicit TokenFileLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// The lock file that guards the token file at `token_path`.
std::string lock_path_of(const std::string& token_path);

}  // namespace vl::auth
