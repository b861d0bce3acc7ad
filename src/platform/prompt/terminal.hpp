#pragma once
// The terminal while a prompt reads from it: raw mode that is always undone,
// also while the program is stopped, the window size, and the signals that
// interrupt a read.

#include <signal.h>
#include <termios.h>

#include "platform/base/error.hpp"
#include "platform/prompt/render.hpp"

namespace vl::prompt {

// What the prompt changes in the terminal's settings.
enum class TerminalMode {
  Raw,     // no echo, no line buffering, keys such as Ctrl-C delivered as bytes
  NoEcho,  // lines as usual, but what is typed is not shown (a line break is)
};

// Keeps the terminal of `fd` in `mode` for its lifetime. The saved settings
// are put back by the destructor, by the handler of a signal that ends the
// process (SIGTERM, SIGHUP, SIGQUIT) before the signal takes its course, and
// by the handler of SIGTSTP before the program stops; on SIGCONT the mode is
// set again and continued() tells the prompt to redraw.
class RawMode {
 public:
  explicit RawMode(int fd, TerminalMode mode = TerminalMode::Raw);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // Did entering the mode work? If not, nothing was changed.
  [[nodiscard]] bool active() const { return active_; }
  // Stops the program as Ctrl-Z does in a shell (the terminal as it was
  // found while stopped); returns once it is continued, with the mode set
  // again.
  static void suspend();
  // Was the program continued after a stop since the last call?
  [[nodiscard]] static bool take_continued();

 private:
  static constexpr int kHandled = 5;

  int fd_;
  bool active_ = false;
  struct termios saved_ {};
  struct sigaction old_actions_[kHandled] {};
};

// Catches SIGINT and SIGWINCH for its lifetime without restarting reads, so
// a blocked read returns and the prompt can look at what happened.
class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Was SIGINT received while watching?
  [[nodiscard]] static bool interrupted();
  // Was the window resized since the last call?
  [[nodiscard]] static bool take_resized();

 private:
  struct sigaction old_int_ {};
  struct sigaction old_winch_ {};
};

// The terminal's size, or 80×24 when it cannot be told.
TermSize window_size(int fd);

}  // namespace vl::prompt
