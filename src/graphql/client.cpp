/*
 * Posts a GraphQL document as JSON and reads the answer into the caller's target. Run builds the
 * body and headers, creates the transport if there is none yet, sends, and leaves the verdict to
 * decodeAnswer, which weighs the parsed envelope against the HTTP status. The response buffer and
 * the parser belong to the client and are reused by each call, so calls on one client must not
 * overlap, and a target must not keep the JSON element it is given.
 */
#include "graphql/client.hpp"

#include <cctype>

#include <fmt/format.h>
#include <simdjson.h>

#include "platform/json/answer.hpp"
#include "platform/json/writer.hpp"
#include "platform/net/http_client.hpp"

namespace vl::graphql {
namespace {

constexpr const char* kJSONContentType = "application/json; charset=utf-8";
constexpr const char* kMask = "********";

// Compares without regard to case; the casts are needed because std::tolower is undefined for
// negative char values.
bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

vl::Error statusError(long status) {
  auto err = std::make_shared<GraphQLError>();
  err->Message = fmt::format("server returned a non-200 status code: {}", status);
  // Kept as a number too, so that callers can read the status from Code() without parsing the
  // message.
  err->HttpCode = status;
  return vl::Error(err);
}

vl::Error typeError(std::string_view what, std::string_view want) {
  return make_error(fmt::format("json: cannot unmarshal {} into {}", what, want));
}

std::string_view kindName(simdjson::dom::element e) {
  switch (e.type()) {
    case simdjson::dom::element_type::ARRAY: return "array";
    case simdjson::dom::element_type::OBJECT: return "object";
    case simdjson::dom::element_type::STRING: return "string";
    case simdjson::dom::element_type::BOOL: return "bool";
    case simdjson::dom::element_type::NULL_VALUE: return "null";
    // Signed, unsigned and floating-point numbers all end up here.
    default: return "number";
  }
}

// Decodes one entry of "errors"; a JSON null leaves the entry empty.
vl::Status decodeGraphQLError(simdjson::dom::element e, GraphQLError& out) {
  if (e.is_null()) return {};
  if (!e.is_object()) return fail(typeError(kindName(e), "GraphQLError"));
  for (auto [key, value] : e.get_object()) {
    if (equalFold(key, "message")) {
      if (value.is_null()) continue;
      if (!value.is_string()) return fail(typeError(kindName(value), "field \"message\" of type string"));
      out.Message = std::string(value.get_string().value());
    } else if (equalFold(key, "errorType")) {
      if (value.is_null()) { out.ErrorType.reset(); continue; }
      if (!value.is_string()) return fail(typeError(kindName(value), "field \"errorType\" of type string"));
      out.ErrorType = std::string(value.get_string().value());
    } else if (equalFold(key, "HttpCode")) {
      if (value.is_null()) { out.HttpCode.reset(); continue; }
      // A fraction such as 200.5, or an integer beyond the int64 range, is refused here as a
      // "number".
      if (!value.is_int64()) return fail(typeError(kindName(value), "field \"HttpCode\" of type int64"));
      out.HttpCode = value.get_int64().value();
    }
  }
  return {};
}

// Decodes the answer envelope: "data" into the caller's target and "errors"
// into a list; the first failure is reported after all members were seen.
vl::Status decodeEnvelope(simdjson::dom::element root, const DataDecoder& target, std::vector<GraphQLError>& errors) {
  if (root.is_null()) return {};
  if (!root.is_object()) return fail(typeError(kindName(root), "graphResponse"));
  std::optional<vl::Error> first;
  for (auto [key, value] : root.get_object()) {
    vl::Status status;
    if (equalFold(key, "data")) {
      // A null "data" never reaches the target, so the caller's result keeps its initial value.
      if (!value.is_null()) status = target(value);
    } else if (equalFold(key, "errors")) {
      // Should the member occur twice, the entries of the later one replace those of the earlier.
      errors.clear();
      if (value.is_null()) continue;
      if (!value.is_array()) {
        status = fail(typeError(kindName(value), "field \"errors\" of type []GraphQLError"));
      } else {
        for (auto item : value.get_array()) {
          // Added before decoding, so even a null entry counts: {"errors": [null]} leaves one
          // empty error, and the call fails.
          errors.emplace_back();
          // A bad entry does not stop the loop; only the first failure is remembered.
          if (auto s = decodeGraphQLError(item, errors.back()); !s && !first) first = s.error();
        }
      }
    }
    if (!status && !first) first = status.error();
  }
  if (first) return fail(*first);
  return {};
}

// Builds the trace text of the headers, such as map[Accept:[a] X-Api-Key:[********]]; credential
// values are masked, whatever the case of their names.
std::string headersText(const std::vector<net::HttpHeader>& headers) {
  std::string text = "map[";
  for (size_t i = 0; i < headers.size(); ++i) {
    const auto& [name, value] = headers[i];

    if (i > 0) text += ' ';
    bool secret = equalFold(name, "x-api-key") || equalFold(name, "Authorization");
    text += name + ":[" + (secret ? kMask : value) + "]";
  }
  return text + "]";
}

}  // namespace

void Request::Var(const std::string& name, json::Value value) {
  if (!vars_) vars_.emplace();
  vars_->insert_or_assign(name, std::move(value));
}

std::string canonicalHeaderKey(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
              : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // A dash makes the next character upper case; all others are lowered, so "x-API-kEY" becomes
    // "X-Api-Key".
    upper = c == '-';
  }
  return out;
}

std::string encodeBody(const Request& request) {
  std::string body;
  json::Writer w(body);
  w.begin_object();
  w.key("query");
  w.string(request.Query());
  w.key("variables");
  if (request.Vars()) {
    w.value(json::Value::MakeObject(*request.Vars()));
  } else {
    // A request that never had a variable set sends null, not an empty object.
    w.null();
  }
  w.end_object();
  body += '\n';
  return body;
}

Client::Client(std::string endpoint)
    : endpoint_(std::move(endpoint)),
      response_(std::make_unique<net::HttpResponse>()),
      parser_(std::make_unique<simdjson::dom::parser>()) {}

// Defined here, where the member types are complete; the header only declares them, and unique_ptr
// cannot delete an incomplete type.
Client::~Client() = default;

void Client::logf(const std::string& line) const {
  if (LogEnabled()) Log(line);
}

vl::Status Client::ensureTransport() {
  // The transport is made on the first call and then kept; after a failure it stays empty, so the
  // next call tries again.
  if (http_) return {};
  auto client = net::NewHttpClient(net::ClientOptions{});
  if (!client) return fail(client.error());
  http_ = std::move(*client);
  return {};
}

vl::Status Client::Run(const Request& request, const DataDecoder& target) {
  net::HttpRequest http;
  http.method = "POST";
  http.url = endpoint_;
  http.body = encodeBody(request);
  if (LogEnabled()) {
    Log(">> variables: " + (request.Vars() ? json::encode(json::Value::MakeObject(*request.Vars())) : "null"));
    Log(">> query: " + request.Query());
  }
  http.headers.push_back({"Content-Type", kJSONContentType});
  http.headers.push_back({"Accept", kJSONContentType});
  for (const auto& [name, values] : request.Header) {
    // A header with several values is sent as several lines, after the two fixed ones, which it
    // does not replace.
    for (const auto& value : values) http.headers.push_back({canonicalHeaderKey(name), value});
  }
  if (LogEnabled()) Log(">> headers: " + headersText(http.headers));
  VL_TRY(ensureTransport());
  VL_TRY(http_->Send(http, *response_));
  if (LogEnabled()) Log("<< " + response_->body);
  return decodeAnswer(response_->status, target);
}

vl::Status Client::decodeAnswer(long status, const DataDecoder& target) {
  std::vector<GraphQLError> errors;
  // Parsed before the status is looked at, because an answer with another status than 200 may
  // still carry "errors" that say more.
  auto root = json::parseAnswerInPlace(*parser_, response_->body);
  vl::Status decoded = root ? decodeEnvelope(*root, target, errors) : vl::Status(fail(root.error()));
  if (!decoded) {
    // An unreadable body with status 502 is reported as the status; with 200, as a decoding error.
    if (status != 200) return fail(statusError(status));
    return fail(with_prefix("decoding response", decoded.error()));
  }
  // Only the first entry is reported, and it takes precedence over the status. The target may
  // already have been filled by then, as "data" is decoded along with "errors".
  if (!errors.empty()) return fail(vl::Error(std::make_shared<GraphQLError>(errors.front())));
  if (status != 200) return fail(statusError(status));
  return {};
}

}  // namespace vl::graphql
