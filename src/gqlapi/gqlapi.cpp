/*
 * Carries out one GraphQL operation: Run builds the document from the shape of the sink's value,
 * and send signs and posts it, at most twice. The answer goes to the sink's streamer, wrapped to
 * see just the operation's own member, or else through a decoder into that value. A request that
 * fails comes back with its message rewritten for the user. Answers read again later pass through
 * the same wrapper and decoder.
 */
#include "gqlapi/gqlapi.hpp"

#include <optional>

#include <fmt/format.h>

#include "gqlapi/query.hpp"
#include "platform/logging/logger.hpp"
#include "platform/net/transport_error.hpp"

namespace vl::gqlapi {
namespace {

constexpr int kMaxAttempts = 2;

bool is_unauthorized(const vl::Error& err) {
  const auto* gql = err.find<gqlapi::GraphQLError>();
  if (gql == nullptr) return false;
  return gql->Type() == "UnauthorizedException" || gql->Type() == "Unauthorized" || gql->Code() == 401;
}

// Resumes at the place of each removal, so `from` must not be empty: an empty match there would be
// found again without end.
void erase_all(std::string& text, std::string_view from) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.erase(pos, from.size());
  }
}

// Offers a streamer the operation's own member of the answer's "data", and
// tells whether the answer was taken.
class OperationStreamer final : public gqlapi::DataStreamer {
 public:
  OperationStreamer(std::string_view name, gqlapi::DataStreamer& inner) : name_(name), inner_(inner) {}

  bool take(json::Scanner& data, std::string_view answer) override {
    taken_ = gqlapi::stream_only_member(data, name_, inner_, answer);
    return taken_;
  }
  void drop() override {
    // A drop can follow a successful take, when the text around the member turns out unfit, so the
    // earlier result has to be withdrawn here.
    taken_ = false;
    inner_.drop();
  }
  void keep(std::string& answer) override { inner_.keep(answer); }
  [[nodiscard]] bool taken() const { return taken_; }

 private:
  std::string_view name_;
  gqlapi::DataStreamer& inner_;
  bool taken_ = false;
};

// A failed request's error as the operator reads it.
vl::Error request_failed(const vl::Error& err) {
  vl::Error cleaned = clearGqlErr(err);
  return with_prefix("request failed", cleaned);
}

gqlapi::DataDecoder data_decoder(const std::string& name, json::Ref result) {
  // Keeps a reference to `name`, so the caller's string must outlive the decoder.
  return [&name, result](simdjson::dom::element data) { return decode_data(data, name, result); };
}

}  // namespace

std::unique_ptr<GqlApi> NewAPI(const std::string& host, std::unique_ptr<Signer> signer) {
  auto client = std::make_unique<gqlapi::Client>(host);
  client->Log = [](const std::string& line) { logging::trace("GraphQL: " + line); };
  // Asked at each check, so the client follows the logger's level of that moment.
  client->log_enabled = [] { return logging::Default().enabled(logging::Level::Trace); };
  return std::make_unique<GqlApi>(std::move(signer), std::move(client));
}

// Works on the message alone and builds a new error, so the GraphQLError inside `err` can't be
// found in the result; anything that depends on its type or code must be tested first. "a:
// graphql: b" becomes "a: b", and a text with both known phrases gets the authorization message.
vl::Error clearGqlErr(const vl::Error& err) {
  std::string text = err.message();
  erase_all(text, "graphql: ");
  if (text.find("Not Authorized") != std::string::npos) {
    return make_error(
        "you are not authorized to perform this operation, please contact support to gain access to the Mendora");
  }
  if (text.find("Unexpected exception") != std::string::npos) {
    return make_error("something went wrong, please contact support");
  }
  return make_error(std::move(text));
}

vl::Status GqlApi::Run(const Operation& operation, const Vars* vars, Sink& sink) {
  // The sink's value is fetched after begin has succeeded, because its shape decides the document.
  VL_TRY(sink.begin(operation));
  const json::Ref result = sink.value();
  std::string document = buildQuery(operation, vars, result);
  gqlapi::Request request(document);
  if (vars != nullptr) {
    for (const auto& [name, var] : *vars) request.Var(name, var.Value);
  }
  if (logging::Default().enabled(logging::Level::Debug)) {
    logging::debug(fmt::format("Running GraphQL {}", operation.Name()),
                   {{"query", json::Value::string(document)},
                    {"vars", vars != nullptr ? vars->values() : json::Value::make_object()}});
  }
  const std::string& name = operation.Name();
  const gqlapi::DataDecoder decoder = data_decoder(name, result);
  std::optional<OperationStreamer> member;
  if (gqlapi::DataStreamer* fast = sink.fast_path()) member.emplace(name, *fast);
  VL_TRY(send(request, decoder, member ? &*member : nullptr));
  // Stays false when there was no fast path or when the streamer declined and the decoder filled
  // the value; set before end so that the sink can tell the two apart.
  sink.streamed_ = member && member->taken();
  return sink.end();
}

vl::Status GqlApi::send(gqlapi::Request& request, const gqlapi::DataDecoder& decoder, gqlapi::DataStreamer* streamer) {
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    auto signing = attempt == 1 ? signer_->Sign(request) : signer_->ReSign(request);
    if (!signing) {
      return fail(with_prefix("failed to sign GQL request", signing.error()));
    }
    auto sent = client_->Run(request, decoder, streamer);
    if (sent) return {};
    const vl::Error& err = sent.error();
    // Tested ahead of the authorization check, so a connection failure ends the run without a
    // second attempt.
    if (err.find<net::TransportError>() != nullptr) {
      return fail(wrap_error(
          "could not connect to the Mendora - check Internet connection.\n\nAPI response message:\n" + err.message(),
          err));
    }
    // A first unauthorized answer leads to ReSign and attempt 2; if that is refused too, the test
    // on `attempt` fails and the error is returned below.
    if (attempt == 1 && is_unauthorized(err)) {
      logging::debug("UnauthorizedException caught, trying to generate new token");
      continue;
    }
    return fail(request_failed(err));
  }
  return {};  // not reached: the second attempt always returns
}

bool stream_answer(gqlapi::AnswerReader& reader, const Operation& operation, std::string_view answer,
                   gqlapi::DataStreamer& streamer) {
  OperationStreamer member(operation.Name(), streamer);
  return reader.stream(answer, member);
}

vl::Status decode_answer(gqlapi::AnswerReader& reader, const Operation& operation, std::string& answer,
                         json::Ref result) {
  auto decoded = reader.decode(200, answer, data_decoder(operation.Name(), result));
  if (!decoded) return fail(request_failed(decoded.error()));
  return {};
}

}  // namespace vl::gqlapi
