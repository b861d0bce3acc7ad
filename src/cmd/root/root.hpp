#pragma once
// The command tree of the program and the entry point's run.

#include <memory>
#include <string>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::root {

// The finished tree with the service context that its commands share.
struct Tree {
  std::unique_ptr<cli::Service> svc;
  std::unique_ptr<cmdline::Command> root;
};

// Builds the whole tree; results go to `output`, the default configuration
// file lives in `homeDir`.
Tree createRootCmd(vl::Output& output, const std::string& home_dir);

std::unique_ptr<cmdline::Command> bashCompCmd(cli::Service& svc);
std::unique_ptr<cmdline::Command> versionCmd(cli::Service& svc);

// The whole run: returns the process exit status.
int Execute(int argc, char** argv);

}  // namespace vl::cmd::root
