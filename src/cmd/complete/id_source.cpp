/*
 * Answers which ids fit the flag value at the cursor. question_for turns command and flag into an
 * IdQuestion, look_up gets the full list from the answer cache or the service, and matching
 * narrows it to the typed word. look_up works on the shared service object: it sets flags, reads
 * the configuration and replaces the API runner, in that order, so each step sees the one before.
 * A query that is not for this source gives nullopt, while a lookup that fails gives an empty
 * list.
 */
#include "cmd/complete/id_source.hpp"

#include <algorithm>
#include <array>

#include "cmd/complete/answer_cache.hpp"
#include "cmd/complete/credential.hpp"
#include "cmd/complete/fetch.hpp"
#include "platform/cmdline/command.hpp"
#include "platform/text/fold.hpp"

namespace vl::cmd::complete {
namespace {

using enum IdKind;

// Command and flag must both match exactly. looked_up_flags reads the same table, so a new row
// also reaches the completion scripts; a new kind needs a case in kind_name and fetch_ids as well.
struct SourceRow {
  std::string_view command;  // its words below the root
  std::string_view flag;
  IdKind kind;
};

// clang-format off
constexpr SourceRow kRows[] = {
  {"get machine", "id", Machines},
  {"delete machine", "id", Machines},
  {"get plan", "id", Plans},
  {"delete plan", "id", Plans},
  {"plan force_update", "id", Plans},
  {"get pipeline", "id", Pipelines},
  {"delete pipeline", "id", Pipelines},
  {"pipeline force_update", "id", Pipelines},
  {"get notification_group", "id", NotificationGroups},
  {"delete notification_group", "id", NotificationGroups},
  {"get event", "id", Events},
  {"delete event", "id", Events},
  {"event get_report", "id", Events},
  {"event generate_report", "id", Events},
  {"event get_scan_report", "id", Events},
  {"event create_scan_event", "id", Events},
  {"event approve", "id", Events},
  {"get hook_output", "event", Events},
  {"get update_log", "event", Events},
  {"get hook_output", "machine", EventMachines},
  {"get update_log", "machine", EventMachines},
  {"get hook_output", "name", EventHooks},
  {"customer delete-installer-key", "key-id", InstallerKeys},
};
// clang-format on

// The settings that the flags on the line may change, as a run reads them.
constexpr std::array<std::string_view, 6> kSettingFlags = {"config",          "api-host",    "oauth-domain",
                                                           "oauth-client-id", "customer-id", "api-key"};

constexpr std::string_view kCustomerFlag = "customer-id";

// The command's words below the root: "get machine".
std::string sub_path(const cmdline::Command& cmd) {
  const std::string path = cmd.command_path();
  // Cuts at the first space, which drops the root's own name; the root alone has no space and
  // gives "", which matches no row.
  const auto space = path.find(' ');
  return space == std::string::npos ? "" : path.substr(space + 1);
}

// The last value given on the line for the flag `name`, or "".
std::string given_value(const std::vector<cmdline::GivenFlag>& given, std::string_view name) {
  std::string value;
  for (const auto& g : given) {
    // No early exit, so a repeated flag ends with its last value; an empty last value looks the
    // same as a flag not given.
    if (g.flag->Name == name) value = g.value;
  }
  return value;
}

// These words are part of the cache question: two kinds with the same word could be given each
// other's answers.
const char* kind_name(IdKind kind) {
  switch (kind) {
    case Customers:
      return "customers";
    case Machines:
      return "machines";
    case Plans:
      return "plans";
    case Pipelines:
      return "pipelines";
    case NotificationGroups:
      return "notification-groups";
    case Events:
      return "events";
    case EventMachines:
      return "event-machines";
    case EventHooks:
      return "event-hooks";
    case InstallerKeys:
      return "installer-keys";
  }
  return "";
}

// The settings flags met on the line take effect as they would in a run.
void apply_settings(const std::vector<cmdline::GivenFlag>& given) {
  for (const auto& g : given) {
    if (std::find(kSettingFlags.begin(), kSettingFlags.end(), g.flag->Name) == kSettingFlags.end()) continue;
    // A value that the flag refuses is passed over and `changed` stays as it was; the lookup goes
    // on with the remaining settings.
    if (g.flag->Value->Set(g.value)) g.flag->changed = true;
  }
}

}  // namespace

std::optional<IdQuestion> question_for(const cmdline::ValueQuery& query) {
  // Comes before the table, so this flag is answered on whatever command it stands.
  if (query.flag.Name == kCustomerFlag) return IdQuestion{Customers};
  const std::string path = sub_path(query.command);
  const auto row = std::find_if(std::begin(kRows), std::end(kRows),
                                [&](const SourceRow& r) { return r.command == path && r.flag == query.flag.Name; });
  if (row == std::end(kRows)) return std::nullopt;
  IdQuestion question{row->kind};
  if (row->kind == EventMachines || row->kind == EventHooks) {
    // With "get hook_output --event e1 --machine m1" and the cursor at --name, the question is
    // EventHooks with e1 and m1, and event_hooks then leaves out the host hooks of other machines.
    question.event_id = given_value(query.given, "event");
    question.machine_id = given_value(query.given, "machine");
    // Without an event on the line: the customer's machines, and the hook
    // name forms that the flag knows itself.
    if (question.event_id.empty() && row->kind == EventHooks) return std::nullopt;
    if (question.event_id.empty()) question.kind = Machines;
  }
  return question;
}

// The customer flag comes first, then each different flag in table order: customer-id, id, event,
// machine, name, key-id.
std::vector<std::string> looked_up_flags() {
  std::vector<std::string> out{std::string(kCustomerFlag)};
  for (const SourceRow& row : kRows) {
    if (std::find(out.begin(), out.end(), row.flag) == out.end()) out.emplace_back(row.flag);
  }
  return out;
}

std::vector<cmdline::Candidate> matching(const std::vector<cmdline::Candidate>& ids, std::string_view typed) {
  const std::string word = text::to_lower(typed);
  std::vector<cmdline::Candidate> out;
  for (const auto& c : ids) {
    // An id must begin with the word, a name may hold it anywhere, and case is ignored. For "web",
    // the id "Web-2" fits, and so does "m1" named "Old web server", but an unnamed "x-web" does
    // not. An empty word fits everything.
    if (text::to_lower(c.value).starts_with(word) || text::to_lower(c.description).find(word) != std::string::npos) {
      out.push_back(c);
    }
  }
  // unique drops only neighbours, so equal ids must be brought together first; the stable sort
  // keeps the service's order among them, and the first one survives.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.value < b.value; });
  out.erase(std::unique(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.value == b.value; }),
            out.end());
  return out;
}

std::optional<std::vector<cmdline::Candidate>> IdSource::operator()(const cmdline::ValueQuery& query) {
  const std::optional<IdQuestion> question = question_for(query);
  if (!question) return std::nullopt;
  auto ids = look_up(*question, query.given);
  if (!ids) return std::vector<cmdline::Candidate>{};
  return matching(*ids, query.typed);
}

vl::Result<std::vector<cmdline::Candidate>> IdSource::look_up(const IdQuestion& question,
                                                              const std::vector<cmdline::GivenFlag>& given) {
  // Must run before readConfig, or a host or customer given on the line would not count.
  apply_settings(given);
  VL_TRY(svc_.readConfig());
  const cli::Config& config = svc_.Config;
  const std::string customer = question.kind == Customers ? "" : config.CustomerID;
  if (question.kind != Customers && customer.empty()) return fail("no customer id");
  // Made before the cache is consulted, so without a credential even a kept answer is not offered.
  std::unique_ptr<gqlapi::Signer> signer = completion_signer(config, deadline_);
  if (!signer) return fail("no credential");
  // Holds what the request depends on, so a changed host or event is a new question. The line
  // breaks keep the parts apart: event "ab" with machine "c" differs from "a" with "bc".
  const std::string asked = config.ApiHost + "\n" + customer + "\n" + kind_name(question.kind) + "\n" +
                            question.event_id + "\n" + question.machine_id;
  const AnswerCache cache(cache_lifetime());
  if (auto kept = cache.find(asked)) return std::move(*kept);
  net::ClientOptions options;
  // Both limits are what remains of the one budget: if 300 of 2000 ms are gone, each gets about
  // 1700.
  options.connect_timeout = deadline_.left();
  options.total_timeout = deadline_.left();
  // The runner that the settings made would sign with a browser login.
  svc_.API =
      std::make_unique<gqlapi::GqlApi>(std::move(signer), std::make_unique<gqlapi::Client>(config.ApiHost, options));
  VL_TRY_ASSIGN(auto ids, fetch_ids(*svc_.API, question, customer));
  // Only a successful fetch gets here, and the list is kept before matching narrows it, so a later
  // TAB with more letters typed can be answered from the same file.
  cache.keep(asked, ids);
  return ids;
}

}  // namespace vl::cmd::complete
