#pragma once
// The maker of the event commands that take an event id: `--id` travels as
// `event_id` beside the configured `customer_id`.

#include <memory>
#include <string>

#include "cli/service.hpp"
#include "helpers/cmdhelper/cmdhelper.hpp"
#include "platform/cmdline/cmdline.hpp"

namespace vl::cmd::event {

// A command with a required `--id` ("Event ID") that needs a configured
// customer id and calls `handler` with `customer_id` and `event_id`.
std::unique_ptr<cmdline::Command> createBasicEventCmd(cli::Service& svc, const std::string& name,
                                                      const std::string& shortHelp, cmdhelper::Handler handler);

}  // namespace vl::cmd::event
