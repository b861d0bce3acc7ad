#pragma once
// The `event` group.

#include <memory>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::event {

std::unique_ptr<cmdline::Command> CmdEvent(cli::Service& svc);

}  // namespace vl::cmd::event
