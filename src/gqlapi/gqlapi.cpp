#include "gqlapi/gqlapi.hpp"

#include <fmt/format.h>

#include "gqlapi/query.hpp"
#include "helpers/jsonhelper/prettyprint.hpp"
#include "platform/logging/logger.hpp"
#include "platform/net/transport_error.hpp"

namespace vl::gqlapi {
namespace {

constexpr int kMaxAttempts = 2;

bool isUnauthorized(const vl::Error& err) {
  const auto* gql = err.find<graphql::GraphQLError>();
  if (gql == nullptr) return false;
  return gql->Type() == "UnauthorizedException" || gql->Type() == "Unauthorized" || gql->Code() == 401;
}

void replaceAll(std::string& text, std::string_view from) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos)) {
    text.erase(pos, from.size());
  }
}

}  // namespace

std::unique_ptr<GqlApi> NewAPI(const std::string& host, std::unique_ptr<Signer> signer) {
  auto client = std::make_unique<graphql::Client>(host);
  client->Log = [](const std::string& line) { logging::Trace("GraphQL: " + line); };
  client->LogEnabled = [] { return logging::Default().Enabled(logging::Level::Trace); };
  return std::make_unique<GqlApi>(std::move(signer), std::move(client));
}

vl::Error clearGqlErr(const vl::Error& err) {
  std::string text = err.message();
  replaceAll(text, "graphql: ");
  if (text.find("Not Authorized") != std::string::npos) {
    return make_error("you are not authorized to perform this operation, please contact support to gain access to the Mendora");
  }
  if (text.find("Unexpected exception") != std::string::npos) {
    return make_error("something went wrong, please contact support");
  }
  return make_error(std::move(text));
}

vl::Status GqlApi::Run(const Operation& operation, const Vars* vars, json::Ref result, vl::Output* out) {
  std::string document = buildQuery(operation, vars, result);
  graphql::Request request(document);
  if (vars != nullptr) {
    for (const auto& [name, var] : *vars) request.Var(name, var.Value);
  }
  if (logging::Default().Enabled(logging::Level::Debug)) {
    logging::Debug(fmt::format("Running GraphQL {}", operation.Name()),
                   {{"query", json::Value::String(document)}, {"vars", vars != nullptr ? vars->values() : json::Value::MakeObject()}});
  }
  const std::string name = operation.Name();
  graphql::DataDecoder decoder = [&](simdjson::dom::element data) { return decodeData(data, name, result); };
  VL_TRY(send(request, decoder));
  if (out == nullptr) return {};
  return jsonhelper::PrettyPrint(result, *out);
}

vl::Status GqlApi::send(graphql::Request& request, const graphql::DataDecoder& decoder) {
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    auto signed_ = attempt == 1 ? signer_->Sign(request) : signer_->ReSign(request);
    if (!signed_) {
      return fail(wrap_error("failed to sign GQL request: " + signed_.error().message(), signed_.error()));
    }
    auto sent = client_->Run(request, decoder);
    if (sent) return {};
    const vl::Error& err = sent.error();
    if (err.find<net::TransportError>() != nullptr) {
      return fail(wrap_error(
          "could not connect to the Mendora - check Internet connection.\n\nAPI response message:\n" + err.message(),
          err));
    }
    if (attempt == 1 && isUnauthorized(err)) {
      logging::Debug("UnauthorizedException caught, trying to generate new token");
      continue;
    }
    vl::Error cleaned = clearGqlErr(err);
    return fail(wrap_error("request failed: " + cleaned.message(), cleaned));
  }
  return {};  // not reached: the second attempt always returns
}

}  // namespace vl::gqlapi
