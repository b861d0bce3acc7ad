/*
 * Keeps each listed answer as a small text file and hands it back while it is young enough. find
 * and keep both reach the file through cache_file, so an answer is met again only under exactly
 * the same question text. On the way back read_own_file decides whether the file may be used and
 * decode whether its content is whole and fresh; a refusal by either looks to the caller like no
 * file at all. encode and decode must change together.
 */
#include "cmd/complete/answer_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "auth/secret_file.hpp"
#include "auth/token_cache.hpp"
#include "platform/base/env.hpp"
#include "platform/net/crypto.hpp"

namespace vl::cmd::complete {
namespace {

constexpr std::chrono::seconds kDefaultLifetime{60};
// A kept answer is a list of ids and names: far below this.
constexpr std::size_t kMaxFileBytes = std::size_t{16} << 20;

std::string cache_dir() {
  if (std::string xdg = env_or_empty("XDG_CACHE_HOME"); !xdg.empty()) return xdg;
  if (std::string home = env_or_empty("HOME"); !home.empty()) return home + "/.cache";
  std::string tmp = env_or_empty("TMPDIR");
  return tmp.empty() ? std::string("/tmp") : tmp;
}

// Wall-clock time, because the value is written to the file and compared by a later process.
int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

// The whole file at `path`, read without following a link and only when it
// is a regular file of ours.
std::optional<std::string> read_own_file(const std::string& path) {
  if (!auth::check_private_folder(path)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  FdCloser closer{fd};
  struct stat st {};
  // Asks the open descriptor, not the path, so the file that is checked is the one that is read
  // even if keep replaces the path meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return std::nullopt;
  if (static_cast<std::size_t>(st.st_size) > kMaxFileBytes) return std::nullopt;
  std::string content(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < content.size()) {
    const ssize_t n = ::read(fd, content.data() + got, content.size() - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file before the announced size means the file shrank while it was read; a partial
    // answer is not returned.
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  return content;
}

// The file: the time it was written (milliseconds since the epoch) on the
// first line, then one line per id: the id, a tab and the name.
std::string encode(const std::vector<cmdline::Candidate>& answer) {
  std::string out = std::to_string(now_ms()) + "\n";
  // Relies on fetch_ids having taken tabs and line breaks out of both texts. The pair "m1", "web"
  // becomes the line "m1", tab, "web".
  for (const auto& c : answer) out += c.value + "\t" + c.description + "\n";
  return out;
}

std::optional<std::vector<cmdline::Candidate>> decode(std::string_view text, std::chrono::milliseconds lifetime) {
  const std::size_t first = text.find('\n');
  if (first == std::string_view::npos) return std::nullopt;
  int64_t written = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + first, written);
  if (ec != std::errc() || end != text.data() + first) return std::nullopt;
  const int64_t age = now_ms() - written;
  // An answer from the future is one whose age is unknown.
  if (age < 0 || age >= lifetime.count()) return std::nullopt;
  // A file with only its first line is a valid, empty answer, which differs from nullopt.
  std::vector<cmdline::Candidate> answer;
  for (std::size_t at = first + 1; at < text.size();) {
    std::size_t eol = text.find('\n', at);
    if (eol == std::string_view::npos) return std::nullopt;  // cut short
    const std::string_view line = text.substr(at, eol - at);
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    answer.push_back({std::string(line.substr(0, tab)), std::string(line.substr(tab + 1))});
    at = eol + 1;
  }
  return answer;
}

}  // namespace

// A setting of 0 makes decode refuse every file, since no age is below it; "1500" means one and a
// half seconds, while "5s" and "-1" fall back to the default.
std::chrono::milliseconds cache_lifetime() {
  const char* text = std::getenv("VL_COMPLETION_CACHE_MS");
  if (text == nullptr || *text == '\0') return kDefaultLifetime;
  char* end = nullptr;
  const long long ms = std::strtoll(text, &end, 10);
  if (*end != '\0' || ms < 0) return kDefaultLifetime;
  return std::chrono::milliseconds(ms);
}

std::string cache_file(const std::string& question) {
  auto digest = net::md5_hex(question);
  const std::string name = digest ? *digest : std::string("answer");
  return auth::clean_path(cache_dir() + "/vl-mendora-cli/completion/" + name);
}

std::optional<std::vector<cmdline::Candidate>> AnswerCache::find(const std::string& question) const {
  const auto content = read_own_file(cache_file(question));
  if (!content) return std::nullopt;
  return decode(*content, lifetime_);
}

void AnswerCache::keep(const std::string& question, const std::vector<cmdline::Candidate>& answer) const {
  const std::string path = cache_file(question);
  auth::make_private_dirs(path);
  // Whatever the line above achieved, this check decides whether anything is written.
  if (!auth::check_private_folder(path)) return;
  (void)auth::replace_file_atomically(path, encode(answer));
}

}  // namespace vl::cmd::complete
