#pragma once
// Flags and the set of flags a command defines.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/cmdline/flag_value.hpp"

namespace vl::cmdline {

class Flag {
 public:
  std::string Name;
  char shorthand = 0;  // 0: none
  std::string Usage;
  std::string def_value;  // the value's text form when the flag was defined
  std::shared_ptr<FlagValue> Value;
  bool changed = false;   // met on the command line
  bool required = false;  // the run fails when it was not given
  // What completion offers for the value; the value type's own offer unless
  // the command that defines the flag knows better.
  ValueCompletion completion;

  [[nodiscard]] bool is_bool() const { return Value->is_bool_flag(); }
  // "--name", or "-s, --name" when the flag has a shorthand, as messages
  // about rejected values name it.
  [[nodiscard]] std::string display_name() const;
  // True when the help line shows no default for this flag.
  [[nodiscard]] bool default_is_zero() const;
};

// The flags of one kind (local or persistent) of one command, in order of
// definition. Defining a name or shorthand twice keeps the first flag and
// records an error that the run reports.
class FlagSet {
 public:
  FlagSet();
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;
  ~FlagSet();

  const std::string* string(const std::string& name, const std::string& def, const std::string& usage,
                            char shorthand = 0);
  const bool* boolean(const std::string& name, bool def, const std::string& usage, char shorthand = 0);
  const std::vector<std::string>* string_slice(const std::string& name, std::vector<std::string> def,
                                               const std::string& usage, char shorthand = 0);
  void Var(std::shared_ptr<FlagValue> value, const std::string& name, const std::string& usage, char shorthand = 0);

  // Whether the flag was given on the command line (also with an empty value).
  [[nodiscard]] bool changed(const std::string& name) const;
  Flag* lookup(const std::string& name);
  [[nodiscard]] const Flag* lookup(const std::string& name) const;
  [[nodiscard]] const Flag* lookup_shorthand(char shorthand) const;

  [[nodiscard]] const std::vector<std::unique_ptr<Flag>>& all() const { return flags_; }
  [[nodiscard]] const std::optional<Error>& definition_error() const { return definition_error_; }

 private:
  void add(std::shared_ptr<FlagValue> value, const std::string& name, const std::string& usage, char shorthand);

  std::vector<std::unique_ptr<Flag>> flags_;
  // Values of rejected definitions stay alive so the pointers handed out
  // for them remain valid.
  std::vector<std::shared_ptr<FlagValue>> rejected_;
  std::optional<Error> definition_error_;
};

}  // namespace vl::cmdline
