#pragma once
// Opening the user's browser at a page.

#include <functional>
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

// Told how a program started with start_program ended, in run_program's
// words; called on a thread of its own.
using ExitHandler = std::function<void(Status)>;

// Starts `name` as run_program does but does not wait for it: a failure to
// find or start it is returned at once, and `on_exit` is called once it has
// ended. The program is reaped when it ends and never holds up the end of
// this process.
Status start_program(const std::string& name, const std::vector<std::string>& args, ExitHandler on_exit);

// Opens `page_url` as openBrowser does, without waiting for the opener: a
// desktop's opener returns at once, but without a desktop it may run the
// browser itself and return only when the browser closes.
Status start_browser(std::string_view page_url, ExitHandler on_exit);

}  // namespace vl::auth
