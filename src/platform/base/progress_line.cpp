#include "platform/base/progress_line.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vl {

ProgressLine::ProgressLine(int fd, std::chrono::milliseconds delay)
    : fd_(fd), terminal_(isatty(fd) == 1), due_(Clock::now() + delay) {}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::update(std::string_view text) {
  if (!terminal_ || Clock::now() < due_) return;
  // Carriage return and spaces, not escape sequences: every terminal,
  // TERM=dumb included, draws the line over the one before.
  std::string line = "\r";
  line.append(text);
  if (text.size() < shown_width_) line.append(shown_width_ - text.size(), ' ');
  write_all(line);
  shown_width_ = std::max(shown_width_, text.size());
}

void ProgressLine::clear() {
  if (shown_width_ == 0) return;
  // Built in place: g++ 12 at -O3 warns (falsely) on "\r" + std::string.
  std::string blank(shown_width_ + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  write_all(blank);
  shown_width_ = 0;
}

// The line is a courtesy: a failed write is left alone.
void ProgressLine::write_all(const std::string& bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace vl
