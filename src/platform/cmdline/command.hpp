#pragma once
// A command of the command tree: names, help texts, flags, run function and
// the inherited pre-run hook.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/base/output.hpp"
#include "platform/cmdline/flag.hpp"

namespace vl::cmdline {

class Command;
using MakeCommandFn = std::function<std::unique_ptr<Command>()>;
using RunFn = std::function<vl::Status(Command&, const std::vector<std::string>& args)>;

class Command {
 public:
  Command(std::string name, std::string short_help);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  ~Command();

  std::string Name;
  std::string short_help;
  std::string long_help;
  std::vector<std::string> aliases;
  // Shown after the path in the usage line, e.g. "[command]" for help.
  std::string use_args;
  RunFn Run;                   // empty: the command prints its help
  RunFn persistent_pre_run;    // the nearest ancestor's hook runs before Run
  bool silence_usage = false;  // here or on an ancestor: no usage after errors
  // The positional arguments are a command path from the root (as for help),
  // which completion offers word by word.
  bool args_are_command_path = false;
  // Its run shows other commands' flags (help, completion scripts): every
  // command of the tree gets its help flag first, not only those on the way
  // to this one.
  bool shows_whole_tree = false;

  // Attaches `child` below this command and returns it.
  Command& add_command(std::unique_ptr<Command> child);
  // Attaches a child named `name` that `make` builds when it is first
  // needed: a run builds the commands on its path, not the whole tree.
  // Listing the subcommands builds them all.
  void add_lazy_command(std::string name, MakeCommandFn make);
  FlagSet& flags() { return flags_; }
  [[nodiscard]] const FlagSet& flags() const { return flags_; }
  FlagSet& persistent_flags() { return persistent_flags_; }
  [[nodiscard]] const FlagSet& persistent_flags() const { return persistent_flags_; }
  // Marks a local or own persistent flag as required.
  vl::Status mark_flag_required(const std::string& name);

  [[nodiscard]] Command* parent() const { return parent_; }
  [[nodiscard]] Command& root();
  [[nodiscard]] std::string command_path() const;
  [[nodiscard]] bool runnable() const { return static_cast<bool>(Run); }
  [[nodiscard]] bool has_sub_commands() const { return !children_.empty(); }
  // The subcommands in order of attachment.
  [[nodiscard]] const std::vector<std::unique_ptr<Command>>& commands() const;
  // The subcommand with this name or alias, if any. A lazy child is built
  // when its name is asked for; a word no child is named builds them all,
  // since it may be an alias of one.
  [[nodiscard]] Command* find_child(const std::string& word) const;
  // Whether a subcommand has this name, without building any.
  [[nodiscard]] bool has_child_named(std::string_view name) const;

  // Flags shown under "Flags:": local ones, then the own persistent ones.
  [[nodiscard]] std::vector<Flag*> local_flags() const;
  // Persistent flags of the ancestors (nearest first) that no flag of this
  // command shadows.
  [[nodiscard]] std::vector<Flag*> inherited_flags() const;
  // Every flag accepted on this command: local, then inherited.
  [[nodiscard]] std::vector<Flag*> visible_flags() const;
  // The accepted flag of this name, or null.
  [[nodiscard]] Flag* lookup_flag(const std::string& name) const;

  [[nodiscard]] std::string usage_string() const;
  [[nodiscard]] std::string help_string() const;

  // The writers of the current run (set on the root by Execute); standard
  // output and standard error when none are set.
  void set_output(vl::Output* out, vl::Output* err);
  [[nodiscard]] vl::Output& Out() const;
  [[nodiscard]] vl::Output& err() const;

 private:
  Command* parent_ = nullptr;
  vl::Output* out_ = nullptr;
  vl::Output* err_ = nullptr;
  struct LazyChild {
    size_t slot;  // its place in children_, null until built
    std::string name;
    MakeCommandFn make;
  };

  Command& build(LazyChild& lazy) const;
  void build_all() const;
  [[nodiscard]] Command* find_built(const std::string& word) const;

  // Building a lazy child changes no command the caller sees, so lookups
  // stay const.
  mutable std::vector<std::unique_ptr<Command>> children_;
  mutable std::vector<LazyChild> lazy_;
  FlagSet flags_;
  FlagSet persistent_flags_;
};

}  // namespace vl::cmdline
