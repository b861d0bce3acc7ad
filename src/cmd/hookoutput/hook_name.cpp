#include "cmd/hookoutput/hook_name.hpp"

#include <regex.h>

#include <array>

#include "errors/error.hpp"

namespace vl::cmd::hookoutput {
namespace {

// POSIX matching, not std::regex: the latter recurses once per character and
// overflows the stack on a name of some 100,000 digits, a legal argument.
class Matcher {
 public:
  Matcher() { compiled_ = regcomp(&re_, hookNameRegexp, REG_EXTENDED) == 0; }
  ~Matcher() {
    if (compiled_) regfree(&re_);
  }
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  // Whether `text` matches; `host` tells whether the host marker matched.
  bool match(const std::string& text, bool& host) const {
    // An embedded NUL would end the text early for the matcher.
    if (!compiled_ || text.find('\0') != std::string::npos) return false;
    std::array<regmatch_t, 3> groups{};
    if (regexec(&re_, text.c_str(), groups.size(), groups.data(), 0) != 0) return false;
    host = groups[2].rm_so != -1;
    return true;
  }

 private:
  regex_t re_{};
  bool compiled_ = false;
};

}  // namespace

vl::Status hookName::Set(std::string_view text) {
  static const Matcher kMatcher;
  std::string name(text);
  bool host = false;
  if (!kMatcher.match(name, host)) return fail(errors::New("Invalid hook name"));
  value = std::move(name);
  isHost = host;
  return {};
}

}  // namespace vl::cmd::hookoutput
