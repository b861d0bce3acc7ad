#include "cmd/hookoutput/hookoutput.hpp"

#include <regex.h>

#include <array>

#include "cli/wrappers.hpp"
#include "errors/error.hpp"
#include "gqlapi/query.hpp"
#include "gqlapi/sink.hpp"

namespace vl::cmd::hookoutput {

const json::RecordDesc& hookOutput::describe() {
  using json::field;
  static const json::RecordDesc kDesc =
      json::record<hookOutput>("hookOutput", {
                                                 field<&hookOutput::Code>("code"),
                                                 field<&hookOutput::Message>("message"),
                                                 field<&hookOutput::Hook>("hook"),
                                             });
  return kDesc;
}

namespace {

// Runs the query for an event hook, or, for a host hook, the query for its
// run on the machine given by `machine`.
vl::Status get_hook_output(cli::Service& svc, gqlapi::Vars vars, const std::string& event, const hookName& name,
                           const std::string& machine) {
  vars.Set("event_id", "String!", std::string_view(event));
  vars.Set("hook_name", "String!", std::string_view(name.value));
  // The sink refers to this record, so it has to live until Run returns.
  hookOutput result;
  // An event hook has no machine of its own, so a `--machine` given with a name such as pre_0 is
  // ignored without an error.
  if (!name.isHost)
    return svc.API->Run(gqlapi::Query("hookOutput"), &vars, gqlapi::PrintSink(json::ref(result), svc.Output));
  // The flag itself is optional because only host hooks need it. A name such as pre_host_3 without
  // a machine therefore fails here, before any request is sent.
  if (machine.empty()) return fail(errors::New("Machine ID is required for host hooks"));
  vars.Set("machine_id", "String!", std::string_view(machine));
  return svc.API->Run(gqlapi::Query("hostHookOutput"), &vars, gqlapi::PrintSink(json::ref(result), svc.Output));
}

}  // namespace

std::unique_ptr<cmdline::Command> CmdGet(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("hook_output", "Get single hook output");
  const std::string* event = cli::AddRequiredFlag(*cmd, "event", "Event ID");
  const std::string* machine = cmd->flags().string("machine", "", "Machine ID (required for host hooks)");
  // Shared between the flag, which sets it during parsing, and the handler, which reads it
  // afterwards.
  auto name = std::make_shared<hookName>();
  cmd->flags().Var(name, "name", "Hook name (e.g. pre_0, post_1, pre_host_3, post_host_2)");
  (void)cmd->mark_flag_required("name");  // the flag was just defined, so marking cannot fail
  // The flag pointers are captured as they are and read only when the command runs; at this point
  // they do not hold the user's values yet.
  cmd->Run = cli::WrapHandler(svc, [&svc, event, machine, name](gqlapi::Vars vars) {
    return get_hook_output(svc, std::move(vars), *event, *name, *machine);
  });
  return cmd;
}

namespace {

// POSIX matching, not std::regex: the latter recurses once per character and
// overflows the stack on a name of some 100,000 digits, a legal argument.
class Matcher {
 public:
  Matcher() { compiled_ = regcomp(&re_, hookNameRegexp, REG_EXTENDED) == 0; }
  ~Matcher() {
    if (compiled_) regfree(&re_);
  }
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  // Whether `text` matches; `host` tells whether the host marker matched.
  bool match(const std::string& text, bool& host) const {
    // An embedded NUL would end the text early for the matcher.
    if (!compiled_ || text.find('\0') != std::string::npos) return false;
    std::array<regmatch_t, 3> groups{};
    if (regexec(&re_, text.c_str(), groups.size(), groups.data(), 0) != 0) return false;
    host = groups[2].rm_so != -1;
    return true;
  }

 private:
  regex_t re_{};
  bool compiled_ = false;
};

}  // namespace

vl::Status hookName::Set(std::string_view text) {
  static const Matcher kMatcher;
  std::string name(text);
  bool host = false;
  if (!kMatcher.match(name, host)) return fail(errors::New("Invalid hook name"));
  value = std::move(name);
  isHost = host;
  return {};
}

}  // namespace vl::cmd::hookoutput
