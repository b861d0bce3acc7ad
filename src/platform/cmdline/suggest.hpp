#pragma once
// Suggestions for a mistyped command word.

#include <string>
#include <vector>

namespace vl::cmdline {

class Command;

// Names of the subcommands of `cmd` (not `help`) within an edit distance of
// 2 of `word` or starting with it, both without regard to case, in order of
// attachment.
std::vector<std::string> suggestions_for(const Command& cmd, const std::string& word);

// "" without suggestions, else "\n\nDid you mean this?\n" and one
// "\t<name>\n" line per suggestion.
std::string suggestions_block(const std::vector<std::string>& names);

}  // namespace vl::cmdline
