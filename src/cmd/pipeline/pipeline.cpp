/*
 * Builds the commands on pipelines: five made straight from the cmdhelper templates, and a
 * pipeline group that gathers two further operations. The group shares the name pipeline with the
 * get, create, update and delete commands, so these have to be attached under different parents.
 * Each command is bound to one GraphQL operation, and its template argument is the type the answer
 * is read into.
 */
#include "cmd/pipeline/pipeline.hpp"

#include "helpers/cmdhelper/group.hpp"
#include "helpers/cmdhelper/commands.hpp"
#include "helpers/typehelper/event.hpp"
#include "sdk/pipeline/pipeline.hpp"

namespace vl::cmd::pipeline {

using sdk::pipeline::Pipeline;

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  return cmdhelper::CustomerCommand<json::List<Pipeline>>(svc, "pipelines", "List pipelines",
                                                          gqlapi::Query("pipelines"));
}

std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc) {
  return cmdhelper::IDCommand<Pipeline>(svc, "pipeline", "Get a single pipeline", "Pipeline ID",
                                        gqlapi::Query("pipeline"));
}

std::unique_ptr<cmdline::Command> CmdCreate(cli::Service& svc) {
  return cmdhelper::InputCommand<Pipeline>(svc, "pipeline", "Create a pipeline", "New pipeline payload",
                                           "PipelineInput!", gqlapi::Mutation("createPipeline"));
}

std::unique_ptr<cmdline::Command> CmdUpdate(cli::Service& svc) {
  return cmdhelper::InputCommand<Pipeline>(svc, "pipeline", "Update a pipeline", "Pipeline payload",
                                           "PipelineUpdateInput!", gqlapi::Mutation("updatePipeline"));
}

std::unique_ptr<cmdline::Command> CmdDelete(cli::Service& svc) {
  return cmdhelper::IDCommand<bool>(svc, "pipeline", "Delete a pipeline", "Pipeline ID",
                                    gqlapi::Mutation("deletePipeline"));
}

namespace {

std::unique_ptr<cmdline::Command> cmdForceRun(cli::Service& svc) {
  // A pipeline run answers with a list of events, while the plan command of the same name reads a
  // single one. The user types force_update but the mutation is forceRunPipeline, so the two names
  // change independently.
  return cmdhelper::IDCommand<json::List<typehelper::Event>>(svc, "force_update", "Force update given pipeline",
                                                             "Pipeline ID", gqlapi::Mutation("forceRunPipeline"));
}

std::unique_ptr<cmdline::Command> cmdMovePlan(cli::Service& svc) {
  // The answer is read as a Pipeline, not as the plan that was moved.
  return cmdhelper::InputCommand<Pipeline>(svc, "move_plan", "Move a plan to a pipeline",
                                           "Plan to pipeline moving settings", "MovePlanToPipelineInput!",
                                           gqlapi::Mutation("movePlanToPipeline"));
}

}  // namespace

std::unique_ptr<cmdline::Command> CmdPipeline(cli::Service& svc) {
  auto group = cmdhelper::CreateBasicCommand("pipeline", "Perform an operation on a pipeline or pipeline-related resource");
  // The group takes over each subcommand; both makers are local to this file, so a command left
  // out here cannot be reached.
  group->AddCommand(cmdForceRun(svc));
  group->AddCommand(cmdMovePlan(svc));
  return group;
}

}  // namespace vl::cmd::pipeline
