#pragma once
// Customer commands: the `customer` group (onboarding and installer keys)
// and `list customers`.

#include <memory>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::customer {

// The `customer` group with onboard, generate-installer-key,
// delete-installer-key, check-onboarding and list-installer-keys.
std::unique_ptr<cmdline::Command> CmdCustomer(cli::Service& svc);
// `list customers`: the customers the caller may act for.
std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc);

}  // namespace vl::cmd::customer
