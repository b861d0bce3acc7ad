#include "cmd/event/dashboard.hpp"

#include <array>
#include <charconv>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "gqlapi/gqlapi.hpp"
#include "platform/columns/column_writer.hpp"
#include "platform/rowtemplate/row_template.hpp"
#include "platform/text/strings.hpp"
#include "platform/text/utf8.hpp"
#include "sdk/event/event.hpp"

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

const json::RecordDesc& eventSummary::describe() {
  using json::field;
  using S = eventSummary;
  static const json::RecordDesc kDesc =
      json::record<S>("eventSummary", {
                                          field<&S::ID>("id"),
                                          field<&S::CustomerID>("customer_id"),
                                          field<&S::WindowStartTime>("window_start_time"),
                                          field<&S::WindowEndTime>("window_end_time"),
                                          field<&S::PlanID>("plan_id"),
                                          field<&S::PipelineID>("pipeline_id"),
                                          field<&S::Machines>("machines"),
                                          field<&S::MachinesTagStr>("machines_tag"),
                                          field<&S::PatchingStatus>("patching_status"),
                                          field<&S::PreHooks>("pre_hooks"),
                                          field<&S::PostHooks>("post_hooks"),
                                          field<&S::DryRun>("dry_run"),
                                          field<&S::Name>("name"),
                                          field<&S::UpcomingNotificationTime>("upcoming_notification_time"),
                                          field<&S::NotificationSent>("notification_sent"),
                                          field<&S::Errors>("errors"),
                                          field<&S::StartTime>("start_time"),
                                          field<&S::EndTime>("end_time"),
                                      });
  return kDesc;
}

namespace {

constexpr std::string_view kNil = "<nil>";

void text(const std::string& s, std::string& out) { out += s; }

void optional_text(const std::optional<std::string>& s, std::string& out) { out += s ? std::string_view(*s) : kNil; }

void optional_bool(const std::optional<bool>& b, std::string& out) {
  out += !b ? kNil : *b ? std::string_view("true") : std::string_view("false");
}

// A list of records shows as compact JSON, one line; an absent one as [].
template <class T>
void json_list(const json::List<T>& list, std::string& out) {
  out += list ? json::encode(*list) : "[]";
}

void machines_tag(const std::optional<sdk::machinetag::MachinesTag>& tag, std::string& out) {
  out += tag ? json::encode(*tag) : std::string(kNil);
}

void smart_int(const std::optional<sdk::client::SmartInt>& n, std::string& out) {
  if (!n) {
    out += kNil;
    return;
  }
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, n->Value).ptr;
  out += '{';
  out.append(digits, end);
  out += '}';
}

void texts(const json::List<std::string>& list, std::string& out) {
  out += '[';
  if (list) {
    for (size_t i = 0; i < list->size(); ++i) {
      if (i > 0) out += ' ';
      out += (*list)[i];
    }
  }
  out += ']';
}

void timestamp(const std::optional<json::Timestamp>& t, std::string& out) {
  out += t ? t->format_display() : std::string(kNil);
}

struct Member {
  std::string_view name;
  void (*cell)(const eventSummary&, std::string&);
};

// Every member of eventSummary, by the name `--fields` gives it.
const std::array<Member, 18> kMembers = {{
    {"ID", [](const eventSummary& e, std::string& out) { text(e.ID, out); }},
    {"CustomerID", [](const eventSummary& e, std::string& out) { text(e.CustomerID, out); }},
    {"WindowStartTime", [](const eventSummary& e, std::string& out) { text(e.WindowStartTime, out); }},
    {"WindowEndTime", [](const eventSummary& e, std::string& out) { text(e.WindowEndTime, out); }},
    {"PlanID", [](const eventSummary& e, std::string& out) { text(e.PlanID, out); }},
    {"PipelineID", [](const eventSummary& e, std::string& out) { optional_text(e.PipelineID, out); }},
    {"Machines", [](const eventSummary& e, std::string& out) { json_list(e.Machines, out); }},
    {"MachinesTagStr", [](const eventSummary& e, std::string& out) { machines_tag(e.MachinesTagStr, out); }},
    {"PatchingStatus", [](const eventSummary& e, std::string& out) { text(e.PatchingStatus, out); }},
    {"PreHooks", [](const eventSummary& e, std::string& out) { json_list(e.PreHooks, out); }},
    {"PostHooks", [](const eventSummary& e, std::string& out) { json_list(e.PostHooks, out); }},
    {"DryRun", [](const eventSummary& e, std::string& out) { optional_bool(e.DryRun, out); }},
    {"Name", [](const eventSummary& e, std::string& out) { optional_text(e.Name, out); }},
    {"UpcomingNotificationTime",
     [](const eventSummary& e, std::string& out) { smart_int(e.UpcomingNotificationTime, out); }},
    {"NotificationSent", [](const eventSummary& e, std::string& out) { optional_bool(e.NotificationSent, out); }},
    {"Errors", [](const eventSummary& e, std::string& out) { texts(e.Errors, out); }},
    {"StartTime", [](const eventSummary& e, std::string& out) { timestamp(e.StartTime, out); }},
    {"EndTime", [](const eventSummary& e, std::string& out) { timestamp(e.EndTime, out); }},
}};

// The bidirectional embeddings, overrides and isolates, which would reorder
// the rest of the row.
bool is_bidi_control(char32_t c) { return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069); }

// Rewrites the text from `from` to the end of `out` so that it stays on one
// row and in its column: tab and line feed as \t and \n, other control
// characters and invalid bytes as \xNN, the bidirectional controls as \u202e.
void escape_from(std::string& out, size_t from) {
  size_t at = from;
  // Printable ASCII is all a cell usually holds; only a text with other
  // bytes is looked at closely.
  while (at < out.size() && static_cast<unsigned char>(out[at]) - 0x20u < 0x5Fu) ++at;
  if (at == out.size()) return;
  const std::string raw = out.substr(at);
  out.resize(at);
  for (size_t i = 0; i < raw.size();) {
    const text::CodePoint cp = text::decode_utf8(raw, i);
    if (cp.valid && cp.value == '\t') {
      out += "\\t";
    } else if (cp.valid && cp.value == '\n') {
      out += "\\n";
    } else if (!cp.valid || text::is_control(cp.value)) {
      for (size_t k = 0; k < cp.length; ++k) out += fmt::format("\\x{:02x}", static_cast<unsigned char>(raw[i + k]));
    } else if (is_bidi_control(cp.value)) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp.value));
    } else {
      out.append(raw, i, cp.length);
    }
    i += cp.length;
  }
}

// Appends the cell of member `m` of `event`, escaped: whichever way the
// events were read, a cell is written the same.
void write_cell(int m, const eventSummary& event, std::string& out) {
  const size_t from = out.size();
  kMembers[static_cast<size_t>(m)].cell(event, out);
  escape_from(out, from);
}

int member_index(std::string_view name) {
  for (size_t i = 0; i < kMembers.size(); ++i) {
    if (kMembers[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::vector<std::string> member_names() {
  std::vector<std::string> names;
  for (const Member& m : kMembers) names.emplace_back(m.name);
  return names;
}

SummaryCells::SummaryCells(const std::vector<std::string>& names) : slot_of_(kMembers.size(), -1) {
  for (const std::string& name : names) {
    const int m = member_index(name);
    if (m < 0 || slot_of_[static_cast<size_t>(m)] >= 0) continue;
    slot_of_[static_cast<size_t>(m)] = static_cast<int>(kept_.size());
    kept_.push_back(m);
  }
  bytes_of_kept_.assign(kept_.size(), 0);
}

void SummaryCells::add(const eventSummary& event) {
  for (size_t k = 0; k < kept_.size(); ++k) {
    const size_t from = text_.size();
    write_cell(kept_[k], event, text_);
    bytes_of_kept_[k] += text_.size() - from;
    ends_.push_back(text_.size());
  }
  ++rows_;
}

void SummaryCells::clear() {
  text_.clear();
  ends_.clear();
  bytes_of_kept_.assign(kept_.size(), 0);
  rows_ = 0;
}

int SummaryCells::member(std::string_view name) const {
  const int m = member_index(name);
  return m >= 0 && slot_of_[static_cast<size_t>(m)] >= 0 ? m : -1;
}

size_t SummaryCells::text_bytes(const std::vector<std::string>& fields) const {
  size_t bytes = 0;
  for (const std::string& name : fields) {
    const int m = member(name);
    if (m >= 0) bytes += bytes_of_kept_[static_cast<size_t>(slot_of_[static_cast<size_t>(m)])];
  }
  return bytes;
}

void SummaryCells::cell(size_t row, int member, std::string& out) const {
  const size_t k = row * kept_.size() + static_cast<size_t>(slot_of_[static_cast<size_t>(member)]);
  const size_t begin = k == 0 ? 0 : ends_[k - 1];
  out.append(text_, begin, ends_[k] - begin);
}

}  // namespace vl::cmd::event
