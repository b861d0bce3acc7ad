#pragma once
// The dashboard's view of an event: the members it can show, read from the
// answer under their JSON keys, and the text of each member's cell.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/record.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/rowtemplate/row_template.hpp"
#include "sdk/client/smartint.hpp"
#include "sdk/event/event_machine.hpp"
#include "sdk/hook/hook.hpp"
#include "sdk/machinetag/machines_tag.hpp"

namespace vl::cmd::event {

// Member names are what `--fields` names; the window times are kept as the
// service wrote them.
struct eventSummary {
  std::string ID;
  std::string CustomerID;
  std::string WindowStartTime;
  std::string WindowEndTime;
  std::string PlanID;
  std::optional<std::string> PipelineID;
  json::List<std::optional<sdk::event::EventMachine>> Machines;
  std::optional<sdk::machinetag::MachinesTag> MachinesTagStr;
  std::string PatchingStatus;
  json::List<sdk::hook::Hook> PreHooks;
  json::List<sdk::hook::Hook> PostHooks;
  std::optional<bool> DryRun;
  std::optional<std::string> Name;
  std::optional<sdk::client::SmartInt> UpcomingNotificationTime;
  std::optional<bool> NotificationSent;
  json::List<std::string> Errors;
  std::optional<json::Timestamp> StartTime;
  std::optional<json::Timestamp> EndTime;

  static const json::RecordDesc& describe();
};

// The events as rows of the dashboard's template: a member's cell is its
// text (absent values show as "<nil>", records and lists of records as
// compact JSON, the error texts as "[a b]", time stamps as
// "2019-07-23 16:03:33 +0000 UTC").
class SummaryRows final : public rowtemplate::RowSource {
 public:
  explicit SummaryRows(const std::vector<eventSummary>& events) : events_(events) {}

  [[nodiscard]] size_t size() const override { return events_.size(); }
  [[nodiscard]] int member(std::string_view name) const override;
  void cell(size_t row, int member, std::string& out) const override;

 private:
  const std::vector<eventSummary>& events_;
};

}  // namespace vl::cmd::event
