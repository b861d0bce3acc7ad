/*
 * Builds run functions that check the configured customer id, prepare GraphQL variables and pass
 * them to a handler. Both wrappers read the id when the command runs, not when it is built, so
 * settings loaded in between count, and an empty id ends the run with NoCustomerErr before the
 * handler is called. The service is captured by reference and must outlive the returned function.
 */
#include "cli/wrappers.hpp"

namespace vl::cli {

const json::RecordDesc& BatchInput::describe() {
  static const json::RecordDesc kDesc = json::record<BatchInput>(
      "BatchInput", {
                        json::field<&BatchInput::CustomerID>("customer_id"),
                        json::field<&BatchInput::Limit>("limit"),
                        json::field<&BatchInput::ContinuationToken>("continuation_token", json::OmitEmpty),
                    });
  return kDesc;
}

namespace {

gqlapi::Vars customer_vars(const cli::Service& svc) {
  gqlapi::Vars vars;
  vars.Set("customer_id", "String!", json::Value::string(svc.Config.CustomerID));
  return vars;
}

}  // namespace

cmdline::RunFn WrapHandler(cli::Service& svc, Handler handler) {
  return [&svc, handler](cmdline::Command&, const std::vector<std::string>&) -> vl::Status {
    if (svc.Config.CustomerID.empty()) return fail(NoCustomerErr());
    return handler(customer_vars(svc));
  };
}

cmdline::RunFn WrapHandlerWithArgs(cli::Service& svc, Handler handler) {
  return [&svc, handler](cmdline::Command&, const std::vector<std::string>&) -> vl::Status {
    if (svc.Config.CustomerID.empty()) return fail(NoCustomerErr());
    // The first page has no continuation token; OmitEmpty then leaves that member out, so only
    // customer_id and a limit of 1000 go out.
    BatchInput first{svc.Config.CustomerID, kBatchLimit, std::nullopt};
    gqlapi::Vars vars;
    vars.Set("input", "BatchInput!", first);
    return handler(std::move(vars));
  };
}

const std::string* AddRequiredFlag(cmdline::Command& cmd, const std::string& flag, const std::string& description) {
  const std::string* value = cmd.flags().string(flag, "", description);
  (void)cmd.mark_flag_required(flag);  // the flag was just defined, so marking cannot fail
  return value;
}

}  // namespace vl::cli
