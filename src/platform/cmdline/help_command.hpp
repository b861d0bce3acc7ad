#pragma once
// The `help` command that the framework adds to the root.

#include <memory>

namespace vl::cmdline {

class Command;

// "help [command]": prints the help of the command its words name (the
// root's without words). Words that name no command give "Unknown help
// topic" and the root's usage on the error stream; the run still succeeds.
std::unique_ptr<Command> make_help_command(const Command& root);

}  // namespace vl::cmdline
