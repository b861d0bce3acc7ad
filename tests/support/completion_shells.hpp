#pragma once
// Real interactive shells (bash, zsh, fish) on a terminal, each loading the
// package's completion file for the program as it would once installed.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/pty_session.hpp"
#include "support/run_cli.hpp"
#include "support/temp_dir.hpp"

namespace vl::testing {

// One shell, started as a user whose shell loads the package's file.
struct CompletionShell {
  std::string name;
  std::string program;
  std::vector<std::string> args;  // "@HOME@/.bashrc" stands for that file in the home directory
  std::string prompt;
};

// Names the shell in gtest's messages.
void PrintTo(const CompletionShell& shell, std::ostream* os);

const CompletionShell& bash_shell();
const CompletionShell& zsh_shell();
const CompletionShell& fish_shell();

// Copies the built completion files below `home`/share, where each shell
// looks for them, and writes the shells' start-up files (a plain prompt, no
// bell, the home directory as working directory).
void install_completion_shells(const TempDir& home);

// What the shells need on top of the base environment: the built program on
// PATH, a terminal type, and the start-up and data directories below `home`.
Env completion_shell_env(const std::filesystem::path& home);

// Reads what the shell drew from byte `from` on.
using ShellCheck = std::function<void(PtySession&, std::size_t)>;

// Starts `shell` with exactly `env`, waits for its prompt and types `typed`;
// `check` then reads what the shell drew after the prompt.
void type_in_shell(const CompletionShell& shell, const std::filesystem::path& home, const Env& env,
                   const std::string& typed, const ShellCheck& check);

}  // namespace vl::testing
