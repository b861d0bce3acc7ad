#pragma once
// The ids the service listed, kept for a short while in the user's cache
// directory, so that the TABs of one command line do not each ask the
// service again. One owner-only file (0600, in folders made 0700) per
// question: host, customer and kind of id.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/cmdline/typed_line.hpp"

namespace vl::cmd::complete {

// How long an answer is kept: about a minute, or the milliseconds that
// VL_COMPLETION_CACHE_MS gives (tests let it run out without waiting).
std::chrono::milliseconds cache_lifetime();

// The file that keeps the answer to `question`: the cache directory
// (XDG_CACHE_HOME, else HOME/.cache, else TMPDIR, else /tmp), then
// "vl-mendora-cli/completion/" and a digest of the question.
std::string cache_file(const std::string& question);

class AnswerCache {
 public:
  explicit AnswerCache(std::chrono::milliseconds lifetime) : lifetime_(lifetime) {}

  // The answer kept for `question` if it is younger than the lifetime. A
  // file that is not a regular file of ours, in a folder only we may
  // write, is not read.
  [[nodiscard]] std::optional<std::vector<cmdline::Candidate>> find(const std::string& question) const;
  // Keeps `answer` for `question`, replacing the file whole; a failure is
  // ignored (the next TAB asks the service again).
  void keep(const std::string& question, const std::vector<cmdline::Candidate>& answer) const;

 private:
  std::chrono::milliseconds lifetime_;
};

}  // namespace vl::cmd::complete
