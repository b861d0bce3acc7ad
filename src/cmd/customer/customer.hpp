#pragma once
// `list customers`: the customers the caller may act for. The `customer`
// group (onboarding and installer keys) is a set of rows of the command
// table.

#include <memory>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::customer {

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc);

}  // namespace vl::cmd::customer
