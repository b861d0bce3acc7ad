/*
 * Builds the commands on plans: five made straight from the cmdhelper templates, and a plan group
 * that holds the forced run. Each is bound to one GraphQL operation and reads the answer into its
 * template argument: a list, one Plan, one event, or a bool for delete. The group and four of the
 * commands are all named plan, so they need different parents.
 */
#include "cmd/plan/plan.hpp"

#include "helpers/cmdhelper/group.hpp"
#include "helpers/cmdhelper/commands.hpp"
#include "helpers/typehelper/event.hpp"
#include "sdk/plan/plan.hpp"

namespace vl::cmd::plan {

using sdk::plan::Plan;

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  return cmdhelper::CustomerCommand<json::List<Plan>>(svc, "plans", "List plans", gqlapi::Query("plans"));
}

std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc) {
  return cmdhelper::IDCommand<Plan>(svc, "plan", "Get a single plan", "Plan ID", gqlapi::Query("plan"));
}

std::unique_ptr<cmdline::Command> CmdCreate(cli::Service& svc) {
  return cmdhelper::InputCommand<Plan>(svc, "plan", "Create a plan", "New plan payload", "PlanInput!",
                                       gqlapi::Mutation("createPlan"));
}

std::unique_ptr<cmdline::Command> CmdUpdate(cli::Service& svc) {
  return cmdhelper::InputCommand<Plan>(svc, "plan", "Update a plan", "Plan payload", "PlanUpdateInput!",
                                       gqlapi::Mutation("updatePlan"));
}

std::unique_ptr<cmdline::Command> CmdDelete(cli::Service& svc) {
  return cmdhelper::IDCommand<bool>(svc, "plan", "Delete a plan", "Plan ID", gqlapi::Mutation("deletePlan"));
}

namespace {

std::unique_ptr<cmdline::Command> cmdForceRun(cli::Service& svc) {
  // One plan gives one event, so the result is not a list as it is for a pipeline.
  return cmdhelper::IDCommand<typehelper::Event>(svc, "force_update", "Force update given plan", "Plan ID",
                                                 gqlapi::Mutation("forceRunPlan"));
}

}  // namespace

std::unique_ptr<cmdline::Command> CmdPlan(cli::Service& svc) {
  auto group = cmdhelper::CreateBasicCommand("plan", "Perform an operation on a plan or plan-related resource");
  // Ownership of the subcommand passes to the group, which is then handed to the caller.
  group->AddCommand(cmdForceRun(svc));
  return group;
}

}  // namespace vl::cmd::plan
