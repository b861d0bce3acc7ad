#pragma once
// A command of the command tree: names, help texts, flags, run function and
// the inherited pre-run hook.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/base/output.hpp"
#include "platform/cmdline/flag.hpp"

namespace vl::cmdline {

class Command;
using RunFn = std::function<vl::Status(Command&, const std::vector<std::string>& args)>;

class Command {
 public:
  Command(std::string name, std::string short_help);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  ~Command();

  std::string Name;
  std::string Short;
  std::string Long;
  std::vector<std::string> Aliases;
  // Shown after the path in the usage line, e.g. "[command]" for help.
  std::string UseArgs;
  RunFn Run;                  // empty: the command prints its help
  RunFn PersistentPreRun;     // the nearest ancestor's hook runs before Run
  bool SilenceUsage = false;  // here or on an ancestor: no usage after errors
  // The positional arguments are a command path from the root (as for help),
  // which completion offers word by word.
  bool ArgsAreCommandPath = false;

  // Attaches `child` below this command and returns it.
  Command& AddCommand(std::unique_ptr<Command> child);
  FlagSet& Flags() { return flags_; }
  [[nodiscard]] const FlagSet& Flags() const { return flags_; }
  FlagSet& PersistentFlags() { return persistent_flags_; }
  [[nodiscard]] const FlagSet& PersistentFlags() const { return persistent_flags_; }
  // Marks a local or own persistent flag as required.
  vl::Status MarkFlagRequired(const std::string& name);

  [[nodiscard]] Command* Parent() const { return parent_; }
  [[nodiscard]] Command& Root();
  [[nodiscard]] std::string CommandPath() const;
  [[nodiscard]] bool Runnable() const { return static_cast<bool>(Run); }
  [[nodiscard]] bool HasSubCommands() const { return !children_.empty(); }
  // The subcommands in order of attachment.
  [[nodiscard]] const std::vector<std::unique_ptr<Command>>& Commands() const { return children_; }
  // The subcommand with this name or alias, if any.
  [[nodiscard]] Command* FindChild(const std::string& word) const;

  // Flags shown under "Flags:": local ones, then the own persistent ones.
  [[nodiscard]] std::vector<Flag*> LocalFlags() const;
  // Persistent flags of the ancestors (nearest first) that no flag of this
  // command shadows.
  [[nodiscard]] std::vector<Flag*> InheritedFlags() const;
  // Every flag accepted on this command: local, then inherited.
  [[nodiscard]] std::vector<Flag*> VisibleFlags() const;
  // The accepted flag of this name, or null.
  [[nodiscard]] Flag* LookupFlag(const std::string& name) const;

  [[nodiscard]] std::string UsageString() const;
  [[nodiscard]] std::string HelpString() const;

  // The writers of the current run (set on the root by Execute); standard
  // output and standard error when none are set.
  void SetOutput(vl::Output* out, vl::Output* err);
  [[nodiscard]] vl::Output& Out() const;
  [[nodiscard]] vl::Output& Err() const;

 private:
  Command* parent_ = nullptr;
  vl::Output* out_ = nullptr;
  vl::Output* err_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
  FlagSet flags_;
  FlagSet persistent_flags_;
};

}  // namespace vl::cmdline
