#pragma once
// The terminal while a prompt reads from it: raw mode that is always undone,
// the window size, and the signals that interrupt a read.

#include <signal.h>
#include <termios.h>

#include "platform/base/error.hpp"
#include "platform/prompt/render.hpp"

namespace vl::prompt {

// Keeps the terminal of `fd` in raw mode (no echo, no line buffering, keys
// such as Ctrl-C delivered as bytes) for its lifetime. The saved settings are
// put back by the destructor, and by the handler of a signal that ends the
// process (SIGTERM, SIGHUP, SIGQUIT) before the signal takes its course.
class RawMode {
 public:
  explicit RawMode(int fd);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // Did entering raw mode work? If not, nothing was changed.
  [[nodiscard]] bool active() const { return active_; }

 private:
  int fd_;
  bool active_ = false;
  struct termios saved_ {};
  struct sigaction old_actions_[3]{};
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
