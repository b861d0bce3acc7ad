#pragma once
// Commands on machines: list (all pages), get, create, update, delete.

#include <memory>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::machine {

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdCreate(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdUpdate(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdDelete(cli::Service& svc);

}  // namespace vl::cmd::machine
