#pragma once
// A patching event: its window, plan or pipeline step, machines, hooks and
// status; the records it is made of (its position in its pipeline, one of its
// machines); and the input of the all-customer event dashboard query.

#include <memory>
#include <optional>
#include <string>

#include "platform/json/codec.hpp"
#include "platform/json/timestamp.hpp"
#include "sdk/client/smartint.hpp"
#include "sdk/hook/hook.hpp"
#include "sdk/machinetag/machines_tag.hpp"
#include "sdk/metadata/key_value_pair.hpp"
#include "sdk/webhook/param.hpp"

namespace vl::sdk::event {

// An event's position in its pipeline.
struct PipelineStepInfo {
  std::string First;
  std::string Current;
  std::optional<std::string> Prev;
  std::optional<std::string> Next;

  static const vl::json::RecordDesc& describe();
};

struct Event;

// One machine of an event, with its status and host hooks.
struct EventMachine {
  std::string ID;
  std::string Status;
  std::optional<std::string> InternalStatus;
  std::optional<client::SmartInt> Order;
  // Back reference to the machine's event. Kept out of JSON so that neither
  // the codec nor the query generator loops back into the event; the client
  // leaves it empty.
  std::shared_ptr<Event> EventStruct;
  vl::json::List<hook::Hook> PreHostHooks;
  vl::json::List<hook::Hook> PostHostHooks;
  std::optional<std::string> Name;
  std::optional<std::string> S3CustomScript;
  std::optional<std::string> Assignee;
  std::optional<std::string> ActionTaken;

  static const vl::json::RecordDesc& describe();
};

// A patching event.
struct Event {
  std::string ID;
  std::string Owner;  // never selected, so it comes back empty
  std::string CustomerID;
  std::string Hash;
  std::string TimeZone;
  vl::json::Timestamp WindowStartTime;
  vl::json::Timestamp WindowEndTime;
  std::string PlanID;
  std::optional<std::string> PipelineID;
  // The type needs its namespace because the member has the same name and would otherwise hide it
  // inside this struct.
  std::optional<event::PipelineStepInfo> PipelineStepInfo;
  std::optional<std::string> PipelineStepID;
  std::optional<std::string> Policy;
  bool RunImmediately = false;
  // Entries are references: a null entry stays in the list.
  vl::json::List<std::optional<EventMachine>> Machines;
  // Holds a parsed record rather than text, despite its suffix; its key is machines_tag.
  std::optional<machinetag::MachinesTag> MachinesTagStr;
  std::string PatchingStatus;
  vl::json::List<std::string> NotificationGroups;
  vl::json::List<hook::Hook> PreHooks;
  vl::json::List<hook::Hook> PostHooks;
  bool DryRun = false;
  std::optional<std::string> RebootPolicy;
  bool LinuxSecurityOnly = false;
  std::optional<std::string> WindowsUpdateCategory;
  std::optional<std::string> WindowsUpdateSeverity;
  // SmartInt accepts both 5 and a quoted 5 on input and writes 5.
  std::optional<client::SmartInt> Parallel;
  std::optional<std::string> ScanEventID;
  std::optional<std::string> Description;
  std::optional<std::string> Name;
  std::optional<client::SmartInt> UpcomingNotificationTime;
  bool NotificationSent = false;
  vl::json::List<std::string> Errors;
  // Plain strings, passed through exactly as the service sends them.
  std::optional<std::string> CreatedAt;
  std::optional<std::string> UpdatedAt;
  // Optional, unlike the window times above, so an event without a start or end time stays
  // distinguishable.
  std::optional<vl::json::Timestamp> StartTime;
  std::optional<vl::json::Timestamp> EndTime;
  std::optional<std::string> S3CustomScript;
  std::optional<std::string> ReportStatus;
  bool EnableBaseline = false;
  vl::json::List<webhook::Param> WebhookInputs;
  vl::json::List<webhook::Param> WebhookOutputs;
  vl::json::List<metadata::KeyValuePair> Metadata;

  static const vl::json::RecordDesc& describe();
};

// The input variable of the all-customer event dashboard query.
struct EventsDashboardInput {
  std::string StartDate;
  std::string EndDate;
  vl::json::List<std::string> CustomerIds;
  std::optional<std::string> Status;  // sent as null when no status was given

  static const vl::json::RecordDesc& describe();
};

}  // namespace vl::sdk::event
