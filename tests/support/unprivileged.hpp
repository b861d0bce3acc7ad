#pragma once
// Permission checks do not apply to root, and tests often run as root (CI,
// containers). A test of a permission error runs its work through this so it
// checks the same thing whoever runs it.

#include <functional>
#include <string>

namespace vl::testing {

// The user and group that work runs as when the test runs as root.
inline constexpr unsigned kUnprivilegedId = 65534;

// Hands `path` to the user work will run as (a no-op unless root).
void give_to_worker(const std::string& path);

// Runs `work` in a child process that, when this process is root, first
// becomes kUnprivilegedId. Returns what `work` returned, or a text starting
// with "child failed" when it could not run.
std::string run_unprivileged(const std::function<std::string()>& work);

}  // namespace vl::testing
