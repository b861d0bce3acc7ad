#pragma once
// `create apikey`: a new API key for the configured customer.

#include <memory>
#include <string>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/codec.hpp"

namespace vl::cmd::apikey {

// The input of createAPIKey: the configured customer id (sent as it is, also
// when empty) and the new key's name.
struct APIKeyInput {
  std::string CustomerID;
  std::string Name;

  static const vl::json::RecordDesc& describe();
};

// The new key as the service returns it; the expiry is passed through as
// the service writes it.
struct createOutput {
  std::string ID;
  std::string Secret;
  std::string ExpiresAt;

  static const vl::json::RecordDesc& describe();
};

std::unique_ptr<cmdline::Command> CmdCreate(cli::Service& svc);

}  // namespace vl::cmd::apikey
