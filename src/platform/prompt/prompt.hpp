#pragma once
// The interactive line prompt: on a terminal, a line editor with completion
// suggestions drawn under the line; otherwise the prefix is printed and
// plain lines are read, so answers can be piped in.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/prompt/document.hpp"
#include "platform/prompt/keys.hpp"

namespace vl::prompt {

struct Answer {
  std::string line;
  // Input ended (end of file, or Ctrl-D on an empty line) instead of a line
  // being entered; `line` is then empty.
  bool ended = false;
};

// The error of a prompt stopped with Ctrl-C or SIGINT.
class InterruptedError : public ErrorBody {
 public:
  [[nodiscard]] std::string text() const override { return "interrupted"; }
};

class Prompt {
 public:
  // Reads from `in_fd` and draws on `out_fd`.
  explicit Prompt(int in_fd = 0, int out_fd = 1);

  // Shows `prefix` and reads one line. On a terminal `completer` (may be
  // empty) is asked for suggestions whenever the text changes.
  Result<Answer> Input(std::string_view prefix, const Completer& completer);

 private:
  Result<Answer> read_plain(std::string_view prefix);
  Result<Answer> read_terminal(std::string_view prefix, const Completer& completer);
  Status write(std::string_view data) const;

  int in_;
  int out_;
  bool terminal_;
  // Input read beyond the answer given: the next lines, or keys typed after
  // Enter, kept for the next prompt.
  std::string pending_;
  std::size_t scanned_ = 0;  // bytes of `pending_` known to hold no line break
  bool eof_ = false;
  KeyDecoder decoder_;
  std::vector<Key> pending_keys_;
};

}  // namespace vl::prompt
