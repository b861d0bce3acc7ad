#pragma once
// The API runner: the single door through which commands reach the service.

#include <memory>
#include <string>

#include "gqlapi/auth.hpp"
#include "gqlapi/client.hpp"
#include "gqlapi/operation.hpp"
#include "gqlapi/sink.hpp"
#include "gqlapi/vars.hpp"
#include "platform/base/output.hpp"
#include "platform/json/record.hpp"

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
  vl::Status send(gqlapi::Request& request, const gqlapi::DataDecoder& decoder, gqlapi::DataStreamer* streamer);

  std::unique_ptr<Signer> signer_;
  std::unique_ptr<gqlapi::Client> client_;
};

std::unique_ptr<GqlApi> NewAPI(const std::string& host, std::unique_ptr<Signer> signer);

// An answer kept from a run of `operation` with status 200, read again
// as the run would have read it, with a reader of the caller's (so a sink
// can do it on another thread): offered to a streamer, or decoded into
// `result` with the same errors.
bool stream_answer(gqlapi::AnswerReader& reader, const Operation& operation, std::string_view answer,
                   gqlapi::DataStreamer& streamer);
vl::Status decode_answer(gqlapi::AnswerReader& reader, const Operation& operation, std::string& answer,
                         json::Ref result);

// The user-facing form of a failed request's error.
vl::Error clearGqlErr(const vl::Error& err);

}  // namespace vl::gqlapi
