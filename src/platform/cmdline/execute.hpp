#pragma once
// Dispatch: selects one command from the arguments, parses its flags,
// answers help requests, runs the pre-run hook, checks required flags and
// runs the command.

#include <string>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/base/output.hpp"
#include "platform/cmdline/command.hpp"

namespace vl::cmdline {

// Adds the `help` command to the root (when it has subcommands and no
// command of that name) and the -h/--help flag to every command that lacks
// one. Execute adds the flag only to the commands on the way to the one it
// runs, or to all for a command that shows the whole tree; call this to
// render texts of a tree that has not run.
void init_default_help(Command& root);

// Runs one command chosen from `args` (without the program name). Help texts
// and results go to `out`; the "Error: …" line and other diagnostics to
// `err`. Returns the error of the run, already written to `err`.
vl::Status Execute(Command& root, const std::vector<std::string>& args, vl::Output& out, vl::Output& err);

}  // namespace vl::cmdline
