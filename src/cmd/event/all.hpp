#pragma once
// `event all`: the events of all customers within a time range, printed as
// JSON. Its flags are those of every dashboard command
// (attachDashboardHandler, in dashboard.hpp).

#include <memory>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::event {

std::unique_ptr<cmdline::Command> cmdAll(cli::Service& svc);

}  // namespace vl::cmd::event
