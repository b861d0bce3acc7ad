#include "platform/cmdline/usage.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/cmdline/command.hpp"
#include "platform/text/quote.hpp"
#include "platform/text/strings.hpp"

namespace vl::cmdline {
namespace {

constexpr std::size_t kMinNamePadding = 11;

std::string name_part(const Flag& flag) {
  std::string line = flag.Shorthand != 0 ? fmt::format("  -{}, --{}", flag.Shorthand, flag.Name)
                                         : fmt::format("      --{}", flag.Name);
  if (!flag.IsBool()) {
    line += ' ';
    line += flag.Value->Type();
  }
  return line;
}

std::string use_line(const Command& cmd) {
  std::string line = cmd.CommandPath();
  if (!cmd.UseArgs.empty()) line += " " + cmd.UseArgs;
  return line + " [flags]";
}

std::string commands_section(const Command& cmd) {
  std::vector<const Command*> children;
  std::size_t width = kMinNamePadding;
  for (const auto& child : cmd.Commands()) {
    children.push_back(child.get());
    width = std::max(width, child->Name.size());
  }
  std::sort(children.begin(), children.end(), [](const Command* a, const Command* b) { return a->Name < b->Name; });
  std::string out = "\n\nAvailable Commands:";
  for (const Command* child : children) out += fmt::format("\n  {:<{}} {}", child->Name, width, child->Short);
  return out;
}

std::string aliases_line(const Command& cmd) {
  std::string line = cmd.Name;
  for (const auto& alias : cmd.Aliases) line += ", " + alias;
  return line;
}

}  // namespace

std::string default_suffix(const Flag& flag) {
  if (flag.DefaultIsZero()) return "";
  if (!flag.IsBool() && flag.Value->Type() == "string") return " (default " + text::quote(flag.DefValue) + ")";
  return " (default " + flag.DefValue + ")";
}

std::vector<std::string> usage_lines(const Command& cmd) {
  std::vector<std::string> lines;
  if (cmd.Runnable()) lines.push_back(use_line(cmd));
  if (cmd.HasSubCommands()) lines.push_back(cmd.CommandPath() + " [command]");
  return lines;
}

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
  if (!cmd.Aliases.empty()) out += "\n\nAliases:\n  " + aliases_line(cmd);
  if (cmd.HasSubCommands()) out += commands_section(cmd);
  if (auto local = cmd.LocalFlags(); !local.empty()) out += "\n\nFlags:\n" + text::trim_right(flag_usages(local));
  if (auto inherited = cmd.InheritedFlags(); !inherited.empty()) {
    out += "\n\nGlobal Flags:\n" + text::trim_right(flag_usages(inherited));
  }
  if (cmd.HasSubCommands()) {
    out += "\n\nUse \"" + cmd.CommandPath() + " [command] --help\" for more information about a command.";
  }
  return out + "\n";
}

std::string help_text(const Command& cmd) {
  std::string out = text::trim_right(cmd.Long.empty() ? cmd.Short : cmd.Long);
  if (!out.empty()) out += "\n\n";
  return out + usage_text(cmd);
}

}  // namespace vl::cmdline
