/*
 * Builds the event commands, pairing each one defined here with its GraphQL operation, and gathers
 * the `event` group. Commands that need only an event id go through eventIDCommand(), those that
 * take a payload through cmdhelper::InputCommand, and CmdList() sets up its own two date flags.
 * CmdGet(), CmdList() and CmdDelete() are returned on their own and not added to the group.
 */
#include "cmd/event/event.hpp"

#include <string>

#include "cmd/event/basic.hpp"
#include "cmd/event/dashboard.hpp"
#include "cmd/event/report.hpp"
#include "helpers/cmdhelper/commands.hpp"
#include "helpers/cmdhelper/group.hpp"
#include "helpers/typehelper/event.hpp"

namespace vl::cmd::event {
namespace {

using typehelper::Event;

// An event command sending `customer_id` and `event_id`, printing the result.
template <class Result, class Op>
std::unique_ptr<cmdline::Command> eventIDCommand(cli::Service& svc, const std::string& name,
                                                 const std::string& shortHelp, Op operation) {
  // Result is the type the answer is printed as, so it has to fit what the operation returns:
  // Event for most uses here, bool for deleteEvent.
  return createBasicEventCmd(svc, name, shortHelp, cmdhelper::printingHandler<Result>(svc, std::move(operation)));
}

constexpr const char* kListLong =
    "Lists all events which have window_start_time within the time range specified by flags --start and --end.\n"
    "Time range boundaries must be specified in RFC3339 format, e.g. 2019-07-23T16:03:33Z\n";

std::unique_ptr<cmdline::Command> cmdScan(cli::Service& svc) {
  return eventIDCommand<Event>(svc, "create_scan_event", "Create scan event associated with given event",
                               gqlapi::Mutation("eventScan"));
}

std::unique_ptr<cmdline::Command> cmdApprove(cli::Service& svc) {
  return eventIDCommand<Event>(svc, "approve", "Approve event", gqlapi::Mutation("approveEvent"));
}

std::unique_ptr<cmdline::Command> cmdPartialPatch(cli::Service& svc) {
  // Goes through InputCommand rather than eventIDCommand(), so no --id flag is added here; the
  // variable's GraphQL type is PartialPatchInput!.
  return cmdhelper::InputCommand<Event>(svc, "partial_patch", "Start partial patching for finished event",
                                        "Partial patching payload", "PartialPatchInput!",
                                        gqlapi::Mutation("partialPatch"));
}

std::unique_ptr<cmdline::Command> cmdChangeStatus(cli::Service& svc) {
  return cmdhelper::InputCommand<Event>(svc, "change_status", "Change event's patching status manually",
                                        "Patching status change payload", "PatchingStatusChangeInput!",
                                        gqlapi::Mutation("changePatchingStatus"));
}

}  // namespace

std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc) {
  // Shares the name "event" with CmdDelete() and with the group of CmdEvent(), so the three need
  // different parents to be told apart.
  return eventIDCommand<Event>(svc, "event", "Get single event", gqlapi::Query("event"));
}

// The time range goes to the service as given: it judges the format.
std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("events", "List all events within the specified time range");
  cmd->Long = kListLong;
  const std::string* start = cmdhelper::AddRequiredFlag(*cmd, "start", "Start date");
  const std::string* end = cmdhelper::AddRequiredFlag(*cmd, "end", "End date");
  auto print = cmdhelper::printingHandler<json::List<Event>>(svc, gqlapi::Query("events"));
  // start and end are captured as pointers because the flag values are filled in only when the
  // arguments are parsed; they are read at each run. print is copied in, as the local is gone
  // before the command runs.
  cmd->Run = cmdhelper::WrapHandler(svc, [start, end, print](gqlapi::Vars vars) {
    vars.Set("start_date", "String!", std::string_view(*start));
    vars.Set("end_date", "String!", std::string_view(*end));
    return print(std::move(vars));
  });
  return cmd;
}

std::unique_ptr<cmdline::Command> CmdDelete(cli::Service& svc) {
  // The answer is a bare bool, not an event.
  return eventIDCommand<bool>(svc, "event", "Delete an event", gqlapi::Mutation("deleteEvent"));
}

std::unique_ptr<cmdline::Command> CmdEvent(cli::Service& svc) {
  auto group = cmdhelper::CreateBasicCommand("event", "Perform an operation on an event or event-related resource");
  group->AddCommand(cmdReportGet(svc));
  group->AddCommand(cmdReportGenerate(svc));
  group->AddCommand(cmdReportSendPdf(svc));
  group->AddCommand(cmdReportSendBundlePdf(svc));
  group->AddCommand(cmdScanReportGet(svc));
  group->AddCommand(cmdScan(svc));
  group->AddCommand(cmdApprove(svc));
  group->AddCommand(cmdPartialPatch(svc));
  group->AddCommand(cmdChangeStatus(svc));
  // This command and the next reach across all customers, so they need no configured customer id.
  group->AddCommand(cmdAll(svc));
  group->AddCommand(cmdDashboard(svc));
  return group;
}

}  // namespace vl::cmd::event
