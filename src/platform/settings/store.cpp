/*
 * Resolves each setting from several layers and writes the merged result to a file. Keys are
 * lower-cased on entry to every layer, which lets lookups compare them exactly. find holds the
 * precedence, and get_string, is_set and all_settings go through it, so a change there affects
 * both reads and written files. read_in_config replaces the file layer and records what a later
 * write over that file would lose; callers query that record themselves, since write_config_as
 * does not consult it.
 */
#include "platform/settings/store.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "platform/settings/config_file.hpp"
#include "platform/settings/config_format.hpp"
#include "platform/settings/yaml_reader.hpp"
#include "platform/text/quote.hpp"
#include "platform/text/strings.hpp"

namespace vl::settings {

namespace {

std::string to_upper_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string scalar_text(const Node& n) { return n.kind == Node::Kind::Scalar ? n.text : std::string(); }

}  // namespace

// Keeps an unset variable apart from an empty one; env_value then treats both as absent.
std::optional<std::string> process_getenv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

Store::Store(Getenv getenv) : getenv_(std::move(getenv)) {}

void Store::bind_flag(const std::string& key, FlagBinding flag) { flags_[text::to_lower_ascii(key)] = std::move(flag); }

void Store::set_env_prefix(std::string prefix) { env_prefix_ = std::move(prefix); }

void Store::set_env_key_replacer(std::string from, std::string to) {
  replace_from_ = std::move(from);
  replace_to_ = std::move(to);
}

void Store::automatic_env() { automatic_env_ = true; }

void Store::set_config_file(std::string path) { config_file_ = std::move(path); }

void Store::set_config_type(std::string type) { config_type_ = std::move(type); }

Status Store::read_in_config() {
  // Everything from an earlier read is dropped first, so each failure below leaves an empty file
  // layer. An unsupported type returns before the file is touched and therefore leaves
  // unread_file_error_ empty.
  file_.clear();
  unread_file_error_.reset();
  content_not_kept_.clear();
  if (!config_type_.empty() && config_type_ != "yaml" && config_type_ != "yml") {
    return fail(fmt::format("Unsupported Config Type {}", text::quote(config_type_)));
  }
  auto text = read_config_file(config_file_);
  if (!text) return unreadable(text.error());
  auto parsed = read_config_yaml(*text);
  if (!parsed) return unreadable(parsed.error());
  file_ = std::move(parsed->settings);
  content_not_kept_ = std::move(parsed->not_kept);
  return {};
}

Status Store::unreadable(const Error& error) {
  // A file that is not there is no loss; anything else at the path is.
  struct stat st {};
  // lstat does not follow links, so a dangling symbolic link counts as being there. errno is
  // looked at only after lstat has failed.
  if (::lstat(config_file_.c_str(), &st) == 0 || errno != ENOENT) unread_file_error_ = error;
  return fail(error);
}

std::string Store::env_name(const std::string& key) const {
  // The replacement sees the lower-cased key and never the prefix. With prefix "md" and "-"
  // replaced by "_", "Customer-ID" becomes "customer_id", then "md_customer_id", then
  // "MD_CUSTOMER_ID".
  std::string name = text::replace_all(text::to_lower_ascii(key), replace_from_, replace_to_);
  if (!env_prefix_.empty()) name = env_prefix_ + "_" + name;
  return to_upper_ascii(std::move(name));
}

// Expects a key already in lower case, as find passes it. Only top-level keys of the file are
// looked up.
bool Store::is_known(const std::string& key) const {
  return flags_.contains(key) || set_.contains(key) || find_entry(file_, key) != nullptr;
}

std::optional<std::string> Store::env_value(const std::string& key) const {
  if (!automatic_env_ || !getenv_ || !is_known(key)) return std::nullopt;
  auto value = getenv_(env_name(key));
  if (!value || value->empty()) return std::nullopt;
  return value;
}

Lookup Store::find(const std::string& raw_key) const {
  const std::string key = text::to_lower_ascii(raw_key);
  if (auto it = set_.find(key); it != set_.end()) return {Layer::Set, it->second};
  const auto flag = flags_.find(key);
  const FlagBinding* binding = flag != flags_.end() ? &flag->second : nullptr;
  // Both callbacks may be unset: without changed the flag counts as not given, and without value a
  // given flag reads as empty text.
  if (binding != nullptr && binding->changed && binding->changed()) {
    return {Layer::Flag, binding->value ? binding->value() : std::string()};
  }
  if (auto env = env_value(key)) return {Layer::Env, std::move(*env)};
  // A null in the file falls through to the flag default, while a mapping or list stops here with
  // empty text.
  if (const Node* n = find_entry(file_, key); n != nullptr && n->kind != Node::Kind::Null) {
    return {Layer::File, scalar_text(*n)};
  }
  if (binding != nullptr) return {Layer::Default, binding->default_value};
  return {};
}

std::string Store::get_string(const std::string& key) const { return find(key).value; }

bool Store::is_set(const std::string& key) const {
  const Layer layer = find(key).layer;
  return layer != Layer::Default && layer != Layer::None;
}

void Store::Set(const std::string& key, std::string value) { set_[text::to_lower_ascii(key)] = std::move(value); }

Mapping Store::all_settings() const {
  Mapping all = file_;
  // Bound keys are added even when only their default applies. Environment values enter the result
  // through this loop alone, so a key that is just in the file keeps the file's value.
  for (const auto& [key, flag] : flags_) put_entry(all, key, Node::text_value(get_string(key)));
  for (const auto& [key, value] : set_) put_entry(all, key, Node::text_value(value));
  return all;
}

void Store::mark_secret(const std::string& key) { secret_keys_.insert(text::to_lower_ascii(key)); }

bool Store::holds_secret(const Mapping& settings) const {
  for (const std::string& key : secret_keys_) {
    const Node* n = find_entry(settings, key);
    // A mapping or list under a secret key counts as a secret even when it has no items; an empty
    // scalar or a null does not.
    if (n != nullptr && (n->kind == Node::Kind::Scalar ? !n->text.empty() : n->kind != Node::Kind::Null)) return true;
  }
  return false;
}

Status Store::write_config_as(const std::string& path) const {
  // The format is settled and the whole content built in memory before the target is touched, so
  // an unknown extension or a failed conversion leaves an existing file as it was.
  VL_TRY_ASSIGN(const auto format, format_for_path(path));
  const Mapping settings = all_settings();
  auto content = serialize(format, settings);
  if (!content) return fail(with_prefix("While marshaling config", content.error()));
  // The secret check uses the same merged settings that were serialized, so a secret that came
  // from a flag or the environment also restricts the file.
  return write_file_atomically(path, *content, holds_secret(settings) ? FileAccess::OwnerOnly : FileAccess::Kept);
}

}  // namespace vl::settings
