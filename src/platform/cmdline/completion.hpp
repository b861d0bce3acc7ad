#pragma once
// The completion scripts of a command tree, for bash and, through its
// support for bash completion functions, for zsh.

#include <string>

namespace vl::cmdline {

class Command;

// A self-contained bash script that, once sourced, completes for the root's
// name: the command words (names and aliases) at every level, the flags
// accepted at each level (inherited persistent ones included; one already
// given only when it may be repeated), where required flags are still
// missing those flags in place of other words, the values a flag's
// completion names (an item of a comma-separated list after its last comma,
// file names for file flags), and command paths as the arguments of a
// command whose arguments name one (help).
std::string gen_bash_completion(const Command& root);

// The name of the bash function that the script registers.
std::string completion_function(const Command& root);

// A zsh completion function file (for a directory on $fpath, named "_" and
// the root's name) that runs the bash script through bashcompinit.
std::string gen_zsh_completion(const Command& root);

}  // namespace vl::cmdline
