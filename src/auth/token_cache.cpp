#include "auth/token_cache.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

#include "auth/secret_file.hpp"
#include "auth/token_json.hpp"
#include "auth/token_path.hpp"
#include "platform/logging/logger.hpp"

namespace vl::auth {
namespace {

// A token file is a few kilobytes; anything far larger is not ours.
constexpr size_t kMaxTokenFileBytes = size_t{1} << 20;

Error system_error(std::string_view op, const std::string& path, int err) {
  return make_error(fmt::format("{} {}: {}", op, path, std::strerror(err)));
}

Result<std::string> read_all(int fd, const std::string& path) {
  std::string content;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(system_error("read", path, errno));
    if (n == 0) return content;
    content.append(buf, static_cast<size_t>(n));
    if (content.size() > kMaxTokenFileBytes) {
      return fail(fmt::format("read {}: file larger than {} bytes", path, kMaxTokenFileBytes));
    }
  }
}

void log_debug(std::string_view msg, const Error& err) {
  logging::Debug(msg, {{"error", logging::ErrorField(err)}});
}

// Closes the file on every way out.
struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

}  // namespace

std::optional<OAuthToken> loadTokenFromFile(const std::string& configHash) {
  const std::string path = getTokenPath(configHash);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    log_debug("open file", system_error("open", path, errno));
    return std::nullopt;
  }
  FdCloser closer{fd};
  auto content = read_all(fd, path);
  if (!content) {
    log_debug("read file", content.error());
    remove_file_quietly(path);
    return std::nullopt;
  }
  auto token = decode_token(*content);
  if (!token) {
    log_debug("parse file", token.error());
    remove_file_quietly(path);
    return std::nullopt;
  }
  if (token->Expired()) {
    if (auto renewed = token->refresh(); !renewed) {
      log_debug("refresh token", renewed.error());
      remove_file_quietly(path);
      return std::nullopt;
    }
  }
  return std::move(*token);
}

}  // namespace vl::auth
