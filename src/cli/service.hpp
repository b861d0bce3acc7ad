#pragma once
// The context of one run: its effective settings, the API runner and the
// output writer, handed to every command constructor; and the run's
// `--log-level` flag with the logger's set-up.

#include <memory>
#include <string>

#include "gqlapi/gqlapi.hpp"
#include "platform/base/output.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/value.hpp"
#include "platform/logging/logger.hpp"
#include "platform/settings/store.hpp"

namespace vl::cli {

// The effective settings of one run.
struct Config {
  std::string ApiHost;
  std::string OAuthDomain;
  std::string OAuthClientID;
  std::string CustomerID;
  std::string APIKey;
};

// The `--log-level` flag and the logger's set-up for a run.

// Value holder of `--log-level`: setting it changes the logger's level at once.
class LogLevel : public cmdline::FlagValue {
 public:
  vl::Status Set(std::string_view text) override;
  [[nodiscard]] std::string string() const override { return logging::level_name(level_); }
  [[nodiscard]] std::string Type() const override { return "log_level"; }
  [[nodiscard]] cmdline::ValueCompletion completion() const override;
  [[nodiscard]] logging::Level level() const { return level_; }

 private:
  logging::Level level_ = logging::Level::Warning;
};

// Switches the logger to its JSON form on standard error at level warning and
// defines the persistent `--log-level` flag on the root.
void initLog(cmdline::Command& root, const std::shared_ptr<LogLevel>& holder);

// The context of one run.
class Service {
 public:
  Service(vl::Output& output, std::string defaultCfgFile);

  // The API runner; present once the pre-run hook has run.
  std::unique_ptr<gqlapi::GqlApi> API;
  cli::Config Config;
  vl::Output& Output;

  // Prepares the finished tree's root: logging, persistent flags, pre-run hook.
  void BindRootCmd(cmdline::Command& root);
  // Reads the settings into `Config` and creates the API runner.
  vl::Status readConfig();
  // Writes the current `Config` to the configuration file.
  vl::Status SaveConfig();
  // Reads a JSON input file; optionally adds the configured customer id to an
  // object that has no "customer_id" member.
  [[nodiscard]] vl::Result<json::Value> ReadJSON(const std::string& filename, bool injectCustomerID) const;

  [[nodiscard]] const std::string& defaultCfgFile() const { return default_cfg_file_; }
  [[nodiscard]] std::string cfgFile() const { return cfg_file_ ? *cfg_file_ : std::string(); }
  [[nodiscard]] settings::Store& store() { return store_; }

 private:
  void initFlags(cmdline::Command& root);
  [[nodiscard]] std::unique_ptr<gqlapi::Signer> make_signer() const;

  const std::string* cfg_file_ = nullptr;
  std::string default_cfg_file_;
  std::shared_ptr<LogLevel> log_level_;
  settings::Store store_;
};

// Creates the service context; the default configuration file lives in
// `homeDir`.
std::unique_ptr<Service> NewService(vl::Output& output, const std::string& home_dir);

}  // namespace vl::cli
