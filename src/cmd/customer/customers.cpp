/*
 * Decodes the answer to the `customers` query into records and prints them as JSON. The command's
 * run calls Fetch, which fills a list through the field mapping in describe(), then hands that
 * list to the printer. A failed fetch returns its error before anything is printed.
 */
#include "cmd/customer/customers.hpp"

#include "gqlapi/gqlapi.hpp"
#include "gqlapi/query.hpp"
#include "gqlapi/sink.hpp"

namespace vl::cmd::customer {

const vl::json::RecordDesc& Customer::describe() {
  using vl::json::field;
  static const vl::json::RecordDesc kDesc = vl::json::record<Customer>("Customer", {
                                                                                       field<&Customer::ID>("id"),
                                                                                       field<&Customer::Name>("name"),
                                                                                   });
  return kDesc;
}

vl::Result<std::vector<Customer>> Fetch(cli::Service& svc) {
  vl::json::List<Customer> list = std::vector<Customer>{};
  VL_TRY(svc.API->Run(gqlapi::Query("customers"), nullptr, gqlapi::DecodeSink(json::ref(list))));
  // A list left unset by decoding becomes an empty one, so callers get either an error or a
  // vector.
  if (!list) return std::vector<Customer>{};
  return std::move(*list);
}

std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc) {
  auto cmd = std::make_unique<cmdline::Command>("customers", "List all available customers");
  // The handler keeps `svc` by reference, so the service must outlive the command.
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
