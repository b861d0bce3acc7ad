#pragma once
// The context of one run: settings, the API runner and the output writer,
// handed to every command constructor.

#include <memory>
#include <string>

#include "cli/config.hpp"
#include "cli/log.hpp"
#include "gqlapi/gqlapi.hpp"
#include "platform/base/output.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/value.hpp"
#include "platform/settings/store.hpp"

namespace vl::cli {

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
