/*
 * Collects the flags of a command and hands out pointers to their live values. The typed definers
 * wrap a default in a value object, pass it to `add` and return the address of the text, bool or
 * list inside it, so whoever defined the flag reads the parsed result through that pointer. A
 * definition that `add` refuses is missing from the lookups, but its value is kept for as long as
 * the set exists.
 */
#include "platform/cmdline/flag.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace vl::cmdline {

std::string Flag::display_name() const {
  if (shorthand != 0) return fmt::format("-{}, --{}", shorthand, Name);
  return "--" + Name;
}

// Decides by the text form taken at definition, not by the current value. The type matters: a
// string flag with default "0" is not zero and its default is shown, while a custom type with the
// same text counts as zero.
bool Flag::default_is_zero() const {
  const std::string type = Value->Type();
  if (is_bool()) return def_value == "false";
  if (type == "string") return def_value.empty();
  if (type == "strings") return def_value == "[]";
  return def_value.empty() || def_value == "false" || def_value == "0";
}

FlagSet::FlagSet() = default;
FlagSet::~FlagSet() = default;

const std::string* FlagSet::string(const std::string& name, const std::string& def, const std::string& usage,
                                   char shorthand) {
  auto value = std::make_shared<StringValue>(def);
  add(value, name, usage, shorthand);
  // `add` took its own reference, in `flags_` or `rejected_`, so the pointer outlives this local
  // owner.
  return value->get();
}

const bool* FlagSet::boolean(const std::string& name, bool def, const std::string& usage, char shorthand) {
  auto value = std::make_shared<BoolValue>(def);
  add(value, name, usage, shorthand);
  return value->get();
}

const std::vector<std::string>* FlagSet::string_slice(const std::string& name, std::vector<std::string> def,
                                                      const std::string& usage, char shorthand) {
  auto value = std::make_shared<StringSliceValue>(std::move(def));
  add(value, name, usage, shorthand);
  return value->get();
}

void FlagSet::Var(std::shared_ptr<FlagValue> value, const std::string& name, const std::string& usage, char shorthand) {
  add(std::move(value), name, usage, shorthand);
}

bool FlagSet::changed(const std::string& name) const {
  const Flag* flag = lookup(name);
  return flag != nullptr && flag->changed;
}

Flag* FlagSet::lookup(const std::string& name) {
  auto found = std::find_if(flags_.begin(), flags_.end(), [&](const auto& flag) { return flag->Name == name; });
  return found == flags_.end() ? nullptr : found->get();
}

const Flag* FlagSet::lookup(const std::string& name) const {
  auto found = std::find_if(flags_.begin(), flags_.end(), [&](const auto& flag) { return flag->Name == name; });
  return found == flags_.end() ? nullptr : found->get();
}

const Flag* FlagSet::lookup_shorthand(char shorthand) const {
  for (const auto& flag : flags_) {
    // Zero means no shorthand; without the test two flags lacking one would collide in `add`.
    if (shorthand != 0 && flag->shorthand == shorthand) return flag.get();
  }
  return nullptr;
}

void FlagSet::add(std::shared_ptr<FlagValue> value, const std::string& name, const std::string& usage, char shorthand) {
  std::optional<std::string> problem;
  if (value == nullptr) {
    problem = fmt::format("flag --{} has no value", name);
  } else if (name.empty() || name.front() == '-' || name.find('=') != std::string::npos) {
    problem = fmt::format("bad flag name \"{}\"", name);
  } else if (lookup(name) != nullptr) {
    problem = fmt::format("flag redefined: {}", name);
  } else if (shorthand == '-' || shorthand == '=') {
    problem = fmt::format("bad shorthand for flag --{}", name);
  } else if (const Flag* other = lookup_shorthand(shorthand)) {
    problem = fmt::format("shorthand -{} of flag --{} is already used by --{}", shorthand, name, other->Name);
  }
  if (problem) {
    // The first problem is kept; later ones do not overwrite it.
    if (!definition_error_) definition_error_ = make_error(*problem);
    rejected_.push_back(std::move(value));
    return;
  }
  auto flag = std::make_unique<Flag>();
  flag->Name = name;
  flag->shorthand = shorthand;
  flag->Usage = usage;
  // The default's text and completion must be read before the move below leaves `value` null.
  flag->def_value = value->string();
  flag->completion = value->completion();
  flag->Value = std::move(value);
  flags_.push_back(std::move(flag));
}

}  // namespace vl::cmdline
