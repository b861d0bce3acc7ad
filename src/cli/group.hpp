#pragma once
// Group commands: a name and a short help text, and a run function that asks
// for a subcommand.

#include <memory>
#include <string>

#include "platform/cmdline/cmdline.hpp"

namespace vl::cli {

std::unique_ptr<cmdline::Command> CreateBasicCommand(const std::string& name, const std::string& description);

}  // namespace vl::cli
