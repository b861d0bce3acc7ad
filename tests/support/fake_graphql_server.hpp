#pragma once
// The service's GraphQL endpoint as the end-to-end tests play it: plain HTTP
// on 127.0.0.1, every request recorded, every answer scripted by the test.

#include <string>

#include "support/graphql_body.hpp"
#include "support/scripted_server.hpp"

namespace vl::testing {

class FakeGraphQLServer : public ScriptedServer {
 public:
  // Starts serving at once; every method and path uses the script.
  FakeGraphQLServer();
  ~FakeGraphQLServer() override;

  // "http://127.0.0.1:<port>/", the API host to give the program.
  [[nodiscard]] std::string url() const;
  // Query and variables of request `i`; a body that is not a GraphQL request
  // is reported as a test failure and gives empty texts.
  [[nodiscard]] GraphQLBody graphql(size_t i) const;
};

}  // namespace vl::testing
