#include "support/run_cli.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <utility>

#include "support/peak_rss_launcher.hpp"

extern char** environ;

namespace vl::testing {
namespace {

using Clock = std::chrono::steady_clock;

// How long the streams may stay open after the child exited (a descendant
// still holds them) before the rest of its process group is killed.
constexpr auto kLingerAfterExit = std::chrono::seconds(2);
// How long to collect what is left in the pipes after a kill.
constexpr auto kDrainAfterKill = std::chrono::seconds(1);

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void adopt(int fd) {
    reset();
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read_end;
  Fd write_end;
};

bool make_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  p.read_end.adopt(fds[0]);
  p.write_end.adopt(fds[1]);
  return true;
}

// Standard input: a memory file holding the text (no pipe to keep fed, no
// SIGPIPE when the child does not read), or /dev/null.
Fd open_stdin(const std::optional<std::string>& text) {
  if (!text) return Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  Fd fd(::memfd_create("vl-test-stdin", MFD_CLOEXEC));
  std::string_view rest = *text;
  while (fd.valid() && !rest.empty()) {
    ssize_t n = ::write(fd.get(), rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fd();
    rest.remove_prefix(static_cast<size_t>(n));
  }
  if (fd.valid() && ::lseek(fd.get(), 0, SEEK_SET) != 0) return Fd();
  return fd;
}

std::vector<std::string> env_entries(const Env& env, EnvInheritance inheritance) {
  Env merged;
  if (inheritance == EnvInheritance::Inherit) {
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      std::string_view entry(*e);
      size_t eq = entry.find('=');
      if (eq != std::string_view::npos) merged.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
  }
  for (const auto& [name, value] : env) merged[name] = value;
  std::vector<std::string> entries;
  for (const auto& [name, value] : merged) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

std::string command_line(const std::string& program, const std::vector<std::string>& args) {
  std::string text = program;
  for (const auto& a : args) text += " '" + a + "'";
  return text;
}

// The descriptors the child gets.
struct ChildStreams {
  int in;
  int out;
  int err;
  int report;  // the launcher's report descriptor, or -1 without launcher
};

// Starts the child with posix_spawn, which is safe in a process that runs
// server threads. Returns the errno value of a failure.
int spawn(pid_t& pid, const std::string& path, std::vector<std::string> argv, std::vector<std::string> envp,
          const RunOptions& opts, const ChildStreams& fds) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds.in, 0);
  posix_spawn_file_actions_adddup2(&actions, fds.out, 1);
  posix_spawn_file_actions_adddup2(&actions, fds.err, 2);
  for (int fd : opts.closed_streams) posix_spawn_file_actions_addclose(&actions, fd);
  int first_closed = 3;
  if (fds.report >= 0) {
    posix_spawn_file_actions_adddup2(&actions, fds.report, kLaunchReportFd);
    first_closed = kLaunchReportFd + 1;
  }
  posix_spawn_file_actions_addclosefrom_np(&actions, first_closed);
  if (!opts.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, opts.cwd.c_str());

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int sig = 1; sig < 32; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaddset(&defaults, sig);
  }
  sigset_t empty;
  sigemptyset(&empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &empty);
  // A session of its own: its own process group, and no controlling
  // terminal, so nothing the child writes to /dev/tty reaches the one the
  // tests were started from.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);

  auto argv_c = c_strings(argv);
  auto envp_c = c_strings(envp);
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv_c.data(), envp_c.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc;
}

// Reads both streams until they close or `until` passes.
class Collector {
 public:
  Collector(int out_fd, int err_fd, std::string& out, std::string& err)
      : fds_{{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}}, sinks_{&out, &err} {}

  [[nodiscard]] bool open() const { return fds_[0].fd >= 0 || fds_[1].fd >= 0; }

  // Waits at most `wait` for data and reads what is there.
  void pump(std::chrono::milliseconds wait) {
    int n = ::poll(fds_.data(), fds_.size(), static_cast<int>(wait.count()));
    if (n <= 0) return;
    for (size_t i = 0; i < fds_.size(); ++i) {
      if (fds_[i].fd < 0 || fds_[i].revents == 0) continue;
      char buf[65536];
      ssize_t got = ::read(fds_[i].fd, buf, sizeof buf);
      if (got > 0) {
        sinks_[i]->append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        fds_[i].fd = -1;  // closed by the owner of the descriptor
      }
    }
  }

  void pump_until(Clock::time_point until) {
    while (open() && Clock::now() < until) pump(remaining(until));
  }

  static std::chrono::milliseconds remaining(Clock::time_point until) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(100));
  }

 private:
  std::array<pollfd, 2> fds_;
  std::array<std::string*, 2> sinks_;
};

// True once the child has ended; it stays a zombie (not reaped), so its pid
// and process group id cannot be reused while we may still signal them.
bool child_ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

void set_status(int status, RunResult& result) {
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.term_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

void reap(pid_t pid, RunResult& result) {
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  set_status(status, result);
}

// What the launcher wrote; it has exited, so everything is in the pipe.
std::string read_available(int fd) {
  ::fcntl(fd, F_SETFL, O_NONBLOCK);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  return text;
}

std::string tail(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  return "[... " + std::to_string(text.size() - limit) + " bytes cut ...]" + text.substr(text.size() - limit);
}

// Takes the program's ending and peak memory from the launcher's report.
// Returns the errno value when the launcher could not start the program.
int apply_report(int report_fd, RunResult& result) {
  auto report = parse_launch_report(read_available(report_fd));
  if (!report) return 0;  // killed before it could report
  if (report->exec_errno != 0) return report->exec_errno;
  set_status(report->wait_status, result);
  result.peak_rss_kb = report->peak_rss_kb;
  return 0;
}

// Waits for the child while collecting its output; kills its group on
// timeout or when descendants hold the streams open after it exited.
void supervise(pid_t pid, int out_fd, int err_fd, std::chrono::milliseconds timeout, RunResult& result) {
  Collector collector(out_fd, err_fd, result.out, result.err);
  const auto deadline = Clock::now() + timeout;
  std::optional<Clock::time_point> ended_at;
  while (Clock::now() < deadline) {
    if (collector.open()) {
      collector.pump(Collector::remaining(deadline));
    } else {
      // Streams closed but the child may still run: look again shortly.
      ::usleep(10000);
    }
    if (!ended_at && child_ended(pid)) ended_at = Clock::now();
    if (ended_at && (!collector.open() || Clock::now() - *ended_at > kLingerAfterExit)) break;
  }
  result.timed_out = !ended_at;
  if (collector.open() || result.timed_out) {
    ::kill(-pid, SIGKILL);
    collector.pump_until(Clock::now() + kDrainAfterKill);
  }
  reap(pid, result);
}

}  // namespace

Env base_env(const std::filesystem::path& home) { return Env{{"HOME", home.string()}, {"PATH", kMinimalPath}}; }

std::string cli_path() { return VL_CLI_PATH; }

std::string RunResult::describe() const {
  std::string how;
  if (timed_out) how = "timed out and was killed; ";
  if (term_signal != 0) {
    how += "ended by signal " + std::to_string(term_signal);
  } else {
    how += "exit status " + std::to_string(exit_code);
  }
  return how + "\n--- stdout ---\n" + tail(out, 4000) + "\n--- stderr ---\n" + tail(err, 4000);
}

RunResult run_cli(const std::vector<std::string>& args, const Env& env, RunOptions opts) {
  RunResult result;
  const std::string program = opts.program.empty() ? cli_path() : opts.program;
  const bool measure = opts.peak_rss == PeakRss::Measure;
  std::vector<std::string> argv{program};
  if (measure) argv = {kLauncherPath, kLaunchFlag, program};
  argv.insert(argv.end(), args.begin(), args.end());

  Pipe out, err, report;
  Fd in = open_stdin(opts.stdin_text);
  if (!make_pipe(out) || !make_pipe(err) || (measure && !make_pipe(report)) || !in.valid()) {
    ADD_FAILURE() << "cannot set up the standard streams of " << program << ": " << std::strerror(errno);
    return result;
  }
  pid_t pid = 0;
  ChildStreams fds{in.get(), out.write_end.get(), err.write_end.get(), measure ? report.write_end.get() : -1};
  int rc = spawn(pid, measure ? kLauncherPath : program, argv, env_entries(env, opts.env_inheritance), opts, fds);
  in.reset();
  out.write_end.reset();
  err.write_end.reset();
  report.write_end.reset();
  if (rc == 0) {
    supervise(pid, out.read_end.get(), err.read_end.get(), opts.timeout, result);
    if (measure) rc = apply_report(report.read_end.get(), result);
  }
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << command_line(program, args) << ": " << std::strerror(rc);
    result.exit_code = -1;
    result.term_signal = 0;
  }
  if (result.timed_out) {
    ADD_FAILURE() << "timed out after " << opts.timeout.count() << " ms, killed: " << command_line(program, args)
                  << "\n"
                  << result.describe();
  }
  return result;
}

}  // namespace vl::testing
