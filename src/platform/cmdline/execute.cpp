#include "platform/cmdline/execute.hpp"

#include <algorithm>
#include <exception>

#include "platform/cmdline/help_command.hpp"
#include "platform/cmdline/parser.hpp"
#include "platform/cmdline/select.hpp"
#include "platform/cmdline/suggest.hpp"
#include "platform/text/quote.hpp"
#include "platform/text/utf8.hpp"

namespace vl::cmdline {
namespace {

using Args = std::vector<std::string>;

// Gives `cmd` its -h/--help flag unless it has one; true when it was added.
bool add_help_flag(Command& cmd) {
  if (cmd.lookup_flag("help") != nullptr) return false;
  auto visible = cmd.visible_flags();
  bool h_free = std::none_of(visible.begin(), visible.end(), [](const Flag* f) { return f->shorthand == 'h'; });
  cmd.flags().boolean("help", false, "help for " + cmd.Name, h_free ? 'h' : 0);
  return true;
}

void add_help_flags(Command& cmd) {
  add_help_flag(cmd);
  for (const auto& child : cmd.commands()) add_help_flags(*child);
}

bool add_help_flags_up_from(Command& cmd) {
  bool added = false;
  for (Command* c = &cmd; c != nullptr; c = c->parent()) added = add_help_flag(*c) || added;
  return added;
}

void add_help_command(Command& root) {
  if (root.has_sub_commands() && !root.has_child_named("help")) root.add_command(make_help_command(root));
}

// Selects the command with the help flag on every command the walk passes,
// as if the whole tree had it, but without paying for the rest of the tree
// (most of a short run's start-up). The walk reads the flags of each
// command it passes (a flag may take the next word as its value), so a flag
// added on the way can change the walk: it is redone until the path holds
// no command without the flag.
Selection select_with_help(Command& root, const Args& args) {
  add_help_flag(root);
  Selection sel = select_command(root, args);
  while (add_help_flags_up_from(*sel.cmd)) sel = select_command(root, args);
  return sel;
}

// A definition mistake (a flag defined twice) anywhere on the way from the
// root ends the run before any flag is parsed.
vl::Status check_definitions(const Command& cmd) {
  for (const Command* c = &cmd; c != nullptr; c = c->parent()) {
    if (const auto& e = c->flags().definition_error()) return vl::fail(*e);
    if (const auto& e = c->persistent_flags().definition_error()) return vl::fail(*e);
  }
  return {};
}

bool help_requested(const Command& cmd) {
  const Flag* help = cmd.lookup_flag("help");
  return help != nullptr && help->changed && help->is_bool() && help->Value->string() == "true";
}

// Calls a hook or run function; an exception escaping it becomes an error.
vl::Status call(const RunFn& fn, Command& cmd, const Args& args) {
  try {
    return fn(cmd, args);
  } catch (const std::exception& e) {
    return vl::fail(std::string("internal error: ") + e.what());
  } catch (...) {
    return vl::fail("internal error");
  }
}

vl::Status run_pre_run(Command& cmd, const Args& args) {
  for (const Command* c = &cmd; c != nullptr; c = c->parent()) {
    if (c->persistent_pre_run) return call(c->persistent_pre_run, cmd, args);
  }
  return {};
}

vl::Status check_required(const Command& cmd) {
  std::vector<std::string> missing;
  for (const Flag* flag : cmd.visible_flags()) {
    if (flag->required && !flag->changed) missing.push_back(flag->Name);
  }
  if (missing.empty()) return {};
  std::sort(missing.begin(), missing.end());
  std::string names;
  for (std::size_t i = 0; i < missing.size(); ++i) names += (i > 0 ? "\", \"" : "") + missing[i];
  return vl::fail("required flag(s) \"" + names + "\" not set");
}

vl::Status execute_command(Command& cmd, const Args& rest) {
  VL_TRY(check_definitions(cmd));
  VL_TRY_ASSIGN(const auto positional, parse_flags(FlagIndex(cmd), rest));
  if (help_requested(cmd) || !cmd.runnable()) return cmd.Out().write(cmd.help_string());
  VL_TRY(run_pre_run(cmd, positional));
  VL_TRY(check_required(cmd));
  return call(cmd.Run, cmd, positional);
}

bool usage_silenced(const Command& cmd) {
  for (const Command* c = &cmd; c != nullptr; c = c->parent()) {
    if (c->silence_usage) return true;
  }
  return false;
}

// The "Error:" line: every line feed, tab and other control character of
// the text is shown escaped (\x0a, \x1b) instead of acted on, except the
// line breaks of the program's own messages of several lines (the error's
// layout). Whatever an answer, a file or a typed word holds, and wherever
// it ends up in the message, it cannot start a line of its own.
std::string error_line(const Error& error) {
  const Layout layout = error.layout();
  return "Error: " + text::printable_text(error.message(), layout) + "\n";
}

void report(const Command& cmd, const Error& error, vl::Output& err) {
  (void)err.write(error_line(error));
  if (!usage_silenced(cmd)) (void)err.write(cmd.usage_string() + "\n");
}

vl::Status unknown_command(const Command& root, const std::string& word, vl::Output& err) {
  const std::string head = "unknown command " + text::quote(word) + " for " + text::quote(root.command_path());
  // The suggestions are the names of commands, laid out one to a line.
  const std::string suggestions = suggestions_block(suggestions_for(root, word));
  Error error = make_error(head + suggestions, layout_of(suggestions, head.size()));
  (void)err.write(error_line(error));
  (void)err.write("Run '" + root.command_path() + " --help' for usage.\n");
  return vl::fail(error);
}

}  // namespace

void init_default_help(Command& root) {
  add_help_command(root);
  add_help_flags(root);
}

vl::Status Execute(Command& root, const Args& args, vl::Output& out, vl::Output& err) {
  add_help_command(root);
  Selection sel = select_with_help(root, args);
  if (sel.cmd->shows_whole_tree) add_help_flags(root);
  if (sel.cmd == &root && root.has_sub_commands() && !sel.unused_words.empty()) {
    return unknown_command(root, sel.unused_words.front(), err);
  }
  // The writers are the caller's: forget them once the run is over.
  root.set_output(&out, &err);
  vl::Status status = execute_command(*sel.cmd, sel.rest);
  root.set_output(nullptr, nullptr);
  if (!status) report(*sel.cmd, status.error(), err);
  return status;
}

}  // namespace vl::cmdline
