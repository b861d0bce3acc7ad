#pragma once
// Which flags take ids that the service lists, and the look-up of those
// ids for the completion entry point.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/service.hpp"
#include "cmd/complete/deadline.hpp"
#include "platform/cmdline/typed_line.hpp"

namespace vl::cmd::complete {

enum class IdKind : uint8_t {
  Customers,
  Machines,  // the first page of the customer's machines
  Plans,
  Pipelines,
  NotificationGroups,
  Events,         // around today: see kEventDays
  EventMachines,  // the machines of one event
  EventHooks,     // the hook names of one event
  InstallerKeys,
};

// Events are offered from this many days before today to as many after.
inline constexpr int kEventDays = 30;

// One question to the service.
struct IdQuestion {
  IdKind kind = IdKind::Customers;
  std::string event_id;    // EventMachines, EventHooks
  std::string machine_id;  // EventHooks: the host hooks of this machine only
};

// The ids the value of `query` takes, or none when the service does not
// list them (the flag's own completion applies).
std::optional<IdQuestion> question_for(const cmdline::ValueQuery& query);

// The long names of every flag that question_for may answer.
std::vector<std::string> looked_up_flags();

// The ids whose start is `typed`, or whose name holds it anywhere, without
// regard to case; ordered by id, each once.
std::vector<cmdline::Candidate> matching(const std::vector<cmdline::Candidate>& ids, std::string_view typed);

// The value source of the entry point: the settings flags given on the line
// are set in `svc`'s tree, the settings read as a run reads them, and the
// ids asked of the service (or taken from the cache) within `deadline`.
// Any failure offers nothing.
class IdSource {
 public:
  IdSource(cli::Service& svc, const Deadline& deadline) : svc_(svc), deadline_(deadline) {}

  std::optional<std::vector<cmdline::Candidate>> operator()(const cmdline::ValueQuery& query);

 private:
  vl::Result<std::vector<cmdline::Candidate>> look_up(const IdQuestion& question,
                                                      const std::vector<cmdline::GivenFlag>& given);

  cli::Service& svc_;
  const Deadline& deadline_;
};

}  // namespace vl::cmd::complete
