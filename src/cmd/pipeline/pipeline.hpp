#pragma once
// Commands on pipelines: list, get, create, update, delete, and the
// `pipeline` group with `force_update` and `move_plan`.

#include <memory>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::pipeline {

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdCreate(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdUpdate(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdDelete(cli::Service& svc);
std::unique_ptr<cmdline::Command> CmdPipeline(cli::Service& svc);

}  // namespace vl::cmd::pipeline
