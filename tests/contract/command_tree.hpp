#pragma once
// The program's command tree as its help output shows it.

#include <string>
#include <vector>

#include "support/run_cli.hpp"

namespace vl::contract {

// The names listed under "Available Commands:" in a help text.
std::vector<std::string> subcommands_in_help(const std::string& help);

// The leaf commands of the built program (commands without subcommands), each
// as its words from the root ("get machine"), found by asking every command
// for its help. A failing help run is a test failure.
std::vector<std::string> leaf_commands(const testing::Env& env);

// Whether the built program has the command named by `words`.
bool has_command(const std::string& words, const testing::Env& env);

// "get machine" → {"get", "machine"}.
std::vector<std::string> split_words(const std::string& words);

}  // namespace vl::contract
