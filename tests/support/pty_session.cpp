/*
 * Starts a program on a new pseudo-terminal and drives it from the master side. All output passes
 * through pump(), which appends it to output_; send(), wait_for() and wait_exit() call it while
 * they wait, so the program is not left blocked on a full terminal. Once wait_exit() has reaped
 * the child, exited_ keeps the other methods from using its pid again.
 */
#include "support/pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace vl::testing {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

PtySession::PtySession(const std::string& program, const std::vector<std::string>& args, const Env& env, int cols,
                       int rows) {
  const std::string path = program.empty() ? cli_path() : program;
  // Everything the child needs is made before forking: after fork only
  // async-signal-safe calls may run, since the test has server threads.
  std::vector<std::string> argv_text{path};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> argv;
  // These pointers lead into the strings of argv_text, which must not be changed or resized from
  // here until the exec.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  pid_ = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) {
    // Ignored signals and the signal mask survive an exec, so both are reset to keep the test
    // process's settings from reaching the program.
    for (int sig = 1; sig < 32; ++sig) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    closefrom(3);
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    return;
  }
  // pump() reads until EAGAIN and send() has to notice a full input queue; both would hang on a
  // blocking descriptor.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, so this wait ends soon, and it leaves no zombie behind.
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtySession::pump(std::chrono::milliseconds wait) {
  if (master_ < 0) return false;
  struct pollfd p {
    master_, POLLIN, 0
  };
  // A quiet terminal or an interrupted poll counts as still open, so true does not mean that
  // anything was read.
  if (poll(&p, 1, static_cast<int>(wait.count())) <= 0) return true;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      output_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;  // EIO: every holder of the terminal's other side is gone
  }
}

void PtySession::send(std::string_view bytes) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      ADD_FAILURE() << "write to terminal: " << std::strerror(errno);
      return;
    }
    // The terminal takes no more input for now. Reading its output may free a program that is
    // stuck writing, after which it can read again; the deadline covers one that never does.
    if (!pump(std::chrono::milliseconds(10)) || Clock::now() > deadline) {
      ADD_FAILURE() << "the program stopped reading with " << bytes.size() << " bytes left to type";
      return;
    }
  }
}

bool PtySession::wait_for(std::string_view text, std::size_t from, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The search starts at byte `from`, so a caller can pass the output size noted before an
    // action to skip earlier matches.
    if (output_.size() > from && output_.find(text, from) != std::string::npos) return true;
    if (Clock::now() > deadline) break;
    if (!pump(std::chrono::milliseconds(50))) {
      // The last pump() may have appended data before it found the terminal closed, so the text is
      // looked for once more.
      if (output_.size() > from && output_.find(text, from) != std::string::npos) return true;
      break;
    }
  }
  ADD_FAILURE() << "waited in vain for \"" << text << "\"; the terminal shows:\n" << output_;
  return false;
}

void PtySession::resize(int cols, int rows) {
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel signals the foreground group
}

void PtySession::signal(int sig) const {
  // After the child is reaped its pid may belong to another process, so nothing is sent then.
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

bool PtySession::terminal_settings(struct termios& out) const {
  // The settings belong to the terminal, not to an open descriptor: while
  // this side stays open, a fresh descriptor of the other side sees them.
  char name[128];
  if (master_ < 0 || ptsname_r(master_, name, sizeof name) != 0) return false;
  // O_NOCTTY keeps this terminal from becoming the controlling terminal of the test process.
  const int fd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = tcgetattr(fd, &out) == 0;
  ::close(fd);
  return ok;
}

int PtySession::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // A call after the program has ended skips the loop and returns the stored status.
  while (!exited_ && pid_ > 0) {
    // Output is read before each check, because a program blocked on a full terminal would never
    // get to its exit.
    pump(std::chrono::milliseconds(20));
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      // An exit with status 3 gives status_ 3 and term_signal_ 0; death by SIGKILL gives -1 and 9.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      term_signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      // Output written just before the exit may still be queued. Draining goes on until the
      // terminal closes, nothing more is ready or the deadline passes; the last two matter when a
      // descendant keeps the terminal open.
      while (pump(std::chrono::milliseconds(50))) {
        if (Clock::now() > deadline) break;
        struct pollfd p {
          master_, POLLIN, 0
        };
        if (poll(&p, 1, 0) <= 0) break;
      }
      break;
    }
    if (Clock::now() > deadline) {
      ADD_FAILURE() << "the program did not end; the terminal shows:\n" << output_;
      return -1;
    }
  }
  return status_;
}

}  // namespace vl::testing
