#include "platform/prompt/prompt.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

#include "platform/prompt/display.hpp"
#include "platform/prompt/editor.hpp"
#include "platform/prompt/render.hpp"
#include "platform/prompt/terminal.hpp"

namespace vl::prompt {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Columns that must stay free for typing beside the prefix; on a narrower
// terminal the prefix gets a row of its own above the line.
constexpr int kMinInputWidth = 10;

Error interrupted() { return Error(std::make_shared<InterruptedError>()); }

Error os_error(const char* what, int err) { return make_error(std::string(what) + ": " + std::strerror(err)); }

// The prefix as it may be shown: control characters and invalid bytes escaped.
std::string safe(std::string_view text) {
  std::string out;
  draw_text(out, text, INT_MAX);
  return out;
}

}  // namespace

Prompt::Prompt(int in_fd, int out_fd)
    : in_(in_fd), out_(out_fd), terminal_(isatty(in_fd) == 1 && isatty(out_fd) == 1) {}

Result<Answer> Prompt::Input(std::string_view prefix, const Completer& completer) {
  if (terminal_) return read_terminal(prefix, completer);
  return read_plain(prefix);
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

Result<Answer> Prompt::read_plain(std::string_view prefix) {
  VL_TRY(write(safe(prefix)));
  const bool echoed = isatty(in_) == 1;  // a terminal echoes the line break itself
  SignalWatch signals;
  char buf[kReadChunk];
  for (;;) {
    const std::size_t nl = pending_.find('\n', scanned_);
    if (nl != std::string::npos || (eof_ && !pending_.empty())) {
      const std::size_t end = nl == std::string::npos ? pending_.size() : nl;
      Answer answer{pending_.substr(0, end), false};
      pending_.erase(0, nl == std::string::npos ? end : end + 1);
      scanned_ = 0;
      if (!echoed) VL_TRY(write("\n"));
      return answer;
    }
    scanned_ = pending_.size();
    if (eof_) {
      if (!echoed) VL_TRY(write("\n"));
      return Answer{"", true};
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

Result<Answer> Prompt::read_terminal(std::string_view prefix, const Completer& completer) {
  // Watching starts first and ends last, so a SIGINT never finds the
  // terminal raw without a handler.
  SignalWatch signals;
  RawMode raw(in_);
  if (!raw.active()) return read_plain(prefix);
  LineEditor editor(completer);
  std::string inline_prefix(prefix);
  if (text_width(prefix) + kMinInputWidth > window_size(out_).cols) {
    VL_TRY(write(safe(prefix) + "\r\n"));
    inline_prefix.clear();
  }
  Renderer renderer{std::move(inline_prefix)};
  VL_TRY(write(renderer.Frame(editor, window_size(out_))));
  std::vector<Key> keys = std::move(pending_keys_);
  pending_keys_.clear();
  char buf[kReadChunk];
  for (;;) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const Outcome outcome = editor.Apply(keys[i]);
      if (outcome == Outcome::Continue) continue;
      pending_keys_.assign(keys.begin() + static_cast<std::ptrdiff_t>(i) + 1, keys.end());
      VL_TRY(write(renderer.Final(editor, window_size(out_))));
      if (outcome == Outcome::Interrupt) return fail(interrupted());
      if (outcome == Outcome::EndOfInput) return Answer{"", true};
      return Answer{editor.Line(), false};
    }
    if (!keys.empty()) VL_TRY(write(renderer.Frame(editor, window_size(out_))));
    keys.clear();
    if (SignalWatch::interrupted()) keys.push_back({KeyKind::Interrupt, {}});
    if (!keys.empty()) continue;
    if (SignalWatch::take_resized()) VL_TRY(write(renderer.Frame(editor, window_size(out_))));
    const ssize_t n = ::read(in_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(os_error("read answer", errno));
    if (n == 0) {
      // The terminal hung up: whatever was typed is the answer.
      keys.push_back(editor.Line().empty() ? Key{KeyKind::EndOfInput, {}} : Key{KeyKind::Enter, {}});
      continue;
    }
    decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), keys);
  }
}

}  // namespace vl::prompt
