#pragma once
// The requests that list ids, with the operations the commands use.

#include <string>
#include <vector>

#include "cmd/complete/id_source.hpp"
#include "gqlapi/gqlapi.hpp"

namespace vl::cmd::complete {

// Every id that answers `question` for the customer `customer_id`, its
// name as the description.
vl::Result<std::vector<cmdline::Candidate>> fetch_ids(gqlapi::GqlApi& api, const IdQuestion& question,
                                                      const std::string& customer_id);

}  // namespace vl::cmd::complete
