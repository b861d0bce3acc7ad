#include "cmd/configure/configure.hpp"

#include <cstring>

#include <fmt/format.h>

#include "cmd/customer/customers.hpp"
#include "config/build_info.hpp"
#include "gqlapi/gqlapi.hpp"

namespace vl::cmd::configure {
namespace {

// Keys this long show their last four characters, enough to tell keys
// apart; shorter ones show nothing of themselves.
constexpr std::size_t kKeyTailShownFrom = 16;

}  // namespace

// IsProduction is a C string, so its text must be compared; anything but exactly "true" keeps
// every prompt.
bool isInjected(const std::string& param) { return std::strcmp(config::IsProduction, "true") == 0 && !param.empty(); }

bool nonEmptyValidator(vl::Output& out, const std::string& p) {
  if (!p.empty()) return true;
  (void)out.write("Parameter cannot be empty. Please provide correct value.\n");
  return false;
}

std::string mask_key(const std::string& key) {
  if (key.empty()) return "";
  if (key.size() < kKeyTailShownFrom) return "****";
  // A 20-character key shows twelve stars and its last four characters. The number of stars is
  // fixed, so the key's length does not show. A 15-character key gives four stars and nothing
  // else.
  return "************" + key.substr(key.size() - 4);
}

vl::Status load_param(prompt::Prompt& input, const std::string& promptInput, std::string& value,
                      const std::string& shown, const prompt::Completer& completer, const Validator& validator,
                      prompt::Echo echo) {
  const std::string prefix = fmt::format("{} (default: {}): ", promptInput, shown);
  const prompt::Question question{prefix, promptInput, echo};
  for (;;) {
    auto answer = input.input(question, completer);
    if (!answer) return fail(answer.error());
    // The kept value goes through the validator too, so pressing Enter at a setting that is still
    // empty is refused when non-empty input is demanded.
    std::string candidate = answer->line.empty() ? value : answer->line;
    if (!validator || validator(candidate)) {
      value = std::move(candidate);
      return {};
    }
    // Asking again after the input ended would never stop.
    if (answer->ended) return fail(fmt::format("input ended without an accepted answer to \"{}\"", promptInput));
  }
}

vl::Status fetch_customers(cli::Service& svc, std::optional<CustomerMap>& customerMap) {
  if (customerMap) return {};
  CustomerMap& map = customerMap.emplace();
  // The answer goes straight into the map, one customer at a time.
  gqlapi::ElementSink<cmd::customer::Customer> list([&](const cmd::customer::Customer& c) { map.add(c.ID, c.Name); },
                                                    [&] { map.clear(); });
  VL_TRY(svc.API->Run(gqlapi::Query("customers"), nullptr, list));
  map.finish();
  if (map.size() == 0) return fail("No customers found");
  return {};
}

// Refuses to go on when the configuration file is there but could not be
// read, or holds what writing the settings back would drop: saving would
// replace whatever it holds with the settings read from it.
vl::Status check_config_file(cli::Service& svc) {
  const settings::Store& store = svc.store();
  std::string reason;
  if (const auto& unread = store.unread_file_error()) {
    reason = unread->message();
  } else if (!store.content_not_kept().empty()) {
    reason = "While parsing config: " + store.content_not_kept();
  } else {
    return {};
  }
  return fail(
      fmt::format("the configuration file {} could not be read, so configure will not write over it ({}); "
                  "fix or move it, then run configure again",
                  store.config_file_used(), reason));
}

vl::Status configure(cli::Service& svc) {
  VL_TRY(check_config_file(svc));
  const auto input_ptr = prompt::Prompt::for_user();
  prompt::Prompt& input = *input_ptr;
  cli::Config& cfg = svc.Config;
  const Validator non_empty = [&svc](const std::string& p) { return nonEmptyValidator(svc.Output, p); };
  const prompt::Completer emptyCompleter;
  struct Setting {
    const char* label;
    std::string* value;
  };
  for (const Setting& s : {Setting{"API host", &cfg.ApiHost}, Setting{"OAuth domain URL", &cfg.OAuthDomain},
                           Setting{"OAuth Client ID", &cfg.OAuthClientID}}) {
    if (isInjected(*s.value)) continue;
    VL_TRY(load_param(input, s.label, *s.value, *s.value, emptyCompleter, non_empty));
  }
  VL_TRY(load_param(input, "API key - optional", cfg.APIKey, mask_key(cfg.APIKey), emptyCompleter, nullptr,
                    prompt::Echo::Masked));

  VL_TRY(svc.Output.write("Fetching customers, please wait...\n"));
  std::optional<CustomerMap> customerMap;
  VL_TRY(fetch_customers(svc, customerMap));
  const CustomerMap& known = *customerMap;
  VL_TRY(load_param(
      input, "Customer ID (press TAB to autocomplete)", cfg.CustomerID, cfg.CustomerID,
      [&known](const prompt::Document& d) { return customerCompleter(known, d); },
      [&known](const std::string& p) { return customerValidator(known, p); }));
  // A file with the API key in it must not stay readable by others.
  svc.store().mark_secret("api-key");
  return svc.SaveConfig();
}

std::unique_ptr<cmdline::Command> CmdConfigure(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("configure", "Configure Mendora CLI");
  cmd->aliases = {"config", "cfg"};
  cmd->Run = [&svc](cmdline::Command&, const std::vector<std::string>&) { return configure(svc); };
  return cmd;
}

}  // namespace vl::cmd::configure
