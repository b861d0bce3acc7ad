/*
 * Walks the arguments once, storing flag values straight into the flags of a command and gathering
 * the rest as positional arguments. `parse_flags` owns the cursor `next`, already past the current
 * argument, and the long and short parsers advance it again when they take a separate value.
 * `takes_next_argument` predicts that step without setting anything, so its rules must stay in
 * line with the two parsers.
 */
#include "platform/cmdline/parser.hpp"

#include <fmt/format.h>

#include "platform/cmdline/command.hpp"
#include "platform/text/quote.hpp"
#include "platform/text/utf8.hpp"

namespace vl::cmdline {
namespace {

using Args = std::vector<std::string>;

// Marks the flag as changed only once its value accepted the text; a rejected text is reported
// with the flag's display name, such as "-o, --output".
Status set_flag(Flag& flag, std::string_view value) {
  if (auto set = flag.Value->Set(value); !set) {
    return fail(with_prefix(
        fmt::format("invalid argument {} for {} flag", text::quote(value), text::quote(flag.display_name())),
        set.error()));
  }
  flag.changed = true;
  return {};
}

// Parses "--name[=value]"; `next` is the index of the argument after it and
// moves past a value taken from there.
Status parse_long(const FlagIndex& index, const std::string& arg, const Args& args, std::size_t& next) {
  std::string_view body = std::string_view(arg).substr(2);
  if (body.empty() || body.front() == '-' || body.front() == '=')
    return fail("bad flag syntax: " + text::printable_text(arg));
  std::size_t eq = body.find('=');
  std::string_view name = body.substr(0, eq);
  Flag* flag = index.by_name(name);
  if (flag == nullptr) return fail(fmt::format("unknown flag: --{}", text::printable_text(name)));
  // An attached value wins over the bare form, so `--name=` sets an empty value and a boolean can
  // be given `=false`.
  if (eq != std::string_view::npos) return set_flag(*flag, body.substr(eq + 1));
  if (flag->is_bool()) return set_flag(*flag, "true");
  // The next argument is taken whatever it looks like, even `--` or another flag.
  if (next < args.size()) return set_flag(*flag, args[next++]);
  return fail("flag needs an argument: " + text::printable_text(arg));
}

// Parses the group of shorthands after a single hyphen, one letter at a time.
Status parse_short(const FlagIndex& index, const std::string& arg, const Args& args, std::size_t& next) {
  std::string_view rest = std::string_view(arg).substr(1);
  while (!rest.empty()) {
    char c = rest.front();
    const std::string quoted = text::quote_char(static_cast<unsigned char>(c));
    Flag* flag = index.by_shorthand(c);
    if (flag == nullptr)
      return fail(fmt::format("unknown shorthand flag: {} in -{}", quoted, text::printable_text(rest)));
    std::string_view value;
    std::string_view after = rest.substr(1);
    // `-ab=false` with two booleans sets a to true, leaves `b=false` for the next round, and sets
    // b to false here.
    if (rest.size() > 2 && rest[1] == '=') {
      value = rest.substr(2);
      after = {};
    } else if (flag->is_bool()) {
      value = "true";
    } else if (rest.size() > 1) {
      // The remaining letters are the value: with a valued o, `-ofile` gives it the text `file`.
      value = rest.substr(1);
      after = {};
    } else if (next < args.size()) {
      value = args[next++];
    } else {
      return fail(fmt::format("flag needs an argument: {} in -{}", quoted, text::printable_text(rest)));
    }
    VL_TRY(set_flag(*flag, value));
    rest = after;
  }
  return {};
}

bool is_flag(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

FlagIndex::FlagIndex(const Command& cmd) : flags_(cmd.visible_flags()) {}

Flag* FlagIndex::by_name(std::string_view name) const {
  for (Flag* flag : flags_) {
    if (flag->Name == name) return flag;
  }
  return nullptr;
}

Flag* FlagIndex::by_shorthand(char shorthand) const {
  for (Flag* flag : flags_) {
    if (flag->shorthand == shorthand) return flag;
  }
  return nullptr;
}

Result<std::vector<std::string>> parse_flags(const FlagIndex& index, const Args& args) {
  Args positional;
  std::size_t next = 0;
  while (next < args.size()) {
    const std::string& arg = args[next++];
    if (arg == "--") {
      // The `--` itself is dropped; what follows is positional even if it starts with a hyphen.
      positional.insert(positional.end(), args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
      break;
    }
    if (!is_flag(arg)) {
      positional.push_back(arg);
    } else if (arg[1] == '-') {
      VL_TRY(parse_long(index, arg, args, next));
    } else {
      VL_TRY(parse_short(index, arg, args, next));
    }
  }
  return positional;
}

bool takes_next_argument(const FlagIndex& index, std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-' || arg.find('=') != std::string_view::npos) return false;
  if (arg[1] == '-') {
    const Flag* flag = index.by_name(arg.substr(2));
    return arg.size() > 2 && (flag == nullptr || !flag->is_bool());
  }
  // A shorthand group wants the next argument when its last letter is the
  // first one that takes a value.
  for (std::size_t i = 1; i < arg.size(); ++i) {
    // With boolean a and valued o, `-ao` wants the next argument, but `-oa` does not, since `a` is
    // already o's value.
    const Flag* flag = index.by_shorthand(arg[i]);
    if (flag == nullptr) return i + 1 == arg.size();
    if (!flag->is_bool()) return i + 1 == arg.size();
  }
  return false;
}

}  // namespace vl::cmdline
