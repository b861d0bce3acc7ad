/*
 * Builds a command that runs the `eventsDashboard` query with the flags and input of
 * attachDashboardHandler, decoding sdk Event records where `dashboard` reads eventSummary ones.
 */
#include "cmd/event/all.hpp"

#include "cli/printing_handler.hpp"
#include "cmd/event/dashboard.hpp"
#include "gqlapi/query.hpp"
#include "sdk/typehelper/event_with_steps.hpp"

namespace vl::cmd::event {

std::unique_ptr<cmdline::Command> cmdAll(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("all", "List events for all customers within the time range");
  attachDashboardHandler(
      *cmd, cli::printing_handler<json::List<sdk::typehelper::Event>>(svc, gqlapi::Query("eventsDashboard")));
  return cmd;
}

}  // namespace vl::cmd::event
