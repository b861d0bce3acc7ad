#pragma once
// The two parts of a GraphQL request body, for assertions on what was sent.

#include <string>
#include <string_view>

#include "platform/base/error.hpp"

namespace vl::testing {

struct GraphQLBody {
  std::string query;      // the document, unescaped
  std::string variables;  // compact JSON text of "variables" ("null" when null)
};

// Splits a request body {"query": ..., "variables": ...}. Fails when the body
// is not JSON, "query" is missing or not a string, or "variables" is missing.
Result<GraphQLBody> parse_graphql_body(std::string_view body);

}  // namespace vl::testing
