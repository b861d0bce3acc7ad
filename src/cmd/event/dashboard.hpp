#pragma once
// `event dashboard`: the events of all customers within a time range, chosen
// members aligned in columns, read from the answer one event at a time; and
// the flags it shares with `event all`.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/service.hpp"
#include "cli/wrappers.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/codec.hpp"
#include "platform/json/timestamp.hpp"
#include "platform/rowtemplate/row_template.hpp"
#include "sdk/client/smartint.hpp"
#include "sdk/event/event.hpp"
#include "sdk/hook/hook.hpp"
#include "sdk/machinetag/machines_tag.hpp"

namespace vl::cmd::event {

// Gives `cmd` the flags `--status`/`-s`, `--start` and `--end` and a run
// function that calls `handler` with the one variable `input`
// ("EventsDashboardInput!"). No customer id is needed or sent.
void attachDashboardHandler(cmdline::Command& cmd, cli::Handler handler);

std::unique_ptr<cmdline::Command> cmdDashboard(cli::Service& svc);

// The dashboard's view of an event: the members it can show, read from the
// answer under their JSON keys, and the text of each member's cell.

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

// The member names `--fields` accepts, in declaration order.
std::vector<std::string> member_names();

// The events as rows of the dashboard's template, kept as the texts of the
// cells a template asks for, made one event at a time as the answer is
// read: the events are not kept. A member's cell is its text (absent values
// show as "<nil>", records and lists of records as compact JSON, the error
// texts as "[a b]", time stamps as "2019-07-23 16:03:33 +0000 UTC").
// Control characters and bidirectional controls in a cell are written
// escaped ("\t", "\n", "\x1b", "\u202e"), so text from the service can
// neither break a row nor drive the terminal.
class SummaryCells final : public rowtemplate::RowSource {
 public:
  // Keeps the cells of the members `names` names (others have no cells).
  explicit SummaryCells(const std::vector<std::string>& names);

  // Adds a row holding the event's cells.
  void add(const eventSummary& event);
  void clear();

  [[nodiscard]] size_t size() const override { return rows_; }
  [[nodiscard]] int member(std::string_view name) const override;
  void cell(size_t row, int member, std::string& out) const override;
  // The bytes of all the cells that rows showing `fields` hold.
  [[nodiscard]] size_t text_bytes(const std::vector<std::string>& fields) const;

 private:
  std::vector<int> kept_;              // the members whose cells are kept, in row order
  std::vector<int> slot_of_;           // for each member, its place among the kept, or -1
  std::string text_;                   // every cell's text, row after row
  std::vector<size_t> ends_;           // where each cell's text ends in text_
  std::vector<size_t> bytes_of_kept_;  // the bytes of each kept member's cells
  size_t rows_ = 0;
};

}  // namespace vl::cmd::event
