#pragma once
// Opening the user's browser at a page.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"

namespace vl::auth {

// Opens `pageURL` with the desktop's URL opener "xdg-open", found on the
// search path. Blanks in the URL become "%20". The opener runs without a
// shell, with its standard streams on the null device and no other
// descriptor of the program, and is waited for; a missing opener or a
// non-zero exit status is an error.
Status openBrowser(std::string_view page_url);

// Runs the program `name` (looked up on PATH) with `args`, standard streams
// on /dev/null and every other descriptor closed, and waits for it. Errors read like "exit status 3" or
// `exec: "name": executable file not found in $PATH`.
Status run_program(const std::string& name, const std::vector<std::string>& args);

}  // namespace vl::auth
