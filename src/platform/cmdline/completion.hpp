#pragma once
// The completion scripts of a command tree: for bash, and for zsh and fish,
// which ask the program itself (see typed_line.hpp) and fall back on
// the bash script where they can.

#include <string>
#include <vector>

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

// How the scripts ask the program to complete a line: the program's
// arguments are `word` followed by the words typed so far (see
// format_line_completion for its answer).
struct ProgramEntry {
  std::string word;
  // The long names of the flags whose values only the program can look up
  // (bash asks the program for these alone).
  std::vector<std::string> looked_up_flags;
};

// What the installed bash file adds to the bash script: the values of the
// entry's looked-up flags asked of the program, with the words typed so
// far; when the program offers none of them, nothing (no file names).
// Everything else stays with the script's own function.
std::string gen_bash_lookup_hook(const Command& root, const ProgramEntry& entry);

// A zsh completion function file (for a directory on $fpath, named "_" and
// the root's name): the program completes the line, with each offer's help
// beside it; when the program gives no answer, the bash script does,
// through bashcompinit.
std::string gen_zsh_completion(const Command& root, const ProgramEntry& entry);

// A fish completion file (for vendor_completions.d, named after the root
// and ".fish"): the program completes the line, with each offer's help
// beside it.
std::string gen_fish_completion(const Command& root, const ProgramEntry& entry);

}  // namespace vl::cmdline
