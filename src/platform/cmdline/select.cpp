/*
 * Splits arguments into a selected command, the arguments left for its flag parser and the words
 * that matched nothing.
 */
#include "platform/cmdline/select.hpp"

#include "platform/cmdline/command.hpp"
#include "platform/cmdline/parser.hpp"

namespace vl::cmdline {

Selection select_command(Command& root, const std::vector<std::string>& args) {
  Selection sel{&root, {}, {}};
  bool selecting = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // `--` stays in `rest`, because `parse_flags` still needs it to end the flags.
      sel.rest.insert(sel.rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    sel.rest.push_back(arg);
    if (arg.size() > 1 && arg[0] == '-') {
      // Flags are looked up in the command selected so far, so a flag known only to a subcommand,
      // placed before its word, takes that word as its value.
      if (i + 1 < args.size() && takes_next_argument(FlagIndex(*sel.cmd), arg)) sel.rest.push_back(args[++i]);
      continue;
    }
    // Empty words and a lone "-" are arguments, never command words.
    if (arg.empty() || arg == "-") continue;
    if (selecting) {
      if (Command* child = sel.cmd->find_child(arg)) {
        sel.cmd = child;
        sel.rest.pop_back();
        continue;
      }
      selecting = false;
    }
    sel.unused_words.push_back(arg);
  }
  return sel;
}

}  // namespace vl::cmdline
