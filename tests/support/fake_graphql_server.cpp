/*
 * Serves the test's script over plain HTTP from construction to destruction, and turns recorded
 * request bodies back into query and variables for assertions.
 */
#include "support/fake_graphql_server.hpp"

#include <httplib.h>

#include <gtest/gtest.h>

namespace vl::testing {

FakeGraphQLServer::FakeGraphQLServer() { start(std::make_unique<httplib::Server>()); }

// Calls stop() here so that it runs before the base class is destroyed.
FakeGraphQLServer::~FakeGraphQLServer() { stop(); }

std::string FakeGraphQLServer::url() const { return "http://127.0.0.1:" + std::to_string(port()) + "/"; }

GraphQLBody FakeGraphQLServer::graphql(size_t i) const {
  RecordedRequest req = request(i);
  auto body = parse_graphql_body(req.body);
  if (body) return *body;
  ADD_FAILURE() << "request #" << i << ": " << body.error().message() << "\n" << req.body;
  return {};
}

}  // namespace vl::testing
