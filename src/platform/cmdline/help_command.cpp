/*
 * Finds the command to explain by running `select_command` over the words after `help`, starting
 * from the root.
 */
#include "platform/cmdline/help_command.hpp"

#include "platform/cmdline/command.hpp"
#include "platform/cmdline/select.hpp"
#include "platform/text/quote.hpp"

namespace vl::cmdline {
namespace {

vl::Status run_help(Command& self, const std::vector<std::string>& args) {
  Command& root = self.root();
  Selection sel = select_command(root, args);
  // True only when not even the first word selected a command. If `list` exists without a child
  // `foo`, `help list foo` stops at `list` and prints its help, ignoring `foo`.
  if (sel.cmd == &root && !sel.unused_words.empty()) {
    VL_TRY(self.err().write("Unknown help topic " + text::backquote_list(args) + "\n"));
    return self.err().write(root.usage_string());
  }
  return self.Out().write(sel.cmd->help_string());
}

}  // namespace

std::unique_ptr<Command> make_help_command(const Command& root) {
  auto help = std::make_unique<Command>("help", "Help about any command");
  help->use_args = "[command]";
  help->args_are_command_path = true;
  help->shows_whole_tree = true;
  help->long_help = "Help provides help for any command in the application.\nSimply type " + root.Name +
                    " help [path to command] for full details.";
  help->Run = run_help;
  return help;
}

}  // namespace vl::cmdline
