#pragma once
// One machine of an event, with its status and host hooks.

#include <memory>
#include <optional>
#include <string>

#include "platform/json/record.hpp"
#include "sdk/client/smartint.hpp"
#include "sdk/hook/hook.hpp"

namespace vl::sdk::event {

struct Event;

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

}  // namespace vl::sdk::event
