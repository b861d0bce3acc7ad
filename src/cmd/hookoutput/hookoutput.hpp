#pragma once
// `get hook_output`: what one hook run of an event produced.

#include <cstdint>
#include <memory>
#include <string>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/record.hpp"
#include "sdk/hook/hook.hpp"

namespace vl::cmd::hookoutput {

// The answer of both hook output queries, printed as it is.
struct hookOutput {
  int64_t Code = 0;
  std::string Message;
  sdk::hook::Hook Hook;

  static const json::RecordDesc& describe();
};

std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc);

}  // namespace vl::cmd::hookoutput
