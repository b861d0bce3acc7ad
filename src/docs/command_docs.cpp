/*
 * Holds the prose and sample runs that the manual pages show for the commands, as one table built
 * in memory, and looks entries up in it by command path. The first call of either public function
 * builds the table and later calls read the same one, so the pointers and references handed out
 * stay good until the program ends. The texts are templates: they still carry the placeholders
 * @DATADIR@, @CONFIG@ and @VERSION@, which docs.cpp fills in when it renders a page. A lookup that
 * finds nothing gives null, and the page then lacks description and examples.
 */
#include "docs/command_docs.hpp"

#include <algorithm>

namespace vl::docs {
namespace {

// The sample payloads, as installed.
std::string sample(std::string_view name) {
  // The path starts with the placeholder, not with a real directory: sample("plan.json") gives
  // "@DATADIR@/doc/vl-mendora-cli/examples/plan.json", and with_data_dir in docs.cpp turns that
  // into "/usr/share/doc/vl-mendora-cli/examples/plan.json" when the pages are made for
  // /usr/share. The result is therefore text for a page and cannot be opened as a file before that
  // step. The string is built in parentheses because a string_view does not convert to std::string
  // by itself.
  std::string path(kExamplesDir);
  // kExamplesDir ends without a slash, so the separator is added here, and `name` must be a bare
  // file name such as "machine.json". A name with a leading slash would show a double slash in the
  // printed command.
  path += '/';
  // Appending works directly on the string_view, without a temporary string. The name is not
  // checked against the installed files: a misspelt one still gives a page, but with an example
  // that names a file the reader does not have. Rename a sample payload and its call in make_docs
  // together.
  path += name;
  return path;
}

// The time range shared by the examples of `event all` and `event dashboard`, so that both show
// the same period; `list events` spells out a shorter one of its own. It covers November and
// December 2026 and so takes in the sample events, whose times in the table lie on 2026-11-01.
// Being a string object at namespace scope, it is constructed during program start-up, and
// make_docs reads it: command_docs must not be called from the initializer of a global in another
// source file, which may run earlier.
const std::string kRange = "--start 2026-11-01T00:00:00Z --end 2026-12-31T23:59:59Z";

// Builds the table from positional initializers: path, about, examples, and within an example
// intro, command line, output. These are strings, so two swapped members still compile and only
// show up on the page. The path must be what sub_path in docs.cpp yields, words joined by single
// spaces, or the entry is never found. Placeholders are filled in by place: @DATADIR@ and @CONFIG@
// in `about` and in command lines, @VERSION@ in outputs, and there only its first occurrence. An
// intro is used as it stands, so a placeholder there would reach the reader.
std::vector<CommandDoc> make_docs() {
  // Neighbouring literals are joined before any +, so each piece needs its own space at the seam,
  // and a lost comma would merge two members. Groups such as "get" have empty examples and get no
  // Examples section. Sample values must agree: timestamp 1793498410000 is 2026-11-01T02:00:10Z in
  // milliseconds, the same moment as start_time. Dashboard columns are as wide as their longest
  // cell plus four spaces, so "ev-4" and "ID" are both padded to 8. In the configure example,
  // three empty lines keep host, domain and client id, then come the key and the customer.
  return {
      {"",
       "vl-mendora-cli reads and changes the objects of the Mendora patching service from a shell: machines, "
       "patching plans, pipelines of plans, notification groups, patching events and their reports, hook outputs, "
       "update logs, customers, installer keys and API keys.\n\n"
       "Every command sends one or more GraphQL requests over HTTPS to the service and prints the answer on "
       "standard output, as JSON indented by four spaces unless its page says otherwise, so that it can be read "
       "by a person or handed to a program. Commands are grouped by what they do (get, list, create, update, "
       "delete) or by the object they act on (event, plan, pipeline, customer); each command has a page of its "
       "own, named after its path, for example vl-mendora-cli-get-machine(1).\n\n"
       "Requests are signed with an API key when one is set, else with an OAuth token from a login in the "
       "browser, which is kept in the token file and renewed when it expires. Run vl-mendora-cli configure once "
       "to store the settings; vl-mendora-cli help COMMAND or COMMAND --help shows the help of any command.",
       {{"The machines of the configured customer:", "vl-mendora-cli list machines",
         "[\n    {\n        \"id\": \"m-0001\",\n        \"customer_id\": \"c-1\",\n...\n"}}},

      // The verb groups.
      {"get",
       "The get commands fetch one object of the service by its id and print it as a JSON object. An object "
       "that does not exist prints as a record with empty members.",
       {}},
      {"list",
       "The list commands fetch every object of a kind that the configured customer has (events within a time "
       "range) and print them as one JSON array.",
       {}},
      {"create",
       "The create commands send a new object, read as JSON from the file named by --file, and print the object "
       "as the service stored it. Sample payloads are installed in " +
           std::string(kExamplesDir) + ".",
       {}},
      {"update",
       "The update commands send changed members of an object, read as JSON from the file named by --file (the "
       "payload names the object by its id), and print the object as the service stored it.",
       {}},
      {"delete",
       "The delete commands remove one object by its id and print true when the service removed it, false "
       "otherwise.",
       {}},
      {"event",
       "A patching event is one scheduled or finished run of a plan against a set of machines. The event commands "
       "approve events, start scans and partial patchings, change a status by hand, fetch and send reports, and "
       "list the events of all customers.",
       {}},
      {"plan",
       "A plan says which machines are patched when and how. The plan group holds the operations on a plan.",
       {}},
      {"pipeline",
       "A pipeline runs plans one after another, as the steps of a staged roll-out. The pipeline group holds the "
       "operations on a pipeline.",
       {}},
      {"customer",
       "The customer commands on-board a new customer and manage the installer keys with which the service's "
       "agent is installed on the customer's machines.",
       {}},

      // get
      {"get event",
       "Prints one patching event of the configured customer with its machines, hooks and status.",
       {{"", "vl-mendora-cli get event --id ev-6",
         "{\n    \"id\": \"ev-6\",\n    \"customer_id\": \"c-1\",\n...\n    \"plan_id\": \"plan-1\",\n    "
         "\"pipeline_id\": \"pipe-1\",\n...\n"}}},
      {"get hook_output",
       "Prints what a hook printed when it ran: the hook's exit code and message. An event hook (pre_N, post_N) "
       "ran once for the event; a host hook (pre_host_N, post_host_N) ran on each machine, so --machine names the "
       "machine whose run is shown. N counts the hooks of the plan from 0.",
       {{"The first pre-patching hook of an event:", "vl-mendora-cli get hook_output --event ev-1 --name pre_0",
         "{\n    \"code\": 0,\n    \"message\": \"drained 2 nodes\",\n    \"hook\": {\n        \"type\": \"script\",\n "
         "       \"source\": \"s3://acme-hooks/drain.sh\",\n        \"name\": \"drain\"\n    }\n}\n"},
        {"The first host hook, as it ran on one machine:",
         "vl-mendora-cli get hook_output --event ev-1 --name pre_host_0 --machine m-0001",
         "{\n    \"code\": 0,\n    \"message\": \"service stopped\",\n    \"hook\": {\n        \"type\": \"script\",\n "
         "       \"source\": \"systemctl stop app\",\n        \"name\": \"stop app\"\n    }\n}\n"}}},
      {"get machine",
       "Prints one machine of the configured customer: its access settings, patching settings, last "
       "patching and the agent's report.",
       {{"", "vl-mendora-cli get machine --id m-0001",
         "{\n    \"id\": \"m-0001\",\n    \"customer_id\": \"c-1\",\n...\n    \"name\": \"acme-web-0001\",\n...\n"}}},
      {"get notification_group",
       "Prints one notification group: who is told about which patching events, and how.",
       {{"", "vl-mendora-cli get notification_group --id ng-1",
         "{\n    \"id\": \"ng-1\",\n    \"customer_id\": \"c-1\",\n    \"name\": \"Web team\",\n...\n"}}},
      {"get pipeline",
       "Prints one pipeline with its steps and the plans of each step.",
       {{"", "vl-mendora-cli get pipeline --id pipe-1",
         "{\n    \"id\": \"pipe-1\",\n    \"customer_id\": \"c-1\",\n    \"cron_window_start\": \"0 2 * * SAT\",\n    "
         "\"time_zone\": \"Europe/Berlin\",\n...\n"}}},
      {"get plan",
       "Prints one patching plan: its schedule, machines, hooks and patching settings.",
       {{"", "vl-mendora-cli get plan --id plan-1",
         "{\n    \"id\": \"plan-1\",\n    \"customer_id\": \"c-1\",\n    \"cron_window_start\": \"0 2 * * SUN\",\n    "
         "\"time_zone\": \"Europe/Berlin\",\n...\n"}}},
      {"get update_log",
       "Prints the update log of one machine in one event: the commands the agent ran and their results. "
       "--output prints the raw text the package manager wrote instead of the JSON record; --with-partials "
       "includes the partial patchings of the event.",
       {{"", "vl-mendora-cli get update_log --event ev-1 --machine m-0001",
         "{\n    \"machine_id\": \"m-0001\",\n    \"timestamp\": 1793498410000,\n    \"date\": \"2026-11-01\",\n    "
         "\"command_id\": \"cmd-4f1a\",\n    \"status\": \"SUCCESS\",\n    \"event_id\": \"ev-1\",\n    "
         "\"created_at\": \"2026-11-01T02:00:10Z\",\n    \"updated_at\": \"2026-11-01T02:20:31Z\",\n    "
         "\"start_time\": \"2026-11-01T02:00:10Z\",\n    \"end_time\": \"2026-11-01T02:20:31Z\"\n}\n"},
        {"The raw output, as the package manager wrote it:",
         "vl-mendora-cli get update_log --event ev-1 --machine m-0001 --output",
         "Reading package lists...\nThe following packages will be upgraded:\n  libc6 openssl\n2 upgraded, 0 newly "
         "installed, 0 to remove and 0 not upgraded.\n\n"}}},

      // list
      {"list customers",
       "Prints the customers the caller may act for, with their ids and names.",
       {{"", "vl-mendora-cli list customers",
         "[\n    {\n        \"id\": \"c-1\",\n        \"name\": \"Acme Corp\"\n    },\n    {\n        \"id\": "
         "\"c-2\",\n        \"name\": \"Globex\"\n    },\n...\n"}}},
      {"list events",
       "Prints the patching events of the configured customer whose window lies in the range from --start to "
       "--end (RFC 3339 time stamps).",
       {{"", "vl-mendora-cli list events --start 2026-11-01T00:00:00Z --end 2026-11-30T23:59:59Z",
         "[\n    {\n        \"id\": \"ev-1\",\n        \"customer_id\": \"c-1\",\n...\n"}}},
      {"list machines",
       "Prints every machine of the configured customer as one JSON array, fetched from the service 1000 "
       "machines at a time; null when there are none. Nothing is printed unless every page arrived. While a long "
       "listing runs on a terminal, a line on standard error counts the pages and machines read so far; it is "
       "erased before the list is printed and never written when standard error is not a terminal.",
       {{"", "vl-mendora-cli list machines",
         "[\n    {\n        \"id\": \"m-0001\",\n        \"customer_id\": \"c-1\",\n...\n"}}},
      {"list notification_groups",
       "Prints the notification groups of the configured customer.",
       {{"", "vl-mendora-cli list notification_groups",
         "[\n    {\n        \"id\": \"ng-1\",\n        \"customer_id\": \"c-1\",\n        \"name\": \"Web "
         "team\",\n...\n"}}},
      {"list pipelines",
       "Prints the pipelines of the configured customer with their steps.",
       {{"", "vl-mendora-cli list pipelines",
         "[\n    {\n        \"id\": \"pipe-1\",\n        \"customer_id\": \"c-1\",\n...\n"}}},
      {"list plans",
       "Prints the patching plans of the configured customer.",
       {{"", "vl-mendora-cli list plans",
         "[\n    {\n        \"id\": \"plan-1\",\n        \"customer_id\": \"c-1\",\n...\n"}}},

      // create
      {"create apikey",
       "Creates an API key for the configured customer and prints it with its secret. The secret is shown only "
       "this once: keep it, for example with vl-mendora-cli configure or in MD_API_KEY.",
       {{"", "vl-mendora-cli create apikey --name ci",
         "{\n    \"id\": \"key-...\n    \"secret\": \"sbx-...\n    \"expires_at\": \"...\n}\n"}}},
      {"create machine",
       "Adds a machine, described by the JSON object in the file, to the configured customer.",
       {{"", "vl-mendora-cli create machine --file " + sample("machine.json"),
         "{\n    \"id\": \"m-new-...\n    \"customer_id\": \"c-1\",\n...\n    \"name\": \"build-agent-01\",\n    "
         "\"description\": \"A machine registered by hand\",\n...\n"}}},
      {"create notification_group",
       "Creates a notification group from the JSON object in the file.",
       {{"", "vl-mendora-cli create notification_group --file " + sample("notification_group.json"),
         "{\n    \"id\": \"ng-...\n    \"customer_id\": \"c-1\",\n    \"name\": \"Platform team\",\n...\n"}}},
      {"create pipeline",
       "Creates a pipeline, its steps and their plans given in the file.",
       {{"", "vl-mendora-cli create pipeline --file " + sample("pipeline.json"),
         "{\n    \"id\": \"pipe-...\n    \"customer_id\": \"c-1\",\n    \"cron_window_start\": \"0 3 * * "
         "SAT\",\n...\n"}}},
      {"create plan",
       "Creates a patching plan from the JSON object in the file.",
       {{"", "vl-mendora-cli create plan --file " + sample("plan.json"),
         "{\n    \"id\": \"plan-...\n    \"customer_id\": \"c-1\",\n    \"cron_window_start\": \"0 4 * * "
         "SUN\",\n...\n"}}},

      // update
      {"update machine",
       "Changes a machine; the file's object names it by its id.",
       {{"", "vl-mendora-cli update machine --file " + sample("machine-update.json"),
         "{\n    \"id\": \"m-0002\",\n...\n    \"description\": \"Front-end web server\",\n...\n"}}},
      {"update notification_group",
       "Changes a notification group; the file's object names it by its id.",
       {{"", "vl-mendora-cli update notification_group --file " + sample("notification_group-update.json"),
         "{\n    \"id\": \"ng-1\",\n...\n        \"WARNING\",\n...\n"}}},
      {"update pipeline",
       "Changes a pipeline; the file's object names it by its id.",
       {{"", "vl-mendora-cli update pipeline --file " + sample("pipeline-update.json"),
         "{\n    \"id\": \"pipe-1\",\n...\n    \"description\": \"Test first, then production, a day "
         "apart\",\n...\n"}}},
      {"update plan",
       "Changes a patching plan; the file's object names it by its id.",
       {{"", "vl-mendora-cli update plan --file " + sample("plan-update.json"),
         "{\n    \"id\": \"plan-1\",\n...\n    \"description\": \"Security updates for the web fleet, Sundays "
         "02:00\",\n...\n"}}},

      // delete
      {"delete event",
       "Removes a patching event of the configured customer. Prints true when the service removed it, false otherwise.",
       {{"", "vl-mendora-cli delete event --id ev-8", "true\n"}}},
      {"delete machine",
       "Removes a machine from the configured customer. Prints true when the service removed it, false otherwise.",
       {{"", "vl-mendora-cli delete machine --id m-2400", "true\n"}}},
      {"delete notification_group",
       "Removes a notification group of the configured customer; its members are no longer told about events. Prints "
       "true when the service removed it, false otherwise.",
       {{"", "vl-mendora-cli delete notification_group --id ng-2", "true\n"}}},
      {"delete pipeline",
       "Removes a pipeline of the configured customer. Prints true when the service removed it, false otherwise.",
       {{"", "vl-mendora-cli delete pipeline --id pipe-3", "true\n"}}},
      {"delete plan",
       "Removes a patching plan of the configured customer. Prints true when the service removed it, false otherwise.",
       {{"", "vl-mendora-cli delete plan --id plan-2", "true\n"}}},

      // event
      {"event all",
       "Prints, as one JSON array, the events of all customers whose window lies in the range from --start to "
       "--end, optionally only those in the patching status --status. It needs no configured customer.",
       {{"", "vl-mendora-cli event all " + kRange,
         "[\n    {\n        \"id\": \"ev-1\",\n        \"customer_id\": \"c-1\",\n...\n"}}},
      {"event approve",
       "Approves an event that waits for approval, so that it runs in its window, and prints the "
       "event.",
       {{"", "vl-mendora-cli event approve --id ev-2",
         "{\n    \"id\": \"ev-2\",\n...\n    \"patching_status\": \"SCHEDULED\",\n...\n"}}},
      {"event change_status",
       "Sets the patching status of an event by hand, as given in the file, and prints the event.",
       {{"", "vl-mendora-cli event change_status --file " + sample("change_status.json"),
         "{\n    \"id\": \"ev-7\",\n...\n    \"patching_status\": \"FINISHED\",\n...\n"}}},
      {"event create_scan_event",
       "Creates a scan event for an event: the machines report their missing updates without being patched. "
       "Prints the new event.",
       {{"", "vl-mendora-cli event create_scan_event --id ev-3",
         "{\n    \"id\": \"ev-new-...\n    \"customer_id\": \"c-1\",\n...\n    \"name\": \"Weekly Linux "
         "(scan)\",\n...\n"}}},
      {"event dashboard",
       "Prints the events of all customers in the range from --start to --end as text in columns, one event a "
       "line under a header line, for a quick look in a terminal. --fields names the members shown, in order: "
       "ID, CustomerID, WindowStartTime, WindowEndTime, PlanID, PipelineID, Machines, MachinesTagStr, "
       "PatchingStatus, PreHooks, PostHooks, DryRun, Name, UpcomingNotificationTime, NotificationSent, Errors, "
       "StartTime, EndTime. Absent values show as <nil>. It needs no configured customer.",
       {{"", "vl-mendora-cli event dashboard " + kRange + " --status FAILED --fields ID,CustomerID,PatchingStatus,Name",
         "ID      CustomerID    PatchingStatus    Name\nev-4    c-1           FAILED            Canary\n"}}},
      {"event generate_report",
       "Starts making the report of an event; the service makes it in the background. Prints true when it "
       "started.",
       {{"", "vl-mendora-cli event generate_report --id ev-1", "true\n"}}},
      {"event get_report",
       "Prints the patching report of an event: per machine, the updates installed and failed.",
       {{"", "vl-mendora-cli event get_report --id ev-1",
         "{\n    \"id\": \"ev-1\",\n    \"customer_id\": \"c-1\",\n...\n"}}},
      {"event get_scan_report",
       "Prints the report of a scan event: per machine, the updates missing.",
       {{"", "vl-mendora-cli event get_scan_report --id ev-1",
         "{\n    \"id\": \"ev-5\",\n    \"customer_id\": \"c-1\",\n...\n    \"dry_run\": true,\n...\n"}}},
      {"event partial_patch",
       "Starts patching again, for the machines given in the file, an event that has finished. Prints the new "
       "event.",
       {{"", "vl-mendora-cli event partial_patch --file " + sample("partial_patch.json"),
         "{\n    \"id\": \"ev-new-...\n    \"customer_id\": \"c-1\",\n...\n"}}},
      {"event send_bundle_pdf_report",
       "Sends one PDF report of several events, given in the file, to the e-mail addresses in the file. Prints "
       "true when the service accepted it.",
       {{"", "vl-mendora-cli event send_bundle_pdf_report --file " + sample("bundle_report.json"), "true\n"}}},
      {"event send_pdf_report",
       "Sends the PDF report of an event to the e-mail addresses given in the file. Prints true when the service "
       "accepted it.",
       {{"", "vl-mendora-cli event send_pdf_report --file " + sample("report.json"), "true\n"}}},

      // plan, pipeline
      {"plan force_update",
       "Runs a plan now instead of in its next window, and prints the event that was started.",
       {{"", "vl-mendora-cli plan force_update --id plan-1",
         "{\n    \"id\": \"ev-new-...\n    \"customer_id\": \"c-1\",\n...\n    \"plan_id\": \"plan-1\",\n    "
         "\"run_immediately\": true,\n...\n"}}},
      {"pipeline force_update",
       "Runs a pipeline now instead of in its next window, and prints the events that were started, one per step.",
       {{"", "vl-mendora-cli pipeline force_update --id pipe-1",
         "[\n    {\n        \"id\": \"ev-new-...\n        \"customer_id\": \"c-1\",\n...\n        \"pipeline_id\": "
         "\"pipe-1\",\n...\n"}}},
      {"pipeline move_plan",
       "Moves a plan into a step of a pipeline, as the file says, and prints the changed pipeline.",
       {{"", "vl-mendora-cli pipeline move_plan --file " + sample("move_plan.json"),
         "{\n    \"id\": \"pipe-1\",\n...\n            \"name\": \"Canary\",\n...\n"}}},

      // customer
      {"customer check-onboarding",
       "Prints how far the on-boarding of the configured customer has come.",
       {{"", "vl-mendora-cli customer check-onboarding",
         "{\n    \"customer_id\": \"c-1\",\n    \"customer_name\": \"Acme Corp\",\n    \"status\": \"COMPLETE\",\n    "
         "\"logs_encryption\": true,\n    \"logs_region\": \"eu-west-1\"\n}\n"}}},
      {"customer delete-installer-key",
       "Revokes an installer key. Prints true when it was removed.",
       {{"", "vl-mendora-cli customer delete-installer-key --key-id ik-1", "true\n"}}},
      {"customer generate-installer-key",
       "Makes a new installer key for the configured customer and prints it with its secret, which the agent's "
       "installer is given on each machine.",
       {{"", "vl-mendora-cli customer generate-installer-key",
         "{\n    \"customer_id\": \"c-1\",\n    \"key_id\": \"ik-...\n    \"secret\": \"...\n}\n"}}},
      {"customer list-installer-keys",
       "Prints the installer keys of the configured customer, without their "
       "secrets.",
       {{"", "vl-mendora-cli customer list-installer-keys",
         "[\n    {\n        \"customer_id\": \"c-1\",\n        \"key_id\": \"ik-...\n...\n"}}},
      {"customer onboard",
       "Creates a new customer from the JSON object in the file and starts its on-boarding. It does not use the "
       "configured customer id.",
       {{"", "vl-mendora-cli customer onboard --file " + sample("onboard.json"),
         "{\n    \"customer_id\": \"c-new-...\n    \"customer_name\": \"Hooli\",\n    \"status\": "
         "\"WAITING\",\n...\n"}}},

      // The rest.
      {"configure",
       "Asks, one question after another, for the settings and saves them in the configuration file (the file "
       "named by --config, else @CONFIG@), created owner-only (mode 0600). The questions are: API "
       "host, OAuth domain URL and OAuth Client ID (in a production build only those without a built-in value), "
       "the API key (optional) and the customer id. Each shows the current value as its default: Enter keeps "
       "it, and a setting cannot be emptied here. The API key's default is shown masked.\n\n"
       "Before the customer id is asked, the program prints \"Fetching customers, please wait...\" and fetches "
       "the customers the caller may act for, with the settings in effect when the command started (an API key "
       "typed at the prompt is not used for this request). At the customer id prompt, TAB offers the customers "
       "whose name contains the word typed, and only the id of a fetched customer is accepted. Nothing is "
       "written unless every answer was given and the customers were fetched.\n\n"
       "When standard input is not a terminal, the answers are read line by line, one per question, an empty "
       "line keeping the current value. Give the API key for the customer fetch in the environment, since the "
       "key typed as an answer is only saved.",
       {{"Keeps the host, the OAuth domain and client id, sets a new API key and picks the customer c-1 with "
         "answers from a pipe (a development build asks all five questions), then shows the two settings in the "
         "file:",
         "printf '\\n\\n\\nNEW-KEY\\nc-1\\n' | vl-mendora-cli configure >/dev/null && "
         "grep -E '^(api-key|customer-id):' @CONFIG@",
         "api-key: NEW-KEY\ncustomer-id: c-1\n"}}},
      {"bash_completion",
       "The script completes command names, the flags of each command (a flag already given is not offered "
       "again), the values the program knows (log levels, the dashboard's field names after the last comma, hook "
       "name forms, command paths after help) and file names for --file and --config.\n\n"
       "The completion of each shell is installed with the program, and a new shell loads it as follows.\n\n"
       "bash: @DATADIR@/bash-completion/completions/vl-mendora-cli, loaded on demand by bash-completion, which looks "
       "in ~/.local/share and the directories of XDG_DATA_DIRS (/usr/local/share and /usr/share by default). "
       "Installed elsewhere, or without bash-completion, add to ~/.bashrc:\n"
       "  source <(vl-mendora-cli bash_completion)\n\n"
       "zsh: @DATADIR@/zsh/vendor-completions/_vl-mendora-cli, found when its directory is in fpath before compinit "
       "runs; Debian's zsh has /usr/share/zsh/vendor-completions there. Installed elsewhere, add to ~/.zshrc, in "
       "place of any compinit line:\n"
       "  fpath=(@DATADIR@/zsh/vendor-completions $fpath)\n"
       "  autoload -Uz compinit && compinit\n\n"
       "fish: @DATADIR@/fish/vendor_completions.d/vl-mendora-cli.fish, loaded on demand by fish, which looks in "
       "/usr/share/fish/vendor_completions.d, ~/.local/share/fish/vendor_completions.d and fish/vendor_completions.d "
       "below each directory of XDG_DATA_DIRS. Installed elsewhere, add to ~/.config/fish/config.fish:\n"
       "  source @DATADIR@/fish/vendor_completions.d/vl-mendora-cli.fish",
       {{"", "vl-mendora-cli bash_completion", "# bash completion for vl-mendora-cli\n...\n"},
        {"Loads the completion into the running bash, for this shell only:",
         "source <(vl-mendora-cli bash_completion) && complete -p vl-mendora-cli", "complete ...\n"}}},
      {"version",
       "Prints the version of the program, the letter v and three numbers, as the package and the service's support "
       "know it.",
       {{"", "vl-mendora-cli version", "@VERSION@\n"}}},
      {"help",
       "Without a command, help prints the help of the program.",
       {{"", "vl-mendora-cli help get machine",
         "Get single machine\n\nUsage:\n  vl-mendora-cli get machine [flags]\n\nFlags:\n  -h, --help        help for "
         "machine\n      --id string   Machine ID\n...\n"}}},
  };
}

}  // namespace

// Gives the whole table by reference, for callers that walk through it; find_command_doc goes
// through here too, so both see the same objects. Nothing in this file changes the table after it
// is built, and the const reference keeps callers from doing so, which is what lets pointers into
// it be kept. A caller that needs a text with its placeholders filled in must work on a copy, as
// docs.cpp does by passing the strings through its replacing helpers.
const std::vector<CommandDoc>& command_docs() {
  // A function-local static is built on the first call and not at program start, so a run that
  // never asks for documentation does not pay for the many strings. The language makes this
  // initialization safe against concurrent first calls: one thread builds and the others wait.
  // Should make_docs throw, for example when memory runs out, the table counts as not built and
  // the next call tries again. Turning this into a plain local would leave every pointer from
  // find_command_doc dangling.
  static const std::vector<CommandDoc> kDocs = make_docs();
  // Returned by reference to an object that outlives the call. Returning by value instead would
  // copy the whole table on each lookup, and find_command_doc would then hand out pointers into a
  // copy that dies when it returns.
  return kDocs;
}

// Compares the entries one after another until a path matches, which is enough for a table of this
// size that is asked once per manual page. The match is exact: upper and lower case, underscores
// and hyphens count, so "customer check-onboarding" is found and "customer check_onboarding" is
// not. The path leaves out the program's name, and the empty path is a valid key, that of the
// root. `path` is only read during the call, so a view of a temporary string is fine.
const CommandDoc* find_command_doc(std::string_view path) {
  // The reference matters: with plain `auto` this would be a local copy of the table, and the
  // address returned below would point into it after it is gone.
  const auto& docs = command_docs();
  // The first entry with the path wins, so a second entry for the same command would never be
  // shown; keep paths unique when adding one. The order of the table has no other effect on a
  // lookup. Comparing std::string with string_view looks at length and characters without making a
  // new string: "get" does not match "get event", and a group and its commands stay apart.
  auto it = std::find_if(docs.begin(), docs.end(), [&](const CommandDoc& d) { return d.path == path; });
  // The end iterator must not be dereferenced, hence the test before &*it, which turns the
  // iterator into a plain pointer. The pointer belongs to the static table: callers must not
  // delete it, and they may keep it for as long as the program runs. Null is an ordinary answer
  // that callers have to handle; page_options in docs.cpp then leaves out the description and the
  // examples but still makes the page, so a new command without an entry here does not stop the
  // build of the manual.
  return it == docs.end() ? nullptr : &*it;
}

}  // namespace vl::docs
