#pragma once
// `get hook_output`: what one hook run of an event produced; and the value
// of its `--name` flag, a hook name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cli/service.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/codec.hpp"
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

// The value of `--name` of `get hook_output`: a hook name checked each time
// the flag is given.

// The word pre or post, optionally the host marker _host, an underscore and
// ASCII digits; nothing else, case sensitive.
inline constexpr const char* hookNameRegexp = "^(pre|post)(_host)?_[0-9]+$";

class hookName : public cmdline::FlagValue {
 public:
  // A name that does not match `hookNameRegexp` fails with "Invalid hook
  // name" and leaves the value as it was.
  vl::Status Set(std::string_view text) override;
  [[nodiscard]] std::string string() const override { return value; }
  [[nodiscard]] std::string Type() const override { return "hook_name"; }
  // The starts of the two kinds of name, event and host hooks; the number
  // follows.
  [[nodiscard]] cmdline::ValueCompletion completion() const override {
    return cmdline::ValueCompletion::of({"pre_", "post_", "pre_host_", "post_host_"});
  }

  // The whole name as given; the service takes it apart.
  std::string value;
  // Whether the name has the host marker: the hook ran on each machine.
  bool isHost = false;
};

}  // namespace vl::cmd::hookoutput
