#include "cli/service.hpp"

#include <array>
#include <cstring>

#include <fmt/format.h>

#include "config/build_info.hpp"
#include "errors/error.hpp"
#include "gqlapi/auth.hpp"
#include "platform/logging/logger.hpp"

namespace vl::cli {
namespace {

struct SettingKey {
  const char* key;
  const char* usage;
  std::string cli::Config::*field;
  const char* (*builtin)();
};

const char* noDefault() { return ""; }
const char* defaultApiHost() { return config::DefaultApiHost; }
const char* defaultOAuthDomain() { return config::DefaultOAuthDomain; }
const char* defaultOAuthClientID() { return config::DefaultOAuthClientID; }

// The five settings in the order their flags are defined and bound.
const std::array<SettingKey, 5>& settingKeys() {
  static const std::array<SettingKey, 5> keys{{
      {"api-host", "API endpoint hostname (without any slashes)", &Config::ApiHost, defaultApiHost},
      {"oauth-domain", "OAuth domain URL (used for authentication)", &Config::OAuthDomain, defaultOAuthDomain},
      {"oauth-client-id", "OAuth Client ID (used for authentication)", &Config::OAuthClientID, defaultOAuthClientID},
      {"customer-id", "Customer ID", &Config::CustomerID, noDefault},
      {"api-key", "API key (used for alternative authentication, take precedence over OAuth)", &Config::APIKey,
       noDefault},
  }};
  return keys;
}

std::string defaultConfigPath(const std::string& homeDir) {
  const char* name = std::strcmp(config::IsProduction, "true") == 0 ? ".vl-mendora-cli-prod.yml" : ".vl-mendora-cli.yml";
  return homeDir + "/" + name;
}

}  // namespace

Service::Service(vl::Output& output, std::string defaultCfgFile)
    : Output(output), defaultCfgFile_(std::move(defaultCfgFile)), logLevel_(std::make_shared<LogLevel>()) {}

std::unique_ptr<Service> NewService(vl::Output& output, const std::string& homeDir) {
  return std::make_unique<Service>(output, defaultConfigPath(homeDir));
}

void Service::BindRootCmd(cmdline::Command& root) {
  initLog(root, logLevel_);
  initFlags(root);
  root.PersistentPreRun = [this](cmdline::Command&, const std::vector<std::string>&) { return readConfig(); };
}

void Service::initFlags(cmdline::Command& root) {
  auto& flags = root.PersistentFlags();
  cfgFile_ = flags.String("config", "", fmt::format("config file (default is {})", defaultCfgFile_));
  flags.Lookup("config")->Completion = cmdline::ValueCompletion::File();
  for (const auto& setting : settingKeys()) {
    const std::string* value = flags.String(setting.key, setting.builtin(), setting.usage);
    std::string name = setting.key;
    cmdline::FlagSet* set = &flags;
    store_.BindFlag(setting.key, settings::FlagBinding{
                                     [set, name] { return set->Changed(name); },
                                     [value] { return *value; },
                                     setting.builtin(),
                                 });
  }
  store_.SetEnvKeyReplacer("-", "_");
  store_.SetEnvPrefix("MD");
}

vl::Status Service::readConfig() {
  store_.SetConfigType("yaml");
  const std::string custom = cfgFile();
  store_.SetConfigFile(custom.empty() ? defaultCfgFile_ : custom);
  store_.AutomaticEnv();
  if (auto read = store_.ReadInConfig(); !read) {
    if (!custom.empty()) return fail(errors::WithContext(read.error(), "failed to read custom config"));
    logging::Info("Failed to read the default config file, using default config",
                  {{"error", json::Value::String(read.error().message())}});
  }
  for (const auto& setting : settingKeys()) Config.*setting.field = store_.GetString(setting.key);
  API = gqlapi::NewAPI(Config.ApiHost, makeSigner());
  return {};
}

std::unique_ptr<gqlapi::Signer> Service::makeSigner() const {
  if (!store_.GetString("api-key").empty()) return std::make_unique<gqlapi::KeyAuthorizer>(Config.APIKey);
  return gqlapi::NewOAuthSigner(Config.OAuthDomain, Config.OAuthClientID);
}

vl::Status Service::SaveConfig() {
  for (const auto& setting : settingKeys()) store_.Set(setting.key, Config.*setting.field);
  const std::string custom = cfgFile();
  return store_.WriteConfigAs(custom.empty() ? defaultCfgFile_ : custom);
}

}  // namespace vl::cli
