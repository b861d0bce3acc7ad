#pragma once
// Exact peak memory of a child process. A child started directly by the test
// process inherits the test's memory until its exec, and the kernel counts
// that old image in the child's peak resident set size. So the test binary
// re-executes itself as a small launcher, which forks the program from its
// own small image, waits for it with wait4 and reports the true figure.

#include <optional>
#include <string>
#include <string_view>

namespace vl::testing {

// First argument that makes a test binary act as the launcher (checked before
// main). Its arguments: this flag, then the program path and its arguments.
// The program's environment, streams and process group are the launcher's.
inline constexpr const char* kLaunchFlag = "--vl-test-support-measure-peak-rss";
// Descriptor on which the launcher writes its report.
inline constexpr int kLaunchReportFd = 3;
// The launcher's own executable.
inline constexpr const char* kLauncherPath = "/proc/self/exe";

struct LaunchReport {
  int wait_status = 0;   // as from wait4
  long peak_rss_kb = 0;  // ru_maxrss of the program
  int exec_errno = 0;    // non-zero: the program could not be started
};

// Parses what the launcher wrote; nothing when it wrote no complete report
// (it was killed).
std::optional<LaunchReport> parse_launch_report(std::string_view text);

}  // namespace vl::testing
