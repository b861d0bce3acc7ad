#include "cli/group.hpp"

namespace vl::cli {

std::unique_ptr<cmdline::Command> CreateBasicCommand(const std::string& name, const std::string& description) {
  auto cmd = std::make_unique<cmdline::Command>(name, description);
  cmd->Run = [](cmdline::Command& self, const std::vector<std::string>&) -> vl::Status {
    return fail(make_multiline_error("A valid subcommand must be provided.\n\n" + self.usage_string()));
  };
  return cmd;
}

}  // namespace vl::cli
