#pragma once
// The bash completion script of a command tree.

#include <string>

namespace vl::cmdline {

class Command;

// A self-contained bash script that, once sourced, completes for the root's
// name: the command words (names and aliases) at every level, the flags
// accepted at each level (inherited persistent ones included), and, where
// required flags are still missing, those flags in place of other words.
std::string GenBashCompletion(const Command& root);

}  // namespace vl::cmdline
