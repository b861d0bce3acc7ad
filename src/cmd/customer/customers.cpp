/*
 * Asks the service for the customer list and decodes it into Customer records by the JSON keys
 * that describe() pairs with their members.
 */
#include "cmd/customer/customers.hpp"

#include "gqlapi/gqlapi.hpp"
#include "gqlapi/operation.hpp"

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
  // A list without a value becomes an empty vector, so callers see no customers rather than an
  // error.
  if (!list) return std::vector<Customer>{};
  return std::move(*list);
}

}  // namespace vl::cmd::customer
