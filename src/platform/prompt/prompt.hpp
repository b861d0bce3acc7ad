#pragma once
// The interactive line prompt: on a terminal, a line editor with completion
// suggestions drawn under the line; otherwise the prefix is printed and
// plain lines are read, so answers can be piped in. Every answer is checked
// before it is returned: bounded in length, valid UTF-8, free of control
// characters.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/prompt/document.hpp"
#include "platform/prompt/keys.hpp"
#include "platform/prompt/render.hpp"

namespace vl::prompt {

struct Answer {
  std::string line;
  // Input ended (end of file, or Ctrl-D on an empty line) instead of a line
  // being entered; `line` is then empty.
  bool ended = false;
  // The line was longer than an answer may be; `line` then holds none of it.
  bool too_long = false;
};

// What one question asks for.
struct Question {
  std::string_view prefix;  // shown before the answer
  std::string_view name;    // how messages about the answer call it
  Echo echo = Echo::Plain;
};

// Why `answer` cannot be used, as the end of a sentence that starts with
// "the answer": it is too long, not valid UTF-8, or holds a control
// character. Nothing when it can be used.
std::optional<std::string> answer_problem(const Answer& answer);

// Whether the line editor may be used.
enum class LineEditing {
  WhenTerminal,  // when input and output are both terminals
  Never,         // plain lines always (a terminal that cannot be drawn on)
};

class Prompt {
 public:
  // Reads from `in_fd` and draws on `out_fd`; neither is closed.
  explicit Prompt(int in_fd = 0, int out_fd = 1, LineEditing editing = LineEditing::WhenTerminal);
  ~Prompt();
  Prompt(const Prompt&) = delete;
  Prompt& operator=(const Prompt&) = delete;

  // Reads answers from standard input and draws on the terminal the user
  // types on: the controlling terminal, or standard error when there is
  // none. With TERM=dumb plain lines are read.
  static std::unique_ptr<Prompt> for_user();

  // Shows the question and reads one line. On a terminal `completer` (may be
  // empty) is asked for suggestions whenever the text changes. An answer
  // that cannot be used is refused: asked again when the input is a
  // terminal, an error otherwise (asking a pipe again cannot help).
  Result<Answer> input(const Question& question, const Completer& completer);

 private:
  Result<Answer> read_plain(const Question& question);
  Result<Answer> read_terminal(const Question& question, const Completer& completer);
  Status write(std::string_view data) const;

  int in_;
  int out_;
  int owned_fd_ = -1;  // the controlling terminal, when opened here
  bool terminal_;      // line editing
  bool interactive_;   // input typed by a person, who can be asked again
  // Input read beyond the answer given: the next lines, or keys typed after
  // Enter, kept for the next prompt.
  std::string pending_;
  std::size_t scanned_ = 0;  // bytes of `pending_` known to hold no line break
  bool eof_ = false;
  bool discarding_ = false;  // dropping an over-long line up to its end
  KeyDecoder decoder_;
  std::vector<Key> pending_keys_;
};

}  // namespace vl::prompt
