/*
 * Turns a question about ids into one GraphQL request and its answer into candidates. fetch_ids
 * picks the operation by kind, the small builders fill in its variables, and run decodes the
 * answer into structs whose describe functions map JSON members to fields. named and add_hooks
 * then flatten those structs into pairs of value and description. An error leaves through VL_TRY
 * before any candidate is built, so the caller gets a finished list or an error. Texts from the
 * service pass through one_line on the way out, because the answer cache splits its lines at tabs
 * and line breaks.
 */
#include "cmd/complete/fetch.hpp"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "cli/wrappers.hpp"
#include "gqlapi/query.hpp"
#include "gqlapi/sink.hpp"
#include "platform/json/codec.hpp"

namespace vl::cmd::complete {
namespace {

using json::field;
using json::List;

// Only the members that completion shows are selected.
struct Named {
  std::string ID;
  std::optional<std::string> Name;

  static const json::RecordDesc& describe() {
    // Built once, at the first call, and handed out by reference, so it has to be static; the
    // other describe functions do the same.
    static const json::RecordDesc kDesc =
        json::record<Named>("CompletionNamed", {field<&Named::ID>("id"), field<&Named::Name>("name")});
    return kDesc;
  }
};

// The batch operation wraps its machines in an object, unlike the operations that list_of decodes
// straight into a list.
struct MachinePage {
  List<Named> Machines;

  static const json::RecordDesc& describe() {
    static const json::RecordDesc kDesc =
        json::record<MachinePage>("CompletionMachinePage", {field<&MachinePage::Machines>("machines")});
    return kDesc;
  }
};

struct KeyID {
  std::string ID;

  static const json::RecordDesc& describe() {
    static const json::RecordDesc kDesc = json::record<KeyID>("CompletionKeyID", {field<&KeyID::ID>("key_id")});
    return kDesc;
  }
};

// No id is decoded for a hook: add_hooks names it by its place in the list.
struct HookInfo {
  std::optional<std::string> Name;
  std::optional<std::string> Source;

  static const json::RecordDesc& describe() {
    static const json::RecordDesc kDesc =
        json::record<HookInfo>("CompletionHook", {field<&HookInfo::Name>("name"), field<&HookInfo::Source>("source")});
    return kDesc;
  }
};

// The id is here to pick out one machine's hooks, not to be offered itself.
struct HostHooks {
  std::string ID;
  List<HookInfo> pre;
  List<HookInfo> post;

  static const json::RecordDesc& describe() {
    static const json::RecordDesc kDesc = json::record<HostHooks>(
        "CompletionHostHooks", {field<&HostHooks::ID>("id"), field<&HostHooks::pre>("pre_host_hooks"),
                                field<&HostHooks::post>("post_host_hooks")});
    return kDesc;
  }
};

struct EventMachines {
  List<Named> Machines;

  static const json::RecordDesc& describe() {
    static const json::RecordDesc kDesc =
        json::record<EventMachines>("CompletionEventMachines", {field<&EventMachines::Machines>("machines")});
    return kDesc;
  }
};

// Decoded from the same "event" operation as EventMachines, but with the hook members in place of
// the machines' names.
struct EventHooks {
  List<HookInfo> pre;
  List<HookInfo> post;
  List<HostHooks> Machines;

  static const json::RecordDesc& describe() {
    static const json::RecordDesc kDesc = json::record<EventHooks>(
        "CompletionEventHooks", {field<&EventHooks::pre>("pre_hooks"), field<&EventHooks::post>("post_hooks"),
                                 field<&EventHooks::Machines>("machines")});
    return kDesc;
  }
};

// An id or name as one line of the answer: no tab or line break inside.
std::string one_line(std::string text) {
  // Each such character becomes a space instead of vanishing, so the words on either side stay
  // apart: "web", tab, "01" turns into "web 01".
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

std::vector<cmdline::Candidate> named(const List<Named>& list) {
  std::vector<cmdline::Candidate> out;
  if (!list) return out;
  for (const Named& n : *list) {
    // An entry without an id is dropped, as there would be nothing to put on the command line; one
    // without a name stays, with an empty description.
    if (!n.ID.empty()) out.push_back({one_line(n.ID), one_line(n.Name.value_or(""))});
  }
  return out;
}

// "2026-12-06T01:53:28Z": `days` from now, in UTC.
std::string rfc3339_days_from_now(int days) {
  // A negative count gives a past moment: -1 is exactly 24 hours ago.
  const auto at = std::chrono::system_clock::now() + std::chrono::hours(24 * days);
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char text[32];
  // With a four-digit year the text has 20 characters and fits the buffer; strftime's count leaves
  // out the terminating null, so it is the length of the string.
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return {text, n};
}

gqlapi::Vars customer_vars(const std::string& customer_id) {
  gqlapi::Vars vars;
  vars.Set("customer_id", "String!", std::string_view(customer_id));
  return vars;
}

// Fills `result` in place, so the caller's object sets both what is decoded and where it goes.
// `vars` may be null for an operation without variables, as "customers" is run.
template <class T>
vl::Status run(gqlapi::GqlApi& api, const char* operation, const gqlapi::Vars* vars, T& result) {
  return api.Run(gqlapi::Query(operation), vars, gqlapi::DecodeSink(json::ref(result)));
}

vl::Result<std::vector<cmdline::Candidate>> list_of(gqlapi::GqlApi& api, const char* operation,
                                                    const gqlapi::Vars* vars) {
  List<Named> list = std::vector<Named>{};
  VL_TRY(run(api, operation, vars, list));
  return named(list);
}

vl::Result<std::vector<cmdline::Candidate>> first_machines(gqlapi::GqlApi& api, const std::string& customer_id) {
  gqlapi::Vars vars;
  // One request with no paging keeps a TAB to a single round trip; machines that the batch does
  // not bring back are not offered.
  vars.Set("input", "BatchInput!", cli::BatchInput{customer_id, cli::kBatchLimit, std::nullopt});
  MachinePage page;
  VL_TRY(run(api, "machinesBatch", &vars, page));
  return named(page.Machines);
}

vl::Result<std::vector<cmdline::Candidate>> events(gqlapi::GqlApi& api, const std::string& customer_id) {
  gqlapi::Vars vars = customer_vars(customer_id);
  // The window reaches kEventDays to each side of now, so events that lie ahead are offered beside
  // recent ones.
  vars.Set("start_date", "String!", std::string_view(rfc3339_days_from_now(-kEventDays)));
  vars.Set("end_date", "String!", std::string_view(rfc3339_days_from_now(kEventDays)));
  return list_of(api, "events", &vars);
}

gqlapi::Vars event_vars(const std::string& customer_id, const std::string& event_id) {
  gqlapi::Vars vars = customer_vars(customer_id);
  vars.Set("event_id", "String!", std::string_view(event_id));
  return vars;
}

vl::Result<std::vector<cmdline::Candidate>> event_machines(gqlapi::GqlApi& api, const std::string& customer_id,
                                                           const std::string& event_id) {
  const gqlapi::Vars vars = event_vars(customer_id, event_id);
  EventMachines event;
  VL_TRY(run(api, "event", &vars, event));
  return named(event.Machines);
}

// "pre_0", "post_host_2", …: the kind of hook and its place in the event's
// list, as the hook output commands name them; the hook's name (or its
// source) beside it.
void add_hooks(std::vector<cmdline::Candidate>& out, const List<HookInfo>& hooks, const std::string& kind) {
  if (!hooks) return;
  for (std::size_t i = 0; i < hooks->size(); ++i) {
    const HookInfo& hook = (*hooks)[i];
    // A name that is present but empty counts as missing. Hooks named "backup" and "" with the
    // source "x.sh" give pre_0 with "backup" and pre_1 with "x.sh". No hook is skipped, because
    // that would shift the numbers of those after it.
    const std::string about = hook.Name && !hook.Name->empty() ? *hook.Name : hook.Source.value_or("");
    out.push_back({kind + "_" + std::to_string(i), one_line(about)});
  }
}

vl::Result<std::vector<cmdline::Candidate>> event_hooks(gqlapi::GqlApi& api, const std::string& customer_id,
                                                        const IdQuestion& question) {
  const gqlapi::Vars vars = event_vars(customer_id, question.event_id);
  EventHooks event;
  VL_TRY(run(api, "event", &vars, event));
  std::vector<cmdline::Candidate> out;
  add_hooks(out, event.pre, "pre");
  add_hooks(out, event.post, "post");
  if (event.Machines) {
    for (const HostHooks& machine : *event.Machines) {
      // Without a machine on the line the host hooks of all the event's machines are added.
      // Numbering restarts for each machine, so two machines with one pre hook each give
      // pre_host_0 twice; matching later keeps the first.
      if (!question.machine_id.empty() && machine.ID != question.machine_id) continue;
      add_hooks(out, machine.pre, "pre_host");
      add_hooks(out, machine.post, "post_host");
    }
  }
  return out;
}

vl::Result<std::vector<cmdline::Candidate>> installer_keys(gqlapi::GqlApi& api, const std::string& customer_id) {
  const gqlapi::Vars vars = customer_vars(customer_id);
  List<KeyID> keys = std::vector<KeyID>{};
  VL_TRY(run(api, "listInstallerKeys", &vars, keys));
  std::vector<cmdline::Candidate> out;
  if (keys) {
    // Only the key's id is decoded, so the description stays empty.
    for (const KeyID& key : *keys) out.push_back({one_line(key.ID), ""});
  }
  return out;
}

}  // namespace

vl::Result<std::vector<cmdline::Candidate>> fetch_ids(gqlapi::GqlApi& api, const IdQuestion& question,
                                                      const std::string& customer_id) {
  // Serves the plain per-customer lists below; the other kinds build their own variables or need
  // none.
  const gqlapi::Vars vars = customer_vars(customer_id);
  switch (question.kind) {
    case IdKind::Customers:
      // Sent without a customer, since that is what is being asked for; look_up passes an empty id
      // here.
      return list_of(api, "customers", nullptr);
    case IdKind::Machines:
      return first_machines(api, customer_id);
    case IdKind::Plans:
      return list_of(api, "plans", &vars);
    case IdKind::Pipelines:
      return list_of(api, "pipelines", &vars);
    case IdKind::NotificationGroups:
      return list_of(api, "notificationGroups", &vars);
    case IdKind::Events:
      return events(api, customer_id);
    case IdKind::EventMachines:
      return event_machines(api, customer_id, question.event_id);
    case IdKind::EventHooks:
      return event_hooks(api, customer_id, question);
    case IdKind::InstallerKeys:
      return installer_keys(api, customer_id);
  }
  // Reached only by a value outside the enumerators. With no default label in the switch, a
  // compiler can warn when a new kind has no case.
  return std::vector<cmdline::Candidate>{};
}

}  // namespace vl::cmd::complete
