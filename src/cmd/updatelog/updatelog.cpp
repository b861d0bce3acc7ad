/*
 * Fetches the update log of one machine in one event. CmdGet registers the flags and keeps
 * pointers to their values; when the command runs, get_update_log adds both ids to the query
 * variables and picks one of four queries from the two boolean flags. Records are printed through
 * the printing handler, raw text through getOutput.
 */
#include "cmd/updatelog/updatelog.hpp"

#include "cli/printing_handler.hpp"
#include "cli/wrappers.hpp"
#include "gqlapi/gqlapi.hpp"

namespace vl::cmd::updatelog {
namespace {

const gqlapi::Query querySingle("updateLog");
const gqlapi::Query queryWithPartials("updateLogsWithPartials");
const gqlapi::Query querySingleOutput("updateLogOutput");
const gqlapi::Query queryWithPartialsOutput("updateLogOutputWithPartials");

}  // namespace

const json::RecordDesc& updateLog::describe() {
  using json::field;
  using json::OmitEmpty;
  using L = updateLog;
  // Status is optional but has no OmitEmpty, so its key is not dropped when empty, unlike Phase or
  // PartialExecutionID.
  static const json::RecordDesc kDesc =
      json::record<L>("updateLog", {
                                       field<&L::MachineID>("machine_id"),
                                       field<&L::Timestamp>("timestamp"),
                                       field<&L::Date>("date"),
                                       field<&L::CommandID>("command_id"),
                                       field<&L::Status>("status"),
                                       field<&L::EventID>("event_id"),
                                       field<&L::PartialExecutionID>("partial_execution_id", OmitEmpty),
                                       field<&L::Phase>("phase", OmitEmpty),
                                       field<&L::CreatedAt>("created_at", OmitEmpty),
                                       field<&L::UpdatedAt>("updated_at", OmitEmpty),
                                       field<&L::StartTime>("start_time", OmitEmpty),
                                       field<&L::EndTime>("end_time", OmitEmpty),
                                   });
  return kDesc;
}

const json::RecordDesc& outputResp::describe() {
  static const json::RecordDesc kDesc =
      json::record<outputResp>("outputResp", {json::field<&outputResp::Output>("output")});
  return kDesc;
}

vl::Status getOutput(cli::Service& svc, const gqlapi::Vars& vars, bool with_partials) {
  outputResp resp;
  return svc.API->Run(with_partials ? queryWithPartialsOutput : querySingleOutput, &vars,
                      gqlapi::TextSink(resp, &outputResp::Output, svc.Output));
}

namespace {

// Holds pointers, not values, because the flags are still at their defaults when CmdGet fills this
// in; they are read only when the command runs.
struct Choice {
  const std::string* event;
  const std::string* machine;
  const bool* output;
  const bool* with_partials;
};

vl::Status get_update_log(cli::Service& svc, gqlapi::Vars vars, const Choice& choice) {
  vars.Set("machine_id", "String!", std::string_view(*choice.machine));
  vars.Set("event_id", "String!", std::string_view(*choice.event));
  // The output flag is tested first, so with both flags set the raw text is fetched through
  // updateLogOutputWithPartials.
  if (*choice.output) return getOutput(svc, vars, *choice.with_partials);
  if (*choice.with_partials) {
    // The query with partials answers with a list, the plain one below with a single record.
    return cli::printing_handler<json::List<updateLog>>(svc, queryWithPartials)(std::move(vars));
  }
  return cli::printing_handler<updateLog>(svc, querySingle)(std::move(vars));
}

}  // namespace

std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("update_log", "Get an update log for event and machine");
  Choice choice;
  choice.event = cli::AddRequiredFlag(*cmd, "event", "Event ID");
  choice.machine = cli::AddRequiredFlag(*cmd, "machine", "Machine ID");
  choice.output = cmd->flags().boolean("output", false, "Return raw update log output");
  choice.with_partials = cmd->flags().boolean("with-partials", false, "Return update log for partial patchings");
  // Captures choice by value because the local is gone when the handler runs; svc is captured by
  // reference and must outlive the command.
  cmd->Run =
      cli::WrapHandler(svc, [&svc, choice](gqlapi::Vars vars) { return get_update_log(svc, std::move(vars), choice); });
  return cmd;
}

}  // namespace vl::cmd::updatelog
