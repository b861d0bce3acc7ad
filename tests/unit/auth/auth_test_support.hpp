#pragma once
// Fixtures shared by the token, login and signer tests: environment
// overrides that are undone afterwards, a capture of the debug log and token
// files written with a chosen expiry.

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "auth/token.hpp"
#include "auth/token_cache.hpp"
#include "auth/token_json.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/logging/logger.hpp"
#include "support/temp_dir.hpp"

namespace vl::auth::test {

// Sets (value) or unsets (nullopt) environment variables for the life of
// the object, then restores what was there before.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (const auto& [name, old] : saved_) {
      if (old) {
        ::setenv(name.c_str(), old->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  void set(const std::string& name, const std::optional<std::string>& value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// Sends the process-wide log, at debug level, to a file for the life of the
// object, then restores standard error and the previous level.
class LogCapture {
 public:
  LogCapture() : previous_(logging::Default().get_level()) {
    path_ = dir_ / "log.txt";
    fd_ = ::open(path_.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    logging::Default().use_json_form();
    logging::Default().set_output(fd_);
    logging::Default().set_level(logging::Level::Debug);
  }
  ~LogCapture() {
    logging::Default().set_output(2);
    logging::Default().set_level(previous_);
    ::close(fd_);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  [[nodiscard]] std::string text() const { return testing::read_file_at(path_); }
  // Whether an entry with message `msg` was written.
  [[nodiscard]] bool has_message(const std::string& msg) const {
    return text().find("\"msg\": \"" + msg + "\"") != std::string::npos;
  }

 private:
  testing::TempDir dir_;
  std::filesystem::path path_;
  int fd_ = -1;
  logging::Level previous_;
};

// A token whose every member is set, expiring `seconds_left` from now.
inline OAuthToken sample_token(const std::string& domain, int64_t seconds_left) {
  OAuthToken t;
  t.AccessToken = "access-1";
  t.RefreshToken = "refresh-1";
  t.IDToken = "id-1";
  t.TokenType = "Bearer";
  t.ExpiresIn = 86400;
  t.ExpiresInDate = json::Timestamp::now_utc().add_seconds(seconds_left).to_local();
  t.Domain = domain;
  t.ClientID = "client-1";
  t.Hash = "cafe";
  return t;
}

// Writes `content` as the token file of `hash` (owner-only).
inline std::string write_token_file(const std::string& hash, const std::string& content) {
  std::string path = getTokenPath(hash);
  testing::write_file_at(path, content, 0600);
  return path;
}

}  // namespace vl::auth::test
