#include "cmd/customer/customer.hpp"

#include "customers/customers.hpp"
#include "helpers/jsonhelper/prettyprint.hpp"

namespace vl::cmd::customer {

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("customers", "List all available customers");
  cmd->Run = [&svc](cmdline::Command&, const std::vector<std::string>&) -> vl::Status {
    auto list = customers::Fetch(svc);
    if (!list) return fail(list.error());
    // A failed write is reported, as for every other command: an operator
    // must not read success from a run that printed nothing.
    return jsonhelper::PrettyPrint(*list, svc.Output);
  };
  return cmd;
}

}  // namespace vl::cmd::customer
