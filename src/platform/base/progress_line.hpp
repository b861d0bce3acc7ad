#pragma once
// One line on a terminal that tells the user a long piece of work is going
// on. It shows only when the stream is a terminal and the work has taken
// longer than a delay, is redrawn in place and erased at the end, so that a
// pipe or a log file never holds any of it.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace vl {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // `fd` is the stream (standard error); the clock starts now.
  ProgressLine(int fd, std::chrono::milliseconds delay);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Shows `text` in place of the line shown before, once the delay is over.
  void update(std::string_view text);
  // Erases the line, if one is shown.
  void clear();

  [[nodiscard]] bool shown() const { return shown_width_ > 0; }

 private:
  void write_all(const std::string& bytes) const;

  int fd_;
  bool terminal_;
  Clock::time_point due_;
  std::size_t shown_width_ = 0;
};

}  // namespace vl
