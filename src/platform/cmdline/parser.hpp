#pragma once
// The flag parser: long flags (--name, --name=value, --name value), one-letter
// shorthands (-s value, -svalue, -s=value, grouped booleans -ab) and "--",
// which ends the flags.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.hpp"

namespace vl::cmdline {

class Command;
class Flag;

// The flags a command accepts, found by name or shorthand.
class FlagIndex {
 public:
  explicit FlagIndex(const Command& cmd);
  [[nodiscard]] Flag* by_name(std::string_view name) const;
  [[nodiscard]] Flag* by_shorthand(char shorthand) const;

 private:
  std::vector<Flag*> flags_;
};

// Sets the flags met in `args` and returns the other arguments in order
// (everything after "--" included). Fails with the parser's message at the
// first bad flag.
Result<std::vector<std::string>> parse_flags(const FlagIndex& index, const std::vector<std::string>& args);

// Whether the flag argument `arg` takes the argument after it as its value.
// A flag unknown to `index` is taken to want a value, so that a value given
// before the words that select the command is not mistaken for a word.
bool takes_next_argument(const FlagIndex& index, std::string_view arg);

}  // namespace vl::cmdline
