#pragma once
// The API runner: the single door through which commands reach the service.

#include <memory>
#include <string>

#include "gqlapi/auth.hpp"
#include "gqlapi/client.hpp"
#include "gqlapi/query.hpp"
#include "gqlapi/sink.hpp"
#include "platform/base/output.hpp"
#include "platform/json/codec.hpp"

namespace vl::gqlapi {

class GqlApi {
 public:
  GqlApi(std::unique_ptr<Signer> signer, std::unique_ptr<gqlapi::Client> client)
      : signer_(std::move(signer)), client_(std::move(client)) {}

  // Generates the document from the operation, the variables and the shape
  // of the sink's value, signs and sends it (renewing the credential once
  // after an unauthorized answer), and hands the answer to the sink, which
  // says what becomes of it.
  vl::Status Run(const Operation& operation, const Vars* vars, Sink& sink);
  vl::Status Run(const Operation& operation, const Vars* vars, Sink&& sink) { return Run(operation, vars, sink); }

 private:
  vl::Status send(gqlapi::Request& request, const gqlapi::DataReader& data, Sink& sink);

  std::unique_ptr<Signer> signer_;
  std::unique_ptr<gqlapi::Client> client_;
};

std::unique_ptr<GqlApi> NewAPI(const std::string& host, std::unique_ptr<Signer> signer);

// The user-facing form of a failed request's error.
vl::Error clearGqlErr(const vl::Error& err);

}  // namespace vl::gqlapi
