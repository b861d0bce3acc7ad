#pragma once
// Runs the built command-line program (or any other program) as a child
// process with exactly the environment a test gives, and captures what it
// writes, how it ended and how much memory it used.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vl::testing {

// The child's environment: name → value. An entry with an empty value sets
// the variable to the empty text; a variable not listed is unset.
using Env = std::map<std::string, std::string>;

// A search path with the usual system tools and nothing from the test user.
inline constexpr const char* kMinimalPath = "/usr/local/bin:/usr/bin:/bin";

// The typical environment of a run: HOME and a minimal PATH.
Env base_env(const std::filesystem::path& home);

// Whether the child also sees the test process's environment.
enum class EnvInheritance {
  None,     // exactly the given Env
  Inherit,  // the test process's environment, overridden by the given Env
};

// Whether to measure the child's peak memory. Measuring starts the child
// through a small launcher (the test binary itself), which costs an exec.
enum class PeakRss {
  Skip,
  Measure,
};

struct RunOptions {
  // Program to execute (an absolute path; no search). Empty: the built CLI.
  std::string program;
  // Text for standard input; without it standard input is /dev/null.
  std::optional<std::string> stdin_text;
  // Past this the whole process group is killed and the test fails.
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
  EnvInheritance env_inheritance = EnvInheritance::None;
  // Working directory of the child; empty: the test's own.
  std::filesystem::path cwd;
  PeakRss peak_rss = PeakRss::Skip;
  // Standard streams (0, 1, 2) the child starts with closed, as a caller
  // that closed them starts it.
  std::vector<int> closed_streams;
};

struct RunResult {
  std::string out;  // standard output, whole
  std::string err;  // standard error, whole
  // Exit status when the child exited normally, otherwise -1.
  int exit_code = -1;
  // Signal that ended the child, otherwise 0.
  int term_signal = 0;
  bool timed_out = false;
  // Peak resident set size of the child in KiB (wait4's ru_maxrss), or -1
  // when not measured (see PeakRss).
  long peak_rss_kb = -1;

  [[nodiscard]] bool exited_with(int code) const { return term_signal == 0 && exit_code == code; }
  // One paragraph for assertion messages: how it ended, then both streams.
  [[nodiscard]] std::string describe() const;
};

// Path of the built CLI.
std::string cli_path();

// Runs `opts.program` (default: the CLI) with `args` as its arguments (argv[0]
// is the program path). The child gets its own session (and with it its own
// process group, and no controlling terminal), default signal
// dispositions, no open descriptors but 0, 1 and 2, and is waited for. A
// failure to start it or a timeout is reported as a test failure.
RunResult run_cli(const std::vector<std::string>& args, const Env& env, RunOptions opts = {});

}  // namespace vl::testing
