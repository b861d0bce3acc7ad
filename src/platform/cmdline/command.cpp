/*
 * Keeps a tree of commands in which a child may be a factory, run only when needed. Children sit
 * in one vector in the order they were added; a lazy one holds an empty slot there, which its
 * entry in lazy_ tells how to fill. Looking up a word tries to build as little as it can, while
 * listing the children builds them all. Flags and output streams resolve upward through parent_,
 * the nearest command winning.
 */
#include "platform/cmdline/command.hpp"

#include <algorithm>

#include "platform/cmdline/usage.hpp"

namespace vl::cmdline {
namespace {

bool has_name(const std::vector<Flag*>& flags, const std::string& name) {
  return std::any_of(flags.begin(), flags.end(), [&](const Flag* f) { return f->Name == name; });
}

// Appends the flags of `set` whose names are not yet in `out`.
void add_unshadowed(std::vector<Flag*>& out, const FlagSet& set) {
  for (const auto& flag : set.all()) {
    if (!has_name(out, flag->Name)) out.push_back(flag.get());
  }
}

}  // namespace

Command::Command(std::string name, std::string short_help) : Name(std::move(name)), short_help(std::move(short_help)) {}

Command::~Command() = default;

Command& Command::add_command(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

void Command::add_lazy_command(std::string name, MakeCommandFn make) {
  // The slot is the index of the empty entry pushed next, so the size is read first: with two
  // children present it is 2.
  lazy_.push_back({children_.size(), std::move(name), std::move(make)});
  children_.emplace_back();
}

// A factory may reach the tree, even build other children: it is taken out
// before it runs, and no reference into the lazy or built children is held
// across the call.
Command& Command::build(LazyChild& lazy) const {
  const size_t slot = lazy.slot;
  const MakeCommandFn make = std::move(lazy.make);
  // A moved-from std::function has an unspecified state; the explicit null marks this entry as
  // taken for the code that tests make.
  lazy.make = nullptr;
  std::unique_ptr<Command> child = make();
  child->parent_ = const_cast<Command*>(this);
  children_[slot] = std::move(child);
  return *children_[slot];
}

void Command::build_all() const {
  std::vector<LazyChild> pending;
  // With the entries moved to a local vector, a factory that adds lazy commands cannot invalidate
  // this loop.
  pending.swap(lazy_);
  for (LazyChild& lazy : pending) {
    if (lazy.make) build(lazy);
  }
}

const std::vector<std::unique_ptr<Command>>& Command::commands() const {
  build_all();
  return children_;
}

bool Command::has_child_named(std::string_view name) const {
  for (const auto& child : children_) {
    if (child != nullptr && child->Name == name) return true;
  }
  // Compares the registered name without running the factory.
  return std::any_of(lazy_.begin(), lazy_.end(), [&](const LazyChild& lazy) { return lazy.make && lazy.name == name; });
}

vl::Status Command::mark_flag_required(const std::string& name) {
  Flag* flag = flags_.lookup(name);
  // Flags inherited from a parent are not searched, so naming one here fails.
  if (flag == nullptr) flag = persistent_flags_.lookup(name);
  if (flag == nullptr) return vl::fail("no such flag -" + name);
  flag->required = true;
  return {};
}

Command& Command::root() {
  Command* c = this;
  while (c->parent_ != nullptr) c = c->parent_;
  return *c;
}

std::string Command::command_path() const {
  if (parent_ == nullptr) return Name;
  return parent_->command_path() + " " + Name;
}

Command* Command::find_built(const std::string& word) const {
  for (const auto& child : children_) {
    if (child == nullptr) continue;
    if (child->Name == word) return child.get();
    if (std::find(child->aliases.begin(), child->aliases.end(), word) != child->aliases.end()) return child.get();
  }
  return nullptr;
}

// Goes from cheap to costly: children already built, then a factory registered under the word,
// then all factories, since a lazy child's aliases are known only once it exists. A mistyped word
// therefore builds every remaining child.
Command* Command::find_child(const std::string& word) const {
  if (Command* built = find_built(word)) return built;
  for (LazyChild& lazy : lazy_) {
    if (lazy.make && lazy.name == word) return &build(lazy);
  }
  if (lazy_.empty()) return nullptr;
  build_all();
  return find_built(word);
}

std::vector<Flag*> Command::local_flags() const {
  std::vector<Flag*> out;
  add_unshadowed(out, flags_);
  add_unshadowed(out, persistent_flags_);
  return out;
}

std::vector<Flag*> Command::inherited_flags() const {
  std::vector<Flag*> local = local_flags();
  std::vector<Flag*> out;
  // Walking outward from the parent makes its flag hide a grandparent's flag of the same name.
  for (const Command* c = parent_; c != nullptr; c = c->parent_) {
    for (const auto& flag : c->persistent_flags_.all()) {
      if (!has_name(local, flag->Name) && !has_name(out, flag->Name)) out.push_back(flag.get());
    }
  }
  return out;
}

std::vector<Flag*> Command::visible_flags() const {
  std::vector<Flag*> out = local_flags();
  std::vector<Flag*> inherited = inherited_flags();
  out.insert(out.end(), inherited.begin(), inherited.end());
  return out;
}

Flag* Command::lookup_flag(const std::string& name) const {
  for (Flag* flag : visible_flags()) {
    if (flag->Name == name) return flag;
  }
  return nullptr;
}

void Command::set_output(vl::Output* out, vl::Output* err) {
  out_ = out;
  err_ = err;
}

vl::Output& Command::Out() const {
  static vl::FdOutput standard_output(1);
  // A null stream passes the search to the parent, so one set on the root serves the whole tree
  // except below commands with their own.
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->out_ != nullptr) return *c->out_;
  }
  return standard_output;
}

vl::Output& Command::err() const {
  static vl::FdOutput standard_error(2);
  for (const Command* c = this; c != nullptr; c = c->parent_) {
    if (c->err_ != nullptr) return *c->err_;
  }
  return standard_error;
}

std::string Command::usage_string() const { return usage_text(*this); }

std::string Command::help_string() const { return help_text(*this); }

}  // namespace vl::cmdline
