#include "platform/prompt/terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vl::prompt {
namespace {

// What the signal handlers need: plain data, set before they are installed.
struct termios g_saved;
struct termios g_mode;
volatile sig_atomic_t g_raw_fd = -1;
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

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

// SIGTSTP: the shell gets the terminal back as it gave it, then the program
// stops with the signal's default action; it goes on here when continued.
void on_stop(int sig) {
  const int saved_errno = errno;
  const int fd = g_raw_fd;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &g_saved);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);  // stopped here until SIGCONT
  install(sig, on_stop, nullptr);
  errno = saved_errno;
}

// SIGCONT: whoever had the terminal meanwhile may have changed it.
void on_continue(int) {
  const int saved_errno = errno;
  const int fd = g_raw_fd;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &g_mode);
  g_continued = 1;
  errno = saved_errno;
}

using Handler = void (*)(int);
struct Handled {
  int sig;
  Handler handler;
};
constexpr Handled kHandledSignals[5] = {
    {SIGTERM, restore_and_die}, {SIGHUP, restore_and_die}, {SIGQUIT, restore_and_die},
    {SIGTSTP, on_stop},         {SIGCONT, on_continue},
};

struct termios mode_of(const struct termios& saved, TerminalMode mode) {
  struct termios t = saved;
  if (mode == TerminalMode::NoEcho) {
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    t.c_lflag |= ECHONL;
    return t;
  }
  t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_cflag |= CS8;
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

RawMode::RawMode(int fd, TerminalMode mode) : fd_(fd) {
  static_assert(kHandled == sizeof kHandledSignals / sizeof kHandledSignals[0]);
  if (tcgetattr(fd, &saved_) != 0) return;
  g_saved = saved_;
  g_mode = mode_of(saved_, mode);
  g_raw_fd = fd;
  g_continued = 0;
  for (int i = 0; i < kHandled; ++i) {
    install(kHandledSignals[i].sig, kHandledSignals[i].handler, &old_actions_[i]);
    // A stop signal the program was told to ignore stays ignored.
    if (kHandledSignals[i].sig == SIGTSTP && old_actions_[i].sa_handler == SIG_IGN) {
      sigaction(SIGTSTP, &old_actions_[i], nullptr);
    }
  }
  if (tcsetattr(fd, TCSANOW, &g_mode) != 0) {
    g_raw_fd = -1;
    for (int i = 0; i < kHandled; ++i) sigaction(kHandledSignals[i].sig, &old_actions_[i], nullptr);
    return;
  }
  active_ = true;
}

RawMode::~RawMode() {
  if (!active_) return;
  tcsetattr(fd_, TCSANOW, &saved_);
  g_raw_fd = -1;
  for (int i = 0; i < kHandled; ++i) sigaction(kHandledSignals[i].sig, &old_actions_[i], nullptr);
}

void RawMode::suspend() { raise(SIGTSTP); }

bool RawMode::take_continued() {
  const bool continued = g_continued != 0;
  g_continued = 0;
  return continued;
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
