/*
 * Renders a command's usage and help as plain text. usage_text joins the sections in a fixed
 * order, and help_text puts the long or short help in front of it. Every section after the first
 * brings its own leading blank line and ends without a newline, so sections can be left out freely
 * and the single closing newline is added last. Everything is built from const references to the
 * command, and nothing is kept between calls.
 */
#include "platform/cmdline/usage.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/cmdline/command.hpp"
#include "platform/text/quote.hpp"
#include "platform/text/strings.hpp"

namespace vl::cmdline {
namespace {

constexpr std::size_t kMinNamePadding = 11;

// A flag without a shorthand gets six spaces, the width of "  -x, ", so that all long names start
// in the same column.
std::string name_part(const Flag& flag) {
  std::string line = flag.shorthand != 0 ? fmt::format("  -{}, --{}", flag.shorthand, flag.Name)
                                         : fmt::format("      --{}", flag.Name);
  if (!flag.is_bool()) {
    line += ' ';
    line += flag.Value->Type();
  }
  return line;
}

std::string use_line(const Command& cmd) {
  std::string line = cmd.command_path();
  if (!cmd.use_args.empty()) line += " " + cmd.use_args;
  return line + " [flags]";
}

// Sorts pointers rather than the commands, so the order of attachment stays as it was. With names
// of at most 11 bytes the help text starts after 2 + 11 + 1 = 14 columns.
std::string commands_section(const Command& cmd) {
  std::vector<const Command*> children;
  std::size_t width = kMinNamePadding;
  for (const auto& child : cmd.commands()) {
    children.push_back(child.get());
    width = std::max(width, child->Name.size());
  }
  std::sort(children.begin(), children.end(), [](const Command* a, const Command* b) { return a->Name < b->Name; });
  std::string out = "\n\nAvailable Commands:";
  for (const Command* child : children) out += fmt::format("\n  {:<{}} {}", child->Name, width, child->short_help);
  return out;
}

std::string aliases_line(const Command& cmd) {
  std::string line = cmd.Name;
  for (const auto& alias : cmd.aliases) line += ", " + alias;
  return line;
}

}  // namespace

std::string default_suffix(const Flag& flag) {
  if (flag.default_is_zero()) return "";
  if (!flag.is_bool() && flag.Value->Type() == "string") return " (default " + text::quote(flag.def_value) + ")";
  return " (default " + flag.def_value + ")";
}

std::vector<std::string> usage_lines(const Command& cmd) {
  std::vector<std::string> lines;
  if (cmd.runnable()) lines.push_back(use_line(cmd));
  if (cmd.has_sub_commands()) lines.push_back(cmd.command_path() + " [command]");
  return lines;
}

// The vector is a copy, so sorting leaves the caller's order alone. Measuring every name part
// first keeps `width - name.size()` from wrapping below zero: with "  -o, --output string" (21)
// and "      --all" (11), the second gets 21 - 11 + 3 = 13 spaces.
std::string flag_usages(std::vector<Flag*> flags) {
  std::stable_sort(flags.begin(), flags.end(), [](const Flag* a, const Flag* b) { return a->Name < b->Name; });
  std::size_t width = 0;
  for (const Flag* flag : flags) width = std::max(width, name_part(*flag).size());
  std::string out;
  for (const Flag* flag : flags) {
    std::string name = name_part(*flag);
    out += name + std::string(width - name.size() + 3, ' ') + flag->Usage + default_suffix(*flag) + "\n";
  }
  return out;
}

std::string usage_text(const Command& cmd) {
  std::string out = "Usage:";
  for (const auto& line : usage_lines(cmd)) out += "\n  " + line;
  if (!cmd.aliases.empty()) out += "\n\nAliases:\n  " + aliases_line(cmd);
  if (cmd.has_sub_commands()) out += commands_section(cmd);
  // flag_usages ends in a newline; trimming it leaves exactly one blank line before the next
  // section.
  if (auto local = cmd.local_flags(); !local.empty()) out += "\n\nFlags:\n" + text::trim_right(flag_usages(local));
  if (auto inherited = cmd.inherited_flags(); !inherited.empty()) {
    out += "\n\nGlobal Flags:\n" + text::trim_right(flag_usages(inherited));
  }
  if (cmd.has_sub_commands()) {
    out += "\n\nUse \"" + cmd.command_path() + " [command] --help\" for more information about a command.";
  }
  return out + "\n";
}

std::string help_text(const Command& cmd) {
  std::string out = text::trim_right(cmd.long_help.empty() ? cmd.short_help : cmd.long_help);
  // Without any help text the usage starts at once, with no blank lines above it.
  if (!out.empty()) out += "\n\n";
  return out + usage_text(cmd);
}

}  // namespace vl::cmdline
