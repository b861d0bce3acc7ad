#include "cmd/commands.hpp"

#include "cli/command_spec.hpp"
#include "cli/printing_handler.hpp"
#include "cmd/apikey/apikey.hpp"
#include "cmd/configure/configure.hpp"
#include "cmd/customer/customers.hpp"
#include "cmd/customer/records.hpp"
#include "cmd/event/all.hpp"
#include "cmd/event/dashboard.hpp"
#include "cmd/event/report.hpp"
#include "cmd/hookoutput/hookoutput.hpp"
#include "cmd/machine/list.hpp"
#include "cmd/root/root.hpp"
#include "cmd/updatelog/updatelog.hpp"
#include "gqlapi/query.hpp"
#include "sdk/machine/machine.hpp"
#include "sdk/notification/notification.hpp"
#include "sdk/pipeline/pipeline.hpp"
#include "sdk/plan/plan.hpp"
#include "sdk/typehelper/event_with_steps.hpp"

namespace vl::cmd {
namespace {

using customer::customerOnboarding;
using customer::installerKey;
using customer::installerKeyMetadata;
using json::List;
using sdk::machine::Machine;
using sdk::notification::NotificationGroup;
using sdk::pipeline::Pipeline;
using sdk::plan::Plan;
using sdk::typehelper::Event;
using enum CustomerRule;

// A fresh result as every printed command starts with: a zero record,
// false, or an empty list (so a null answer prints []).
template <class T>
cli::ResultHolder fresh() {
  // Each instantiation is a plain function that fits ResultFn, so a row stores how to make its
  // result and not the result itself. make_spec calls it for every command it builds, which keeps
  // one command's answer out of another's holder.
  return cli::ResultHolder::of(cli::InitialResult<T>::make());
}

// A list that starts absent, so a null answer prints null.
template <class T>
cli::ResultHolder absent() {
  // Skips InitialResult, which would turn the absent list into an empty one. Only
  // list-installer-keys uses this; the other list rows take fresh and print [] for a null answer.
  return cli::ResultHolder::of(T{});
}

constexpr InputRow no_flags() { return {Input::None}; }
constexpr InputRow id_flag(std::string_view usage) { return {Input::ID, usage}; }
constexpr InputRow event_id_flag() { return {Input::EventID, "Event ID"}; }
constexpr InputRow file_flag(std::string_view usage, std::string_view type) { return {Input::File, usage, type}; }
// Only a span is stored, so the rows must live as long as the table. kTimeRange and kInstallerKey
// are constants at namespace scope and meet this; a temporary array would leave the span dangling.
constexpr InputRow flags(std::span<const FlagRow> rows) { return {Input::Flags, {}, {}, rows}; }

// The first member is the mutation flag: false makes make_operation create a Query, true a
// Mutation. A row with the wrong helper would send the right operation name under the wrong
// GraphQL operation type.
constexpr OperationRow query(std::string_view name) { return {false, name}; }
constexpr OperationRow mutation(std::string_view name) { return {true, name}; }

// The parent stays empty, which is what makes attach_commands hang the group from the root. Groups
// go one level deep: only make_top_level adds members, and it is called for parentless rows alone.
constexpr CommandRow group(std::string_view name, std::string_view short_help) {
  return {.name = name, .short_help = short_help, .input = {Input::Group}};
}

// Only `make` shapes such a command, because make_command returns its result without reading the
// other columns. The customer rule therefore keeps its default, Required, without effect: `create
// apikey` sends even an empty customer id, as its own run function decides.
constexpr CommandRow hand(std::string_view parent, std::string_view name, MakeFn make) {
  return {.parent = parent, .name = name, .input = {Input::Hand}, .make = make};
}

// The time range goes to the service as given: it judges the format.
constexpr FlagRow kTimeRange[] = {{"start", "Start date", "start_date"}, {"end", "End date", "end_date"}};
// Flag and variable are spelled differently because a GraphQL name cannot contain a hyphen: the
// text given to --key-id is sent as key_id.
constexpr FlagRow kInstallerKey[] = {{"key-id", "Installer key ID", "key_id"}};

constexpr std::string_view kListEventsLong =
    "Lists all events which have window_start_time within the time range specified by flags --start and --end.\n"
    "Time range boundaries must be specified in RFC3339 format, e.g. 2019-07-23T16:03:33Z\n";
constexpr std::string_view kGenerateKeyLong =
    "Generate a new installer key for the customer.\n"
    "The new key secret is accessible only once after creation.\n"
    "If a secret is lost or compromised, the key needs to be deleted and a new one should be "
    "generated in its place.\n"
    "Installer keys can be deleted later by their IDs.\n\n"
    "There is a hard limit of 3 installer keys per customer.";
constexpr std::string_view kCheckOnboardingLong =
    "Check the customer's onboarding process status.\n"
    "The possible statuses are:\n- COMPLETE\n- FAILED\n- WAITING\n- PARTIAL";
constexpr std::string_view kListKeysLong =
    "Get a list of all registered installer keys for the customer.\n"
    "Please note that the secrets are not shown in the result of this action. Only the IDs of the "
    "keys are provided.";

// clang-format off
constexpr CommandRow kCommands[] = {
  group("create", "Create an item in the API"),
  hand("create", "apikey", apikey::CmdCreate),
  {"create", "machine", "Create a machine", file_flag("New machine payload", "MachineInput!"),
   mutation("createMachine"), fresh<Machine>, Sent},
  {"create", "notification_group", "Create a notification group",
   file_flag("New notification group payload", "NotificationGroupInput!"),
   mutation("createNotificationGroup"), fresh<NotificationGroup>, Sent},
  {"create", "plan", "Create a plan", file_flag("New plan payload", "PlanInput!"),
   mutation("createPlan"), fresh<Plan>, Sent},
  {"create", "pipeline", "Create a pipeline", file_flag("New pipeline payload", "PipelineInput!"),
   mutation("createPipeline"), fresh<Pipeline>, Sent},

  group("get", "Retrieve a single item from the API"),
  {"get", "event", "Get single event", event_id_flag(), query("event"), fresh<Event>, Required},
  hand("get", "hook_output", hookoutput::CmdGet),
  {"get", "machine", "Get single machine", id_flag("Machine ID"), query("machine"), fresh<Machine>, Required},
  {"get", "notification_group", "Get single notification group", id_flag("Notification group ID"),
   query("notificationGroup"), fresh<NotificationGroup>, Required},
  {"get", "pipeline", "Get a single pipeline", id_flag("Pipeline ID"), query("pipeline"), fresh<Pipeline>, Required},
  {"get", "plan", "Get a single plan", id_flag("Plan ID"), query("plan"), fresh<Plan>, Required},
  hand("get", "update_log", updatelog::CmdGet),

  group("list", "Retrive multiple items from the API"),
  hand("list", "customers", customer::CmdList),
  {"list", "events", "List all events within the specified time range", flags(kTimeRange),
   query("events"), fresh<List<Event>>, Required, kListEventsLong},
  {"list", "notification_groups", "List notification groups", no_flags(),
   query("notificationGroups"), fresh<List<NotificationGroup>>, Required},
  {"list", "pipelines", "List pipelines", no_flags(), query("pipelines"), fresh<List<Pipeline>>, Required},
  {"list", "plans", "List plans", no_flags(), query("plans"), fresh<List<Plan>>, Required},
  hand("list", "machines", machine::CmdList),

  group("update", "Update an item in the API"),
  {"update", "machine", "Update a machine", file_flag("Machine payload", "MachineUpdateInput!"),
   mutation("updateMachine"), fresh<Machine>, Sent},
  {"update", "notification_group", "Update a notification group",
   file_flag("Notification group payload", "NotificationGroupUpdateInput!"),
   mutation("updateNotificationGroup"), fresh<NotificationGroup>, Sent},
  {"update", "plan", "Update a plan", file_flag("Plan payload", "PlanUpdateInput!"),
   mutation("updatePlan"), fresh<Plan>, Sent},
  {"update", "pipeline", "Update a pipeline", file_flag("Pipeline payload", "PipelineUpdateInput!"),
   mutation("updatePipeline"), fresh<Pipeline>, Sent},

  group("delete", "Delete an item from the API"),
  {"delete", "machine", "Delete a machine", id_flag("Machine ID"), mutation("deleteMachine"), fresh<bool>, Required},
  {"delete", "notification_group", "Delete a notification group", id_flag("Notification group ID"),
   mutation("deleteNotificationGroup"), fresh<bool>, Required},
  {"delete", "plan", "Delete a plan", id_flag("Plan ID"), mutation("deletePlan"), fresh<bool>, Required},
  {"delete", "pipeline", "Delete a pipeline", id_flag("Pipeline ID"), mutation("deletePipeline"), fresh<bool>,
   Required},
  {"delete", "event", "Delete an event", event_id_flag(), mutation("deleteEvent"), fresh<bool>, Required},

  group("event", "Perform an operation on an event or event-related resource"),
  {"event", "get_report", "Get event report", event_id_flag(), query("eventReport"), nullptr, Required, {},
   event::createReportHandler},
  {"event", "generate_report", "Start event report generation asynchronously", event_id_flag(),
   mutation("generateEventReport"), fresh<bool>, Required},
  {"event", "send_pdf_report", "Send event report PDF to the user's email", file_flag("Report payload", "ReportInput!"),
   mutation("sendPdfReport"), fresh<bool>, Sent},
  {"event", "send_bundle_pdf_report", "Send multiple events bundle report PDF to the user's email",
   file_flag("Bundle report payload", "BundleReportInput!"), mutation("sendBundlePdfReport"), fresh<bool>, Sent},
  {"event", "get_scan_report", "Get scan event report", event_id_flag(), query("eventScanReport"), nullptr, Required,
   {}, event::createReportHandler},
  {"event", "create_scan_event", "Create scan event associated with given event", event_id_flag(),
   mutation("eventScan"), fresh<Event>, Required},
  {"event", "approve", "Approve event", event_id_flag(), mutation("approveEvent"), fresh<Event>, Required},
  {"event", "partial_patch", "Start partial patching for finished event",
   file_flag("Partial patching payload", "PartialPatchInput!"), mutation("partialPatch"), fresh<Event>, Sent},
  {"event", "change_status", "Change event's patching status manually",
   file_flag("Patching status change payload", "PatchingStatusChangeInput!"), mutation("changePatchingStatus"),
   fresh<Event>, Sent},
  hand("event", "all", event::cmdAll),
  hand("event", "dashboard", event::cmdDashboard),

  group("plan", "Perform an operation on a plan or plan-related resource"),
  {"plan", "force_update", "Force update given plan", id_flag("Plan ID"), mutation("forceRunPlan"), fresh<Event>,
   Required},

  group("pipeline", "Perform an operation on a pipeline or pipeline-related resource"),
  {"pipeline", "force_update", "Force update given pipeline", id_flag("Pipeline ID"), mutation("forceRunPipeline"),
   fresh<List<Event>>, Required},
  {"pipeline", "move_plan", "Move a plan to a pipeline",
   file_flag("Plan to pipeline moving settings", "MovePlanToPipelineInput!"), mutation("movePlanToPipeline"),
   fresh<Pipeline>, Sent},

  // Onboarding creates the customer: there is no customer id to add to the
  // file's JSON, which goes out unchanged.
  group("customer", "Commands related to customer on-boarding process"),
  {"customer", "onboard", "Onboard a new customer", file_flag("A JSON file containing customer data",
   "OnboardCustomerInput!"), mutation("onboardCustomer"), fresh<customerOnboarding>, Omitted},
  {"customer", "generate-installer-key", "Generate a new installer key for the customer", no_flags(),
   mutation("generateInstallerKey"), fresh<installerKey>, Sent, kGenerateKeyLong},
  {"customer", "delete-installer-key", "Delete an installer key by its ID", flags(kInstallerKey),
   mutation("deleteInstallerKey"), fresh<bool>, Sent},
  {"customer", "check-onboarding", "Check the customer's onboarding process status", no_flags(),
   query("checkCustomerOnboarding"), fresh<customerOnboarding>, Sent, kCheckOnboardingLong},
  {"customer", "list-installer-keys", "Get a list of all registered installer keys for the customer", no_flags(),
   query("listInstallerKeys"), absent<List<installerKeyMetadata>>, Sent, kListKeysLong},

  hand("", "configure", configure::CmdConfigure),
  hand("", "bash_completion", root::bashCompCmd),
  hand("", "version", root::versionCmd),
};
// clang-format on

std::shared_ptr<cli::Option> required_flag(std::string_view flag, std::string_view usage, std::string_view var,
                                           std::string_view type) {
  // The option gets its own copies of the row's texts. For `get event` the arguments are "id",
  // "Event ID", "event_id" and "String!", so the text of --id travels as the variable event_id.
  return std::make_shared<cli::Option>(cli::Option{
      .Flag = std::string(flag),
      .Usage = std::string(usage),
      .VarName = std::string(var),
      .VarType = std::string(type),
  });
}

// Both branches convert to a pointer to the const base class, so the spec can hold either kind of
// operation in one field.
std::shared_ptr<const gqlapi::Operation> make_operation(const OperationRow& operation) {
  if (operation.mutation) return std::make_shared<gqlapi::Mutation>(std::string(operation.name));
  return std::make_shared<gqlapi::Query>(std::string(operation.name));
}

// Translates a thin row into the spec BuildCommand takes. For `delete plan` that is the mutation
// deletePlan, a result that starts as false, a required customer id and one option, --id, sent as
// `id`. Group and Hand rows must not come here, since they have no operation name.
cli::CommandSpec make_spec(cli::Service& svc, const CommandRow& row) {
  // The three customer rules become two switches. Required sets only require_customer_id, Omitted
  // sets only IgnoreImplicitCustomerID, and Sent leaves both false, so the id is added without a
  // check that it is set. A row without a result function gets an empty holder and needs a handler
  // to deal with the answer.
  cli::CommandSpec spec{
      .Name = std::string(row.name),
      .DescShort = std::string(row.short_help),
      .DescLong = std::string(row.long_help),
      .Operation = make_operation(row.operation),
      .Result = row.result != nullptr ? row.result() : cli::ResultHolder(),
      .Out = &svc.Output,
      .IgnoreImplicitCustomerID = row.customer == Omitted,
      .require_customer_id = row.customer == Required,
  };
  // `event get_report` and `event get_scan_report` share one handler maker, so the operation name
  // passed here is what tells them apart: eventReport for the first, eventScanReport for the
  // second.
  if (row.handler != nullptr) spec.handler = row.handler(svc, std::string(row.operation.name));
  const InputRow& input = row.input;
  // Every kind is spelled out and there is no default, so a compiler that warns about unhandled
  // enumerators points here when Input gains a value.
  switch (input.kind) {
    case Input::ID:
      spec.Options.push_back(required_flag("id", input.usage, "id", "String!"));
      break;
    case Input::EventID:
      // The user still types --id; only the variable differs from the ID case, because these
      // operations take `event_id`.
      spec.Options.push_back(required_flag("id", input.usage, "event_id", "String!"));
      break;
    case Input::File:
      // The file goes into its own field and not into Options, as its value is the JSON read from
      // the file and not the flag's text. The type comes from the row, such as "PlanInput!" for
      // `create plan`.
      spec.FileOption = required_flag("file", input.usage, "input", input.type);
      break;
    case Input::Flags:
      for (const FlagRow& flag : input.flags) {
        // Options are added in row order. `list events` gets --start, sent as start_date, and then
        // --end, sent as end_date, both as plain text that is not parsed here.
        spec.Options.push_back(required_flag(flag.flag, flag.usage, flag.var, "String!"));
      }
      break;
    // Group and Hand are listed only for completeness, as make_command handles them earlier. None
    // adds no option, so such a command sends at most the customer id.
    case Input::Group:
    case Input::Hand:
    case Input::None:
      break;
  }
  return spec;
}

}  // namespace

// The span views the constant table itself, so it and references to its rows stay valid for the
// whole run.
std::span<const CommandRow> command_table() { return kCommands; }

std::unique_ptr<cmdline::Command> make_command(cli::Service& svc, const CommandRow& row) {
  switch (row.input.kind) {
    case Input::Group:
      return cli::CreateBasicCommand(std::string(row.name), std::string(row.short_help));
    case Input::Hand:
      // The pointer is called unchecked: a row of kind Hand must have a maker, which the `hand`
      // helper takes as an argument.
      return row.make(svc);
    default:
      // Reached by None, ID, EventID, File and Flags, the kinds whose whole behaviour is described
      // by the row.
      return cli::BuildCommand(svc, make_spec(svc, row));
  }
}

namespace {

// The command of a top-level row, with its members when it is a group.
std::unique_ptr<cmdline::Command> make_top_level(cli::Service& svc, const CommandRow& top) {
  std::unique_ptr<cmdline::Command> cmd = make_command(svc, top);
  // A top-level command that is no group, such as `version`, is complete at this point.
  if (top.input.kind != Input::Group) return cmd;
  // Members are matched by parent name, not by position, so they need not stand next to their
  // group, but table order decides the order in which they are added. A row whose parent matches
  // no group is never attached. `create plan` and the group `plan` do not clash, because only the
  // parent column is compared.
  for (const CommandRow& row : kCommands) {
    if (row.parent == top.name) cmd->add_command(make_command(svc, row));
  }
  return cmd;
}

}  // namespace

void attach_commands(cmdline::Command& root, cli::Service& svc) {
  for (const CommandRow& row : kCommands) {
    // Rows with a parent are left to make_top_level, which adds them when their group is built.
    if (!row.parent.empty()) continue;
    // Only the name is copied now; the command is built when the maker is called. `row` is itself
    // a reference to a table element, so capturing it by reference stays valid after the loop
    // ends. Looping over copies of the rows would leave the maker with a dangling reference.
    root.add_lazy_command(std::string(row.name), [&svc, &row] { return make_top_level(svc, row); });
  }
}

}  // namespace vl::cmd
