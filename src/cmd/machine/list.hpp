#pragma once
// `list machines`: every machine of the customer, page by page. The other
// machine commands are rows of the command table.

#include <memory>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::machine {

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc);

}  // namespace vl::cmd::machine
