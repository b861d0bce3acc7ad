#include "platform/prompt/terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>

namespace vl::prompt {
namespace {

constexpr int kFatalSignals[3] = {SIGTERM, SIGHUP, SIGQUIT};

// What the signal handlers need: plain data, set before they are installed.
struct termios g_saved;
volatile sig_atomic_t g_raw_fd = -1;
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_resized = 0;

void restore_and_die(int sig) {
  const int fd = g_raw_fd;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &g_saved);
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with the default action once the handler returns
}

void on_interrupt(int) { g_interrupted = 1; }
void on_resize(int) { g_resized = 1; }

void install(int sig, void (*handler)(int), struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR
  sigaction(sig, &action, old);
}

}  // namespace

RawMode::RawMode(int fd) : fd_(fd) {
  if (tcgetattr(fd, &saved_) != 0) return;
  struct termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  g_saved = saved_;
  g_raw_fd = fd;
  for (int i = 0; i < 3; ++i) install(kFatalSignals[i], restore_and_die, &old_actions_[i]);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    g_raw_fd = -1;
    for (int i = 0; i < 3; ++i) sigaction(kFatalSignals[i], &old_actions_[i], nullptr);
    return;
  }
  active_ = true;
}

RawMode::~RawMode() {
  if (!active_) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  g_raw_fd = -1;
  for (int i = 0; i < 3; ++i) sigaction(kFatalSignals[i], &old_actions_[i], nullptr);
}

SignalWatch::SignalWatch() {
  g_interrupted = 0;
  g_resized = 0;
  install(SIGINT, on_interrupt, &old_int_);
  if (old_int_.sa_handler == SIG_IGN) sigaction(SIGINT, &old_int_, nullptr);  // stays ignored
  install(SIGWINCH, on_resize, &old_winch_);
}

SignalWatch::~SignalWatch() {
  sigaction(SIGINT, &old_int_, nullptr);
  sigaction(SIGWINCH, &old_winch_, nullptr);
}

bool SignalWatch::interrupted() { return g_interrupted != 0; }

bool SignalWatch::take_resized() {
  const bool resized = g_resized != 0;
  g_resized = 0;
  return resized;
}

TermSize window_size(int fd) {
  struct winsize ws {};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return {};
  return {ws.ws_col, ws.ws_row == 0 ? 24 : ws.ws_row};
}

}  // namespace vl::prompt
