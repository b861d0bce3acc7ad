#pragma once
// The layered settings store. A read of a key takes the first layer that has
// a value, highest first:
//   1. a value set by the program (Set);
//   2. the bound flag, when it was given on the command line, even empty;
//   3. the environment variable of the key, when set and not empty (only
//      after AutomaticEnv, and only for keys the store knows);
//   4. the settings file, when it was read and holds a non-null value;
//   5. the bound flag's default.
// Keys are matched without regard to case (ASCII) and kept in lower case.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/base/error.hpp"
#include "platform/settings/tree.hpp"

namespace vl::settings {

// How a bound flag is observed: was it given on the command line (even
// empty), its current text, its default.
struct FlagBinding {
  std::function<bool()> changed;
  std::function<std::string()> value;
  std::string default_value;
};

// The layer that gave a key its value.
enum class Layer { Set, Flag, Env, File, Default, None };

struct Lookup {
  Layer layer = Layer::None;
  std::string value;
};

using Getenv = std::function<std::optional<std::string>(const std::string&)>;

// The process environment.
std::optional<std::string> process_getenv(const std::string& name);

class Store {
 public:
  explicit Store(Getenv getenv = process_getenv);

  // Binds a flag to a key (replacing an earlier binding of the key).
  void bind_flag(const std::string& key, FlagBinding flag);
  // The environment name of a key is upper(prefix + "_" + key with the
  // replacement applied), e.g. "MD_CUSTOMER_ID"; without a prefix, upper(key).
  void set_env_prefix(std::string prefix);
  // Every occurrence of `from` in a key becomes `to` in its environment name.
  void set_env_key_replacer(std::string from, std::string to);
  // From now on reads consult the environment.
  void automatic_env();
  void set_config_file(std::string path);
  // Only "yaml" (or "yml") is read; the file is YAML whatever its extension.
  void set_config_type(std::string type);
  [[nodiscard]] const std::string& config_file_used() const { return config_file_; }

  // Reads and parses the settings file; it replaces the file layer. On
  // failure the store has no file values. Errors: "open <path>: <reason>",
  // "read <path>: <reason>", "While parsing config: <reason>".
  Status read_in_config();
  // The error of the last ReadInConfig when the file is there but could not
  // be read or parsed; none when it was read or does not exist. Writing over
  // such a file would lose whatever it holds.
  [[nodiscard]] const std::optional<Error>& unread_file_error() const { return unread_file_error_; }
  // Why writing the settings over the file that the last ReadInConfig read
  // would lose part of what it holds (read_config_yaml says what is lost), or
  // empty.
  [[nodiscard]] const std::string& content_not_kept() const { return content_not_kept_; }

  // The key's value by the precedence above; empty when no layer has one.
  // A mapping or list in the file reads as an empty text.
  [[nodiscard]] std::string get_string(const std::string& key) const;
  // The key's value and the layer it came from.
  [[nodiscard]] Lookup find(const std::string& key) const;
  // Does a layer above the flag default hold a value for the key?
  [[nodiscard]] bool is_set(const std::string& key) const;
  // The environment variable consulted for a key.
  [[nodiscard]] std::string env_name(const std::string& key) const;

  // Sets a value that wins every later read.
  void Set(const std::string& key, std::string value);

  // All settings the store knows: every key of the file as it was read
  // (lower case, nested mappings kept), and every bound or set key with its
  // current value.
  [[nodiscard]] Mapping all_settings() const;

  // A key whose value is a secret: a file that holds it not empty is made
  // owner-only when it is written.
  void mark_secret(const std::string& key);

  // Writes AllSettings to `path`, in the format named by its extension
  // (json, toml, yaml, yml, properties, props, prop, hcl), replacing the file
  // atomically; a new file is 0600, an existing one keeps its mode, less
  // every permission of group and others when it holds a secret. Errors:
  // "Filename: <path> requires valid extension.", `Unsupported Config Type "<ext>"`,
  // "open <path>: <reason>", "While marshaling config: <cause>".
  Status write_config_as(const std::string& path) const;

 private:
  // Notes the error of a file that could not be read and returns it.
  Status unreadable(const Error& error);
  [[nodiscard]] bool is_known(const std::string& key) const;
  [[nodiscard]] std::optional<std::string> env_value(const std::string& key) const;
  [[nodiscard]] bool holds_secret(const Mapping& settings) const;

  Getenv getenv_;
  std::map<std::string, FlagBinding> flags_;
  std::map<std::string, std::string> set_;
  Mapping file_;
  std::string env_prefix_;
  std::string replace_from_;
  std::string replace_to_;
  bool automatic_env_ = false;
  std::string config_file_;
  std::string config_type_;
  std::optional<Error> unread_file_error_;
  std::string content_not_kept_;
  std::set<std::string> secret_keys_;
};

}  // namespace vl::settings
