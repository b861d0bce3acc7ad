#include "platform/prompt/prompt.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "platform/prompt/display.hpp"
#include "platform/prompt/editor.hpp"
#include "platform/prompt/terminal.hpp"
#include "platform/text/quote.hpp"
#include "platform/text/utf8.hpp"

namespace vl::prompt {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Columns that must stay free for typing beside the prefix; on a narrower
// terminal the prefix gets a row of its own above the line.
constexpr int kMinInputWidth = 10;

Error interrupted() { return Error(std::make_shared<InterruptedError>()); }

// The prefix as it may be shown: control characters and invalid bytes escaped.
std::string safe(std::string_view text) {
  std::string out;
  draw_text(out, text, INT_MAX);
  return out;
}

}  // namespace

std::optional<std::string> answer_problem(const Answer& answer) {
  if (answer.too_long || answer.line.size() > kMaxAnswerBytes) {
    return fmt::format("is longer than {} bytes, the most an answer may hold", kMaxAnswerBytes);
  }
  const std::string_view line = answer.line;
  for (std::size_t at = 0; at < line.size();) {
    const text::CodePoint cp = text::decode_utf8(line, at);
    if (!cp.valid) {
      return fmt::format("is not valid UTF-8 (byte 0x{:02X} at byte {})", static_cast<unsigned char>(line[at]), at + 1);
    }
    if (text::is_control(cp.value)) {
      return fmt::format("holds the control character U+{:04X} (at byte {})", static_cast<unsigned>(cp.value), at + 1);
    }
    at += cp.length;
  }
  return std::nullopt;
}

Prompt::Prompt(int in_fd, int out_fd, LineEditing editing)
    : in_(in_fd),
      out_(out_fd),
      terminal_(editing == LineEditing::WhenTerminal && isatty(in_fd) == 1 && isatty(out_fd) == 1),
      interactive_(isatty(in_fd) == 1) {}

Prompt::~Prompt() {
  if (owned_fd_ >= 0) ::close(owned_fd_);
}

std::unique_ptr<Prompt> Prompt::for_user() {
  const char* term = std::getenv("TERM");
  const LineEditing editing =
      term != nullptr && std::strcmp(term, "dumb") == 0 ? LineEditing::Never : LineEditing::WhenTerminal;
  // O_NOCTTY: opening the terminal must never make it ours.
  const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  auto prompt = std::make_unique<Prompt>(0, tty >= 0 ? tty : 2, editing);
  prompt->owned_fd_ = tty;
  return prompt;
}

Result<Answer> Prompt::input(const Question& question, const Completer& completer) {
  for (;;) {
    auto answer = terminal_ ? read_terminal(question, completer) : read_plain(question);
    if (!answer) return answer;
    const auto problem = answer_problem(*answer);
    if (!problem) return answer;
    if (!interactive_ || answer->ended) {
      return fail(fmt::format("the answer to {} {}", text::quote(question.name), *problem));
    }
    VL_TRY(write(fmt::format("The answer {}; please answer again.\n", *problem)));
  }
}

Status Prompt::write(std::string_view data) const {
  while (!data.empty()) {
    const ssize_t n = ::write(out_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(os_error("write prompt", n < 0 ? errno : EIO));
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<Answer> Prompt::read_plain(const Question& question) {
  const bool echoed = isatty(in_) == 1;  // a terminal echoes the line break itself
  SignalWatch signals;
  // A secret typed at a terminal read line by line is not shown at all;
  // echo is off before the question is seen.
  std::unique_ptr<RawMode> hidden;
  if (echoed && question.echo == Echo::Masked) hidden = std::make_unique<RawMode>(in_, TerminalMode::NoEcho);
  VL_TRY(write(safe(question.prefix)));
  auto done = [&](Answer answer) -> Result<Answer> {
    if (!echoed) VL_TRY(write("\n"));
    return answer;
  };
  char buf[kReadChunk];
  for (;;) {
    if (discarding_) {
      // The rest of an over-long line is dropped as it arrives.
      const std::size_t nl = pending_.find('\n');
      if (nl != std::string::npos || eof_) {
        pending_.erase(0, nl == std::string::npos ? pending_.size() : nl + 1);
        scanned_ = 0;
        discarding_ = false;
        return done(Answer{"", false, true});
      }
      pending_.clear();
    } else {
      const std::size_t nl = pending_.find('\n', scanned_);
      const std::size_t length = nl == std::string::npos ? pending_.size() : nl;
      if (length > kMaxAnswerBytes) {
        // A pipe is not read further: the answer is refused whatever follows.
        if (!interactive_) return done(Answer{"", false, true});
        discarding_ = true;
        continue;
      }
      if (nl != std::string::npos || (eof_ && !pending_.empty())) {
        Answer answer{pending_.substr(0, length), false};
        pending_.erase(0, nl == std::string::npos ? length : length + 1);
        scanned_ = 0;
        return done(std::move(answer));
      }
      scanned_ = pending_.size();
      if (eof_) return done(Answer{"", true});
    }
    if (SignalWatch::interrupted()) {
      (void)write("\n");  // the error then starts a line of its own
      return fail(interrupted());
    }
    const ssize_t n = ::read(in_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error("read answer", errno));
    if (n == 0) eof_ = true;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

Result<Answer> Prompt::read_terminal(const Question& question, const Completer& completer) {
  // Watching starts first and ends last, so a SIGINT never finds the
  // terminal raw without a handler.
  SignalWatch signals;
  RawMode raw(in_);
  if (!raw.active()) return read_plain(question);
  LineEditor editor(completer);
  const PrefixPlace place =
      text_width(question.prefix) + kMinInputWidth > window_size(out_).cols ? PrefixPlace::Above : PrefixPlace::Inline;
  Renderer renderer{std::string(question.prefix), question.echo, place};
  // The whole prompt, drawn from the row the cursor is on: at the start,
  // and again after the program was stopped and continued.
  auto redraw = [&]() -> Status {
    std::string frame = place == PrefixPlace::Above ? safe(question.prefix) + "\r\n" : std::string();
    frame += renderer.frame(editor, window_size(out_));
    return write(frame);
  };
  VL_TRY(redraw());
  std::vector<Key> keys = std::move(pending_keys_);
  pending_keys_.clear();
  char buf[kReadChunk];
  for (;;) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const Outcome outcome = editor.apply(keys[i]);
      if (outcome == Outcome::Continue) continue;
      if (outcome == Outcome::Suspend) {
        VL_TRY(write(renderer.line_break(editor, window_size(out_))));
        RawMode::suspend();
        (void)RawMode::take_continued();
        VL_TRY(redraw());
        continue;
      }
      pending_keys_.assign(keys.begin() + static_cast<std::ptrdiff_t>(i) + 1, keys.end());
      VL_TRY(write(renderer.final(editor, window_size(out_))));
      if (outcome == Outcome::Interrupt) return fail(interrupted());
      if (outcome == Outcome::EndOfInput) return Answer{"", true};
      if (editor.overflowed()) return Answer{"", false, true};
      return Answer{editor.Line(), false};
    }
    if (!keys.empty()) VL_TRY(write(renderer.frame(editor, window_size(out_))));
    keys.clear();
    if (SignalWatch::interrupted()) keys.push_back({KeyKind::Interrupt, {}});
    if (!keys.empty()) continue;
    if (RawMode::take_continued()) {
      VL_TRY(redraw());
    } else if (SignalWatch::take_resized()) {
      VL_TRY(write(renderer.frame(editor, window_size(out_))));
    }
    const ssize_t n = ::read(in_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error("read answer", errno));
    if (n == 0) {
      // The terminal hung up: whatever was typed is the answer.
      keys.push_back(editor.Line().empty() ? Key{KeyKind::EndOfInput, {}} : Key{KeyKind::Enter, {}});
      continue;
    }
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), keys);
  }
}

}  // namespace vl::prompt
