#pragma once
// `configure`: asks for every setting, showing the current value as the
// default, completes the customer id from the customers the caller may act
// for, and writes the configuration file.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/service.hpp"
#include "cmd/configure/customer_map.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/prompt/prompt.hpp"

namespace vl::cmd::configure {

std::unique_ptr<cmdline::Command> CmdConfigure(cli::Service& svc);

// Runs the prompts in order and saves; nothing is written unless every
// answer was given. A configuration file that is there but could not be
// read is never written over: the command fails before the first prompt.
vl::Status configure(cli::Service& svc);

// Does `param` need no prompt? True in a production build when it is set.
bool isInjected(const std::string& param);

using Validator = std::function<bool(const std::string&)>;

// One prompt for one setting: an empty answer keeps the current value, a
// refused answer asks again. Input that ends with the answer refused, or
// Ctrl-C, stops with an error instead. `shown` is the default as displayed;
// with Echo::Masked what is typed shows as stars.
vl::Status load_param(prompt::Prompt& input, const std::string& promptInput, std::string& value,
                      const std::string& shown, const prompt::Completer& completer, const Validator& validator,
                      prompt::Echo echo = prompt::Echo::Plain);

// Accepts a non-empty answer; refuses an empty one, saying so on `out`.
bool nonEmptyValidator(vl::Output& out, const std::string& p);

// How the API key prompt shows the current key: never in the clear.
std::string mask_key(const std::string& key);

// Fills `customerMap` from the service once, through the runner built when
// the run started. The answer is read one customer at a time into the map.
vl::Status fetch_customers(cli::Service& svc, std::optional<CustomerMap>& customerMap);

}  // namespace vl::cmd::configure
