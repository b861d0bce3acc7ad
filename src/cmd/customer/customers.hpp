#pragma once
// `list customers`, and the customers the caller may act for as the service
// lists them, also used by the customer-id completion of `configure`. The
// `customer` group (onboarding and installer keys) is a set of rows of the
// command table.

#include <memory>
#include <string>
#include <vector>

#include "cli/service.hpp"
#include "platform/base/error.hpp"
#include "platform/cmdline/cmdline.hpp"
#include "platform/json/codec.hpp"

namespace vl::cmd::customer {

// A customer the caller may act for.
struct Customer {
  std::string ID;  // the id sent everywhere as `customer_id`
  std::string Name;

  static const vl::json::RecordDesc& describe();
};

// Runs the `customers` query without variables and without printing.
vl::Result<std::vector<Customer>> Fetch(cli::Service& svc);

// `list customers`: the fetched list, printed as JSON.
std::unique_ptr<cmdline::Command> CmdList(cli::Service& svc);

}  // namespace vl::cmd::customer
