/*
 * Picks subcommand names close to a mistyped word and formats them as a hint, comparing in lower
 * case but returning the names as defined.
 */
#include "platform/cmdline/suggest.hpp"

#include <algorithm>
#include <cctype>

#include "platform/cmdline/command.hpp"
#include "platform/text/editdistance.hpp"
#include "platform/text/strings.hpp"

namespace vl::cmdline {
namespace {

constexpr std::size_t kMaxDistance = 2;

}  // namespace

std::vector<std::string> suggestions_for(const Command& cmd, const std::string& word) {
  std::vector<std::string> names;
  const std::string typed = text::to_lower_ascii(word);
  for (const auto& child : cmd.commands()) {
    if (child->Name == "help") continue;
    const std::string name = text::to_lower_ascii(child->Name);
    // `lst` is one edit from `list`; `mach` is four from `machines` but matches as its beginning.
    if (text::edit_distance(typed, name) <= kMaxDistance || name.starts_with(typed)) names.push_back(child->Name);
  }
  return names;
}

// Empty for no names, so the result can be appended to a message as it is.
std::string suggestions_block(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  std::string out = "\n\nDid you mean this?\n";
  for (const auto& name : names) out += "\t" + name + "\n";
  return out;
}

}  // namespace vl::cmdline
