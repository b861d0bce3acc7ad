#include "cmd/customer/customer.hpp"

#include "cmd/customer/customers.hpp"
#include "gqlapi/pretty_print.hpp"

namespace vl::cmd::customer {

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("customers", "List all available customers");
  cmd->Run = [&svc](cmdline::Command&, const std::vector<std::string>&) -> vl::Status {
    auto list = cmd::customer::Fetch(svc);
    if (!list) return fail(list.error());
    // A failed write is reported, as for every other command: an operator
    // must not read success from a run that printed nothing.
    return gqlapi::PrettyPrint(*list, svc.Output);
  };
  return cmd;
}

}  // namespace vl::cmd::customer
