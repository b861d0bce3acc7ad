#pragma once
// The API runner: the single door through which commands reach the service.

#include <memory>
#include <string>

#include "gqlapi/auth.hpp"
#include "gqlapi/operation.hpp"
#include "gqlapi/vars.hpp"
#include "graphql/client.hpp"
#include "platform/base/output.hpp"
#include "platform/json/record.hpp"

namespace vl::gqlapi {

class GqlApi {
 public:
  GqlApi(std::unique_ptr<Signer> signer, std::unique_ptr<graphql::Client> client)
      : signer_(std::move(signer)), client_(std::move(client)) {}

  // Generates the document from the operation, the variables and the shape
  // of `result`, signs and sends it (renewing the credential once after an
  // unauthorized answer), decodes the answer into `result` and, when `out`
  // is given, prints it there.
  vl::Status Run(const Operation& operation, const Vars* vars, json::Ref result, vl::Output* out);

  template <class T>
  vl::Status Run(const Operation& operation, const Vars* vars, T& result, vl::Output* out) {
    return Run(operation, vars, json::ref(result), out);
  }

 private:
  vl::Status send(graphql::Request& request, const graphql::DataDecoder& decoder);

  std::unique_ptr<Signer> signer_;
  std::unique_ptr<graphql::Client> client_;
};

std::unique_ptr<GqlApi> NewAPI(const std::string& host, std::unique_ptr<Signer> signer);

// The user-facing form of a failed request's error.
vl::Error clearGqlErr(const vl::Error& err);

}  // namespace vl::gqlapi
