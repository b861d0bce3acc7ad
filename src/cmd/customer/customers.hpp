#pragma once
// The customers the caller may act for, as the service lists them: used by
// `list customers` and by the customer-id completion of `configure`.

#include <string>
#include <vector>

#include "cli/service.hpp"
#include "platform/base/error.hpp"
#include "platform/json/record.hpp"

namespace vl::cmd::customer {

struct Customer {
  std::string ID;  // the id sent everywhere as `customer_id`
  std::string Name;

  static const vl::json::RecordDesc& describe();
};

// Runs the `customers` query without variables and without printing.
vl::Result<std::vector<Customer>> Fetch(cli::Service& svc);

}  // namespace vl::cmd::customer
