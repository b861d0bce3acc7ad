#include "auth/token_cache.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>

#include "auth/secret_file.hpp"
#include "auth/token_json.hpp"
#include "auth/token_path.hpp"
#include "platform/logging/logger.hpp"
#include "platform/text/quote.hpp"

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

void log_debug(std::string_view msg, const Error& err) { logging::Debug(msg, {{"error", logging::ErrorField(err)}}); }

// A member of the file that differs from the configuration's, or none.
Status check_owner(const OAuthToken& token, const TokenOwner& owner) {
  auto differs = [](std::string_view member, const std::string& got, const std::string& want) {
    return fail(
        fmt::format("token file names {} {}, not the configured {}", member, text::quote(got), text::quote(want)));
  };
  // An honest file always holds the hash that named it; anything else
  // could steer later writes and deletions elsewhere.
  if (!is_config_hash(token.Hash) || token.Hash != owner.configHash) {
    return differs("hash", token.Hash, owner.configHash);
  }
  // The refresh goes to the file's domain with its client id: they must be
  // the configured ones, or a planted file could send it anywhere.
  if (token.Domain != owner.domain) return differs("domain", token.Domain, owner.domain);
  if (token.ClientID != owner.clientID) return differs("client id", token.ClientID, owner.clientID);
  return {};
}

// Closes the file on every way out.
struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

}  // namespace

std::optional<OAuthToken> loadTokenFromFile(const TokenOwner& owner) {
  const std::string path = getTokenPath(owner.configHash);
  if (auto safe = check_private_folder(path); !safe) {
    log_debug("open file", safe.error());
    return std::nullopt;
  }
  // The file itself must not be a link to somewhere else.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    log_debug("open file", system_error("open", path, errno));
    return std::nullopt;
  }
  FdCloser closer{fd};
  auto content = read_all(fd, path);
  if (!content) {
    log_debug("read file", content.error());
    remove_file_read(path, fd);
    return std::nullopt;
  }
  auto token = decode_token(*content);
  if (!token) {
    log_debug("parse file", token.error());
    remove_file_read(path, fd);
    return std::nullopt;
  }
  if (auto matches = check_owner(*token, owner); !matches) {
    log_debug("check file", matches.error());
    remove_file_read(path, fd);
    return std::nullopt;
  }
  if (token->Expired()) {
    if (auto renewed = token->refresh(); !renewed) {
      log_debug("refresh token", renewed.error());
      remove_file_read(path, fd);
      return std::nullopt;
    }
  }
  return std::move(*token);
}

}  // namespace vl::auth
