#include "cli/command_spec.hpp"

#include "gqlapi/gqlapi.hpp"
#include "gqlapi/query.hpp"
#include "gqlapi/sink.hpp"

namespace vl::cli {
namespace {

// Runs the declared operation with the run's variables through the runner,
// which exists only once the pre-run hook has run.
Handler spec_handler(Service& svc, const CommandSpec& spec) {
  return [&svc, operation = spec.Operation, result = spec.Result, out = spec.Out](gqlapi::Vars vars) {
    if (operation == nullptr) return vl::Status(fail("the command has no operation"));
    return result.with([&](json::Ref value) {
      if (out == nullptr) return svc.API->Run(*operation, &vars, gqlapi::DecodeSink(value));
      return svc.API->Run(*operation, &vars, gqlapi::PrintSink(value, *out));
    });
  };
}

cmdline::RunFn file_run(Service& svc, std::shared_ptr<Option> file, bool injectCustomerID, Handler handler) {
  return [&svc, file = std::move(file), injectCustomerID, handler = std::move(handler)](
             cmdline::Command&, const std::vector<std::string>&) -> vl::Status {
    auto input = svc.ReadJSON(file->val != nullptr ? *file->val : file->Default, injectCustomerID);
    if (!input) return fail(input.error());
    gqlapi::Vars vars;
    vars.Set(file->VarName, file->VarType, std::move(*input));
    return handler(std::move(vars));
  };
}

// Every flag's text is sent as it stands, whatever the variable's type says:
// the service interprets it. Options are applied in order, so a later one
// replaces an earlier one of the same name, and one named customer_id
// replaces the implicit id.
cmdline::RunFn options_run(Service& svc, std::vector<std::shared_ptr<Option>> options, bool implicit_customer_id,
                           Handler handler) {
  return [&svc, options = std::move(options), implicit_customer_id, handler = std::move(handler)](
             cmdline::Command&, const std::vector<std::string>&) -> vl::Status {
    gqlapi::Vars vars;
    if (implicit_customer_id) vars.Set("customer_id", "String!", std::string_view(svc.Config.CustomerID));
    for (const auto& opt : options) {
      vars.Set(opt->VarName, opt->VarType, std::string_view(opt->val != nullptr ? *opt->val : opt->Default));
    }
    return handler(std::move(vars));
  };
}

// Refuses the run before `run` when no customer id is configured.
cmdline::RunFn customer_required(Service& svc, cmdline::RunFn run) {
  return [&svc, run = std::move(run)](cmdline::Command& cmd, const std::vector<std::string>& args) -> vl::Status {
    if (svc.Config.CustomerID.empty()) return fail(NoCustomerErr());
    return run(cmd, args);
  };
}

}  // namespace

const vl::Error& NoCustomerErr() {
  static const vl::Error kErr = make_error("Customer ID is not set. Run 'vl-mendora-cli configure'");
  return kErr;
}

ResultHolder::ResultHolder()
    : with_([](const Use& use) {
        json::Value value;
        return use(json::ref(value));
      }) {}

void addOption(cmdline::Command& cmd, Option& opt) {
  opt.val = cmd.flags().string(opt.Flag, opt.Default, opt.Usage);
  // A failed definition (a name used twice) is reported by the run itself.
  if (!opt.Optional) (void)cmd.mark_flag_required(opt.Flag);
}

std::unique_ptr<cmdline::Command> BuildCommand(Service& svc, CommandSpec spec) {
  auto cmd = std::make_unique<cmdline::Command>(spec.Name, spec.DescShort);
  cmd->long_help = spec.DescLong;
  Handler handler = spec.handler ? std::move(spec.handler) : spec_handler(svc, spec);
  if (spec.FileOption != nullptr) {
    addOption(*cmd, *spec.FileOption);
    if (cmdline::Flag* flag = cmd->flags().lookup(spec.FileOption->Flag)) {
      flag->completion = cmdline::ValueCompletion::file();
    }
    cmd->Run = file_run(svc, spec.FileOption, !spec.IgnoreImplicitCustomerID, std::move(handler));
  } else {
    for (const auto& opt : spec.Options) addOption(*cmd, *opt);
    cmd->Run = options_run(svc, std::move(spec.Options), !spec.IgnoreImplicitCustomerID, std::move(handler));
  }
  if (spec.require_customer_id) cmd->Run = customer_required(svc, std::move(cmd->Run));
  return cmd;
}

std::unique_ptr<cmdline::Command> CreateBasicCommand(const std::string& name, const std::string& description) {
  auto cmd = std::make_unique<cmdline::Command>(name, description);
  cmd->Run = [](cmdline::Command& self, const std::vector<std::string>&) -> vl::Status {
    return fail(make_multiline_error("A valid subcommand must be provided.\n\n" + self.usage_string()));
  };
  return cmd;
}

}  // namespace vl::cli
