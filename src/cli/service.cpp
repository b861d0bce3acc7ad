#include "cli/service.hpp"

#include <array>
#include <cstring>

#include <fmt/format.h>

#include "config/build_info.hpp"
#include "errors/error.hpp"
#include "gqlapi/auth.hpp"
#include "platform/logging/logger.hpp"
#include "platform/text/utf8.hpp"

namespace vl::cli {
namespace {

// One row drives the flag definition, its binding, and the loading and saving of a setting. The
// member pointer names the Config field, so a new setting needs a field and a row, but no change
// to those loops.
struct SettingKey {
  const char* key;
  const char* usage;
  std::string cli::Config::*field;
  const char* (*builtin)();
};

const char* no_default() { return ""; }
const char* default_api_host() { return config::DefaultApiHost; }
const char* default_o_auth_domain() { return config::DefaultOAuthDomain; }
const char* default_o_auth_client_id() { return config::DefaultOAuthClientID; }

// The five settings in the order their flags are defined and bound.
const std::array<SettingKey, 5>& setting_keys() {
  static const std::array<SettingKey, 5> kEys{{
      {"api-host", "API endpoint hostname (without any slashes)", &Config::ApiHost, default_api_host},
      {"oauth-domain", "OAuth domain URL (used for authentication)", &Config::OAuthDomain, default_o_auth_domain},
      {"oauth-client-id", "OAuth Client ID (used for authentication)", &Config::OAuthClientID,
       default_o_auth_client_id},
      {"customer-id", "Customer ID", &Config::CustomerID, no_default},
      {"api-key", "API key (used for alternative authentication, take precedence over OAuth)", &Config::APIKey,
       no_default},
  }};
  return kEys;
}

std::string default_config_path(const std::string& home_dir) {
  // Production and other builds use different files, so their settings do not mix. Only the exact
  // text "true" selects the production name.
  const char* name =
      std::strcmp(config::IsProduction, "true") == 0 ? ".vl-mendora-cli-prod.yml" : ".vl-mendora-cli.yml";
  return home_dir + "/" + name;
}

}  // namespace

Service::Service(vl::Output& output, std::string defaultCfgFile)
    : Output(output), default_cfg_file_(std::move(defaultCfgFile)), log_level_(std::make_shared<LogLevel>()) {}

std::unique_ptr<Service> NewService(vl::Output& output, const std::string& home_dir) {
  return std::make_unique<Service>(output, default_config_path(home_dir));
}

void Service::BindRootCmd(cmdline::Command& root) {
  initLog(root, log_level_);
  initFlags(root);
  // The hook keeps a pointer to this Service, which must outlive the root command's run.
  root.persistent_pre_run = [this](cmdline::Command&, const std::vector<std::string>&) { return readConfig(); };
}

void Service::initFlags(cmdline::Command& root) {
  auto& flags = root.persistent_flags();
  // The path holds the home directory, which is the environment's: escaped,
  // it cannot break the usage text (a group's error message) into false lines.
  cfg_file_ =
      flags.string("config", "", fmt::format("config file (default is {})", text::printable_text(default_cfg_file_)));
  flags.lookup("config")->completion = cmdline::ValueCompletion::file();
  for (const auto& setting : setting_keys()) {
    const std::string* value = flags.string(setting.key, setting.builtin(), setting.usage);
    std::string name = setting.key;
    cmdline::FlagSet* set = &flags;
    store_.bind_flag(setting.key, settings::FlagBinding{
                                      [set, name] { return set->changed(name); },
                                      [value] { return *value; },
                                      setting.builtin(),
                                  });
  }
  store_.set_env_key_replacer("-", "_");
  store_.set_env_prefix("MD");
}

vl::Status Service::readConfig() {
  store_.set_config_type("yaml");
  const std::string custom = cfgFile();
  store_.set_config_file(custom.empty() ? default_cfg_file_ : custom);
  store_.automatic_env();
  // A config file the user named must be readable, but any failure with the default one is only
  // logged, since a first run has no such file.
  if (auto read = store_.read_in_config(); !read) {
    if (!custom.empty()) return fail(errors::WithContext(read.error(), "failed to read custom config"));
    logging::info("Failed to read the default config file, using default config",
                  {{"error", json::Value::string(read.error().message())}});
  }
  for (const auto& setting : setting_keys()) Config.*setting.field = store_.get_string(setting.key);
  // Comes after the loop above because both the host and the signer are taken from Config.
  API = gqlapi::NewAPI(Config.ApiHost, make_signer());
  return {};
}

std::unique_ptr<gqlapi::Signer> Service::make_signer() const {
  // A non-empty API key wins even when the OAuth settings are filled in, and they always have
  // built-in defaults to fall back on.
  if (!store_.get_string("api-key").empty()) return std::make_unique<gqlapi::KeyAuthorizer>(Config.APIKey);
  return gqlapi::new_o_auth_signer(Config.OAuthDomain, Config.OAuthClientID);
}

vl::Status Service::SaveConfig() {
  // The store writes its own values, so changes made to Config are copied back first. The file is
  // the one readConfig chose, and the API client already built keeps its old settings.
  for (const auto& setting : setting_keys()) store_.Set(setting.key, Config.*setting.field);
  const std::string custom = cfgFile();
  return store_.write_config_as(custom.empty() ? default_cfg_file_ : custom);
}

vl::Status LogLevel::Set(std::string_view text) {
  VL_TRY_ASSIGN(level_, logging::parse_level(text));
  logging::Default().set_level(level_);
  return {};
}

cmdline::ValueCompletion LogLevel::completion() const {
  std::vector<std::string> names;
  for (auto level : logging::all_levels()) names.push_back(logging::level_name(level));
  return cmdline::ValueCompletion::of(std::move(names));
}

void initLog(cmdline::Command& root, const std::shared_ptr<LogLevel>& holder) {
  auto& logger = logging::Default();
  logger.use_json_form();
  logger.set_output(2);
  logger.set_level(logging::Level::Warning);

  std::string names;
  for (auto level : logging::all_levels()) {
    if (!names.empty()) names += ", ";
    names += logging::level_name(level);
  }
  std::string usage =
      fmt::format("Log level (one of: [{}], default: {})", names, logging::level_name(logging::Level::Warning));
  root.persistent_flags().Var(holder, "log-level", usage);
}

}  // namespace vl::cli
