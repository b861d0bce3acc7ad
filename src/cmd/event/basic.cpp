/*
 * Builds a command that adds its required --id to the variables and passes them on to the given
 * handler.
 */
#include "cmd/event/basic.hpp"

namespace vl::cmd::event {

std::unique_ptr<cmdline::Command> createBasicEventCmd(cli::Service& svc, const std::string& name,
                                                      const std::string& shortHelp, cmdhelper::Handler handler) {
  auto cmd = std::make_unique<cmdline::Command>(name, shortHelp);
  const std::string* id = cmdhelper::AddRequiredFlag(*cmd, "id", "Event ID");
  cmd->Run = cmdhelper::WrapHandler(svc, [id, handler = std::move(handler)](gqlapi::Vars vars) -> vl::Status {
    // The flag is read through its pointer when the command runs, since the command is built
    // before arguments are parsed.
    vars.Set("event_id", "String!", std::string_view(*id));
    return handler(std::move(vars));
  });
  return cmd;
}

}  // namespace vl::cmd::event
