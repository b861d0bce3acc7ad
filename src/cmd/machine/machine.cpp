/*
 * Defines the commands that get, create, update and delete a single machine, each by handing its
 * texts and its GraphQL operation to a shared helper. Get and delete take a machine id, create and
 * update an input payload, and the template argument gives the type of the answer.
 */
#include "cmd/machine/machine.hpp"

#include "helpers/cmdhelper/commands.hpp"
#include "sdk/machine/machine.hpp"

namespace vl::cmd::machine {

using sdk::machine::Machine;

std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc) {
  return cmdhelper::IDCommand<Machine>(svc, "machine", "Get single machine", "Machine ID", gqlapi::Query("machine"));
}

std::unique_ptr<cmdline::Command> CmdCreate(cli::Service& svc) {
  return cmdhelper::InputCommand<Machine>(svc, "machine", "Create a machine", "New machine payload", "MachineInput!",
                                          gqlapi::Mutation("createMachine"));
}

std::unique_ptr<cmdline::Command> CmdUpdate(cli::Service& svc) {
  return cmdhelper::InputCommand<Machine>(svc, "machine", "Update a machine", "Machine payload",
                                          "MachineUpdateInput!", gqlapi::Mutation("updateMachine"));
}

// The answer is a plain bool here, not a machine record as with the other three.
std::unique_ptr<cmdline::Command> CmdDelete(cli::Service& svc) {
  return cmdhelper::IDCommand<bool>(svc, "machine", "Delete a machine", "Machine ID", gqlapi::Mutation("deleteMachine"));
}

}  // namespace vl::cmd::machine
