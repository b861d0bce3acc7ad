#pragma once
// The events of all customers within a time range: `event all` prints them
// as JSON, `event dashboard` as chosen members aligned in columns.

#include <memory>

#include "cli/service.hpp"
#include "cli/wrappers.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::event {

// Gives `cmd` the flags `--status`/`-s`, `--start` and `--end` and a run
// function that calls `handler` with the one variable `input`
// ("EventsDashboardInput!"). No customer id is needed or sent.
void attachDashboardHandler(cmdline::Command& cmd, cli::Handler handler);

std::unique_ptr<cmdline::Command> cmdAll(cli::Service& svc);
std::unique_ptr<cmdline::Command> cmdDashboard(cli::Service& svc);

}  // namespace vl::cmd::event
