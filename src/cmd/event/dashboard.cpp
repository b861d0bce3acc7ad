#include "cmd/event/dashboard.hpp"

#include <memory>
#include <string>
#include <vector>

#include "cli/printing_handler.hpp"
#include "cmd/event/event_summary.hpp"
#include "gqlapi/gqlapi.hpp"
#include "platform/columns/column_writer.hpp"
#include "platform/rowtemplate/row_template.hpp"
#include "platform/text/strings.hpp"
#include "platform/text/utf8.hpp"
#include "sdk/event/dashboard_input.hpp"
#include "sdk/typehelper/event_with_steps.hpp"

namespace vl::cmd::event {
namespace {

// The pattern "^[A-Z][A-Za-z]+$": an upper-case ASCII letter, then one or
// more ASCII letters. Matched by hand, in one pass, however long the name.
struct FieldPattern {
  [[nodiscard]] bool match_string(std::string_view name) const {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'Z') return false;
    for (char c : name) {
      if (!letter(c)) return false;
    }
    return true;
  }
};
constexpr FieldPattern fieldRegex;

const std::vector<std::string> kDefaultFields = {"WindowStartTime", "WindowEndTime", "PatchingStatus"};

vl::Status check_fields(const std::vector<std::string>& fields) {
  for (const std::string& name : fields) {
    if (!fieldRegex.match_string(name)) return fail("Invalid field: " + text::printable_text(name));
  }
  return {};
}

// One line per event, its cells in the order of `fields`, separated by tabs.
Result<rowtemplate::RowTemplate> row_template(const std::vector<std::string>& fields) {
  std::vector<std::string> cells;
  cells.reserve(fields.size());
  for (const std::string& name : fields) cells.push_back("{{$event." + name + "}}");
  return rowtemplate::RowTemplate::parse("eventSummary",
                                         "{{range $event := .}}" + text::join(cells, "\t") + "\n{{end}}");
}

vl::Status print_dashboard(cli::Service& svc, const std::vector<std::string>& fields, gqlapi::Vars vars) {
  VL_TRY(check_fields(fields));
  auto rows = row_template(fields);
  if (!rows) return fail(rows.error());
  // The answer is read one event at a time, keeping only the cells shown.
  SummaryCells cells(fields);
  gqlapi::ElementSink<eventSummary> events([&](const eventSummary& event) { cells.add(event); },
                                           [&] { cells.clear(); });
  VL_TRY(svc.API->Run(gqlapi::Query("eventsDashboard"), &vars, events));
  columns::ColumnWriter table(svc.Output, columns::ColumnOptions{.min_width = 0, .tab_width = 4, .padding = 4});
  // Room for the whole table, its header line included: a table that
  // outgrew its room would be copied into a larger one, all of it fresh
  // memory.
  const std::string header = text::join(fields, "\t") + "\n";
  const size_t lines = cells.size() + 1;
  table.reserve(header.size() + cells.text_bytes(fields), lines * fields.size());
  VL_TRY(table.write(header));
  // A member the events lack fails here, before its first row; what is
  // held back is then never written.
  VL_TRY(rows->execute(table, cells));
  return table.flush();
}

}  // namespace

void attachDashboardHandler(cmdline::Command& cmd, cli::Handler handler) {
  const std::string* status = cmd.flags().string("status", "", "Filter by patching status", 's');
  const std::string* start = cli::AddRequiredFlag(cmd, "start", "Start date");
  const std::string* end = cli::AddRequiredFlag(cmd, "end", "End date");
  cmd.Run = [status, start, end, handler = std::move(handler)](cmdline::Command& self,
                                                               const std::vector<std::string>&) -> vl::Status {
    sdk::event::EventsDashboardInput input;
    input.StartDate = *start;
    input.EndDate = *end;
    // Given, even empty, it filters; not given, it is sent as null.
    if (self.flags().changed("status")) input.Status = *status;
    gqlapi::Vars vars;
    vars.Set("input", "EventsDashboardInput!", input);
    return handler(std::move(vars));
  };
}

std::unique_ptr<cmdline::Command> cmdAll(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("all", "List events for all customers within the time range");
  attachDashboardHandler(
      *cmd, cli::printing_handler<json::List<sdk::typehelper::Event>>(svc, gqlapi::Query("eventsDashboard")));
  return cmd;
}

std::unique_ptr<cmdline::Command> cmdDashboard(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("dashboard", "Print events from all customers aligned in columns");
  // `--fields` comes after the flags every dashboard command has.
  auto fields = std::make_shared<const std::vector<std::string>*>(nullptr);
  attachDashboardHandler(*cmd,
                         [&svc, fields](gqlapi::Vars vars) { return print_dashboard(svc, **fields, std::move(vars)); });
  *fields =
      cmd->flags().string_slice("fields", kDefaultFields, "Fields to include in the output (comma-separated list)");
  cmd->flags().lookup("fields")->completion = cmdline::ValueCompletion::list_of(member_names());
  return cmd;
}

}  // namespace vl::cmd::event
