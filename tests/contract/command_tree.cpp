/*
 * Discovers commands by running the CLI with `--help` and reading what it prints. From the root,
 * the walk descends through the names in each help text and records a path once its help lists
 * none. The lookup instead checks one command by its usage line. No result is cached, so every
 * question starts new processes.
 */
#include "contract/command_tree.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "support/text_lines.hpp"

namespace vl::contract {
namespace {

testing::RunResult help_of(const std::vector<std::string>& words, const testing::Env& env) {
  std::vector<std::string> args = words;
  args.emplace_back("--help");
  return testing::run_cli(args, env);
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// Depth-first, with `path` shared by all levels: a child is pushed before its visit and popped
// after it, so siblings see the same prefix. With path {"get"} and child "machine", the leaf
// recorded is "get machine". A failed help run drops that subtree but lets the walk go on.
void walk(std::vector<std::string>& path, const testing::Env& env, std::vector<std::string>& leaves) {
  auto r = help_of(path, env);
  if (!r.exited_with(0)) {
    ADD_FAILURE() << "help of '" << joined(path) << "' failed: " << r.describe();
    return;
  }
  auto children = subcommands_in_help(r.out);
  if (children.empty()) {
    leaves.push_back(joined(path));
    return;
  }
  for (const auto& child : children) {
    path.push_back(child);
    walk(path, env, leaves);
    path.pop_back();
  }
}

}  // namespace

std::vector<std::string> split_words(const std::string& words) {
  std::vector<std::string> out;
  std::istringstream in(words);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::vector<std::string> subcommands_in_help(const std::string& help) {
  std::vector<std::string> names;
  bool inside = false;
  for (const auto& line : testing::split_lines(help)) {
    if (line == "Available Commands:") {
      inside = true;
    } else if (inside && line.empty()) {
      break;
    } else if (inside) {
      names.push_back(split_words(line).at(0));
    }
  }
  return names;
}

std::vector<std::string> leaf_commands(const testing::Env& env) {
  std::vector<std::string> leaves;
  std::vector<std::string> path;
  walk(path, env, leaves);
  return leaves;
}

bool has_command(const std::string& words, const testing::Env& env) {
  // A word that names no subcommand ends the selection, so the help shown is
  // that of another command; the usage line tells which command answered.
  auto r = help_of(split_words(words), env);
  if (!r.exited_with(0)) return false;
  // The usage line may show arguments before "[flags]", as help's does.
  const std::string path = "  vl-mendora-cli " + words + " ";
  for (const auto& line : testing::split_lines(r.out)) {
    if (line.starts_with(path) && line.ends_with("[flags]")) return true;
  }
  return false;
}

}  // namespace vl::contract
