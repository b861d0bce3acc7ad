#pragma once
// Commands on events: get, list (by time range), delete, and the `event`
// group with the event operations, the all-customer listing and the
// column dashboard.

#include <memory>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::event {

std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdDelete(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdEvent(cli::Service& svc);

}  // namespace vl::cmd::event
