#include "gqlapi/gqlapi.hpp"

#include <optional>

#include <fmt/format.h>

#include "gqlapi/query.hpp"
#include "platform/logging/logger.hpp"
#include "platform/net/http_client.hpp"
#include "platform/net/url_safety.hpp"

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

// Credentials travel over plain http only to a loopback address (a local
// stand-in of the service); to any other host they could be read on the
// way, so nothing is signed or sent there.
vl::Status refuse_clear_text(const std::string& endpoint) {
  if (!net::is_clear_text_beyond_loopback(endpoint)) return {};
  return fail(make_error(fmt::format(
      "refusing to send credentials in clear text to {}: use an https:// API host (plain http:// is for loopback "
      "addresses only)",
      net::shown_url(net::without_user_info(endpoint)))));
}

// A failed request's error as the operator reads it.
vl::Error request_failed(const vl::Error& err) {
  vl::Error cleaned = clearGqlErr(err);
  return with_prefix("request failed", cleaned);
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
  VL_TRY(refuse_clear_text(client_->endpoint()));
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
  const gqlapi::DataReader data = [&](json::Reader& in) {
    return decode_data(in, name, [&](json::Reader& member) { return sink.read(member); });
  };
  VL_TRY(send(request, data, sink));
  return sink.end();
}

// Each failed attempt voids what the sink made of its answer.
vl::Status GqlApi::send(gqlapi::Request& request, const gqlapi::DataReader& data, Sink& sink) {
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    auto signing = attempt == 1 ? signer_->Sign(request) : signer_->ReSign(request);
    if (!signing) {
      return fail(with_prefix("failed to sign GQL request", signing.error()));
    }
    auto sent = client_->Run(request, data);
    if (sent) return {};
    sink.drop();
    const vl::Error& err = sent.error();
    if (err.find<net::TransportError>() != nullptr) {
      return fail(wrap_multiline(
          "could not connect to the Mendora - check Internet connection.\n\nAPI response message:\n", err));
    }
    if (attempt == 1 && is_unauthorized(err)) {
      logging::debug("UnauthorizedException caught, trying to generate new token");
      continue;
    }
    return fail(request_failed(err));
  }
  return {};  // not reached: the second attempt always returns
}

}  // namespace vl::gqlapi
