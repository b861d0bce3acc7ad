#pragma once
// Selection of the command that the leading words of the arguments name.

#include <string>
#include <vector>

namespace vl::cmdline {

class Command;

struct Selection {
  Command* cmd = nullptr;
  // The arguments for the flag parser: all but the words that selected the
  // command, in their order.
  std::vector<std::string> rest;
  // Non-flag words before any "--" that selected nothing.
  std::vector<std::string> unused_words;
};

// Walks down from `root`: each word must be the name or an alias of a
// subcommand of the command selected so far; selection stops at the first
// word that matches none. Flags may stand among the words; a flag's value
// given as the next argument is skipped.
Selection select_command(Command& root, const std::vector<std::string>& args);

}  // namespace vl::cmdline
