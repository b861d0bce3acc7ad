#include "auth/token_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <expected>
#include <vector>

#include <fmt/format.h>

#include "auth/secret_file.hpp"
#include "auth/token_json.hpp"
#include "platform/base/env.hpp"
#include "platform/logging/logger.hpp"
#include "platform/text/quote.hpp"

namespace vl::auth {
namespace {

Result<std::string> read_all(int fd, const std::string& path) {
  std::string content;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error("read", path, errno));
    if (n == 0) return content;
    content.append(buf, static_cast<size_t>(n));
    if (content.size() > kMaxTokenFileBytes) {
      return fail(fmt::format("read {}: file larger than {} bytes", path, kMaxTokenFileBytes));
    }
  }
}

void log_debug(std::string_view msg, const Error& err) { logging::debug(msg, {{"error", logging::error_field(err)}}); }

// A member of the file that differs from the configuration's, or none.
Status check_owner(const OAuthToken& token, const TokenOwner& owner) {
  auto differs = [](std::string_view member, const std::string& got, const std::string& want) {
    return fail(
        fmt::format("token file names {} {}, not the configured {}", member, text::quote(got), text::quote(want)));
  };
  // An honest file always holds the hash that named it; anything else
  // could steer later writes and deletions elsewhere.
  if (!is_config_hash(token.Hash) || token.Hash != owner.config_hash) {
    return differs("hash", token.Hash, owner.config_hash);
  }
  // The refresh goes to the file's domain with its client id: they must be
  // the configured ones, or a planted file could send it anywhere.
  if (token.Domain != owner.domain) return differs("domain", token.Domain, owner.domain);
  if (token.ClientID != owner.client_id) return differs("client id", token.ClientID, owner.client_id);
  return {};
}

// Closes the file on every way out.
struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

// Opens the token file for reading: never through a symbolic link, and
// without waiting on whatever is there, since only a regular file is read
// (a FIFO put in its place would otherwise hold the program forever).
Result<int> open_token_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return fail(os_error("open", path, errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    Error err = os_error("stat", path, errno);
    ::close(fd);
    return fail(err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(fmt::format("open {}: not a regular file", path));
  }
  return fd;
}

// Why a token file that could be opened is of no use, and the debug
// message that says so.
struct Unusable {
  const char* message;
  Error error;
};

// The token in the open file `fd`, if it is one of `owner`'s.
std::expected<OAuthToken, Unusable> read_token(int fd, const std::string& path, const TokenOwner& owner) {
  auto content = read_all(fd, path);
  if (!content) return std::unexpected(Unusable{"read file", content.error()});
  auto token = decode_token(*content);
  if (!token) return std::unexpected(Unusable{"parse file", token.error()});
  if (auto matches = check_owner(*token, owner); !matches) {
    return std::unexpected(Unusable{"check file", matches.error()});
  }
  return std::move(*token);
}

}  // namespace

std::optional<OAuthToken> peek_token_file(const TokenOwner& owner) {
  const std::string path = getTokenPath(owner.config_hash);
  if (!check_private_folder(path)) return std::nullopt;
  auto fd = open_token_file(path);
  if (!fd) return std::nullopt;
  FdCloser closer{*fd};
  auto token = read_token(*fd, path, owner);
  if (!token) return std::nullopt;
  return std::move(*token);
}

std::optional<OAuthToken> loadTokenFromFile(const TokenOwner& owner) {
  const std::string path = getTokenPath(owner.config_hash);
  if (auto safe = check_private_folder(path); !safe) {
    log_debug("open file", safe.error());
    return std::nullopt;
  }
  // A file that cannot be opened, or is not a regular file, is left alone.
  auto fd = open_token_file(path);
  if (!fd) {
    log_debug("open file", fd.error());
    return std::nullopt;
  }
  FdCloser closer{*fd};
  auto token = read_token(*fd, path, owner);
  if (!token) {
    log_debug(token.error().message, token.error().error);
    remove_file_read(path, *fd);
    return std::nullopt;
  }
  if (token->Expired()) {
    if (auto renewed = token->refresh(); !renewed) {
      log_debug("refresh token", renewed.error());
      remove_file_read(path, *fd);
      return std::nullopt;
    }
  }
  return std::move(*token);
}

namespace {

// The user's cache directory, empty when neither variable names one.
std::string user_cache_dir() {
  if (std::string xdg = env_or_empty("XDG_CACHE_HOME"); !xdg.empty()) return xdg;
  if (std::string home = env_or_empty("HOME"); !home.empty()) return home + "/.cache";
  return {};
}

std::string temp_dir() {
  std::string tmp = env_or_empty("TMPDIR");
  return tmp.empty() ? std::string("/tmp") : tmp;
}

// Appends the element `part` to the stack of cleaned elements.
void push_element(std::vector<std::string_view>& parts, std::string_view part, bool rooted) {
  if (part.empty() || part == ".") return;
  if (part == "..") {
    if (!parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!rooted) {
      parts.push_back(part);  // a relative path may climb above its start
    }
    return;
  }
  parts.push_back(part);
}

}  // namespace

std::string clean_path(std::string_view path) {
  const bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    push_element(parts, path.substr(start, slash - start), rooted);
    start = slash + 1;
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  if (out.empty()) return ".";
  return out;
}

bool is_config_hash(std::string_view hash) {
  auto lower_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  return hash.size() == 32 && std::all_of(hash.begin(), hash.end(), lower_hex);
}

std::string getTokenPath(const std::string& hash) {
  std::string base = user_cache_dir();
  if (base.empty()) base = temp_dir();
  return clean_path(base + "/vl-oauth-cli/.token-" + hash);
}

}  // namespace vl::auth
