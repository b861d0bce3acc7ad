#pragma once
// Commands on plans: list, get, create, update, delete, and the `plan` group
// with `force_update`.

#include <memory>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::plan {

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdCreate(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdUpdate(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdDelete(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdPlan(cli::Service& svc);

}  // namespace vl::cmd::plan
