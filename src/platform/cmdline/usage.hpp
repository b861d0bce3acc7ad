#pragma once
// The help and usage texts of a command.

#include <string>
#include <vector>

namespace vl::cmdline {

class Command;
class Flag;

// "Usage:", aliases, subcommands, flags, global flags and the pointer to
// "[command] --help", each section only where it applies.
std::string usage_text(const Command& cmd);

// The long (else short) help, trailing white space removed, an empty line,
// then the usage text.
std::string help_text(const Command& cmd);

// The usage lines without indentation: "<path> [flags]" for a runnable
// command, "<path> [command]" for one with subcommands.
std::vector<std::string> usage_lines(const Command& cmd);

// " (default …)" as a flag line ends, or empty when the default is not shown.
std::string default_suffix(const Flag& flag);

// One line per flag, sorted by name, the usage texts aligned three spaces
// after the longest name part; each line ends with a newline.
std::string flag_usages(std::vector<Flag*> flags);

}  // namespace vl::cmdline
