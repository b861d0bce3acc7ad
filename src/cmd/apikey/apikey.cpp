/*
 * Builds the command that creates an API key: a required name flag is registered, and the run
 * function sends its text with the configured customer id to createAPIKey, through a handler that
 * prints the answer as a createOutput. The two describe methods tie members to their JSON names,
 * one for the request and one for the answer.
 */
#include "cmd/apikey/apikey.hpp"

#include "cli/printing_handler.hpp"

namespace vl::cmd::apikey {

using vl::json::field;

const vl::json::RecordDesc& APIKeyInput::describe() {
  static const vl::json::RecordDesc kDesc =
      vl::json::record<APIKeyInput>("APIKeyInput", {
                                                       field<&APIKeyInput::CustomerID>("customer_id"),
                                                       field<&APIKeyInput::Name>("name"),
                                                   });
  return kDesc;
}

const vl::json::RecordDesc& createOutput::describe() {
  static const vl::json::RecordDesc kDesc =
      vl::json::record<createOutput>("createOutput", {
                                                         field<&createOutput::ID>("id"),
                                                         field<&createOutput::Secret>("secret"),
                                                         field<&createOutput::ExpiresAt>("expires_at"),
                                                     });
  return kDesc;
}

std::unique_ptr<cmdline::Command> CmdCreate(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("apikey", "Create an API key");
  // The pointer is kept and read only inside Run: until the command line is parsed it refers to
  // the empty default.
  const std::string* name = cli::AddRequiredFlag(*cmd, "name", "Name of the new key");
  auto handler = cli::printing_handler<createOutput>(svc, gqlapi::Mutation("createAPIKey"));
  cmd->Run = [&svc, name, handler](cmdline::Command&, const std::vector<std::string>&) -> vl::Status {
    gqlapi::Vars vars;
    vars.Set("input", "APIKeyInput!", APIKeyInput{svc.Config.CustomerID, *name});
    return handler(std::move(vars));
  };
  return cmd;
}

}  // namespace vl::cmd::apikey
