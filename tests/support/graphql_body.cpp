/*
 * Extracts the two members one after the other and passes on the first failure, prefixed so that
 * the message names the GraphQL body.
 */
#include "support/graphql_body.hpp"

#include "support/json_helpers.hpp"

namespace vl::testing {

Result<GraphQLBody> parse_graphql_body(std::string_view body) {
  auto query = json_string_member(body, "query");
  if (!query) return fail(with_prefix("graphql body", query.error()));
  auto variables = json_member(body, "variables");
  if (!variables) return fail(with_prefix("graphql body", variables.error()));
  return GraphQLBody{std::move(*query), std::move(*variables)};
}

}  // namespace vl::testing
