#pragma once
// The GraphQL HTTP client: posts one document with its variables to the
// endpoint and decodes the answer's "data" into a caller-supplied target.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/json/value.hpp"

namespace simdjson::dom {
class element;
class parser;
}  // namespace simdjson::dom

namespace vl::net {
class HttpClient;
struct HttpResponse;
}  // namespace vl::net

namespace vl::graphql {

// One call: the document, its variables and extra headers.
class Request {
 public:
  explicit Request(std::string q) : q_(std::move(q)) {}
  // Adds or replaces a variable, creating the variable map on first use.
  void Var(const std::string& name, json::Value value);
  [[nodiscard]] const std::optional<json::Value::Object>& Vars() const { return vars_; }
  [[nodiscard]] const std::string& Query() const { return q_; }

  // Extra request headers; the signer writes the credential here.
  std::map<std::string, std::vector<std::string>> Header;

 private:
  std::string q_;
  std::optional<json::Value::Object> vars_;
};

// One entry of the answer's "errors" list, and the client's own error for an
// unexpected HTTP status.
class GraphQLError : public vl::ErrorBody {
 public:
  std::string Message;
  std::optional<std::string> ErrorType;
  std::optional<int64_t> HttpCode;

  [[nodiscard]] std::string text() const override { return "graphql: " + Message; }
  [[nodiscard]] std::string Type() const { return ErrorType.value_or(""); }
  [[nodiscard]] int64_t Code() const { return HttpCode.value_or(0); }
};

// Decodes the answer's "data" member into the caller's result.
using DataDecoder = std::function<vl::Status(simdjson::dom::element data)>;

class Client {
 public:
  explicit Client(std::string endpoint);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Receives the trace lines; replaced by the API runner.
  std::function<void(const std::string&)> Log = [](const std::string&) {};
  // Tells whether trace lines are wanted at all, so large bodies are not
  // formatted for nothing.
  std::function<bool()> LogEnabled = [] { return false; };

  // Sends the request; on success the decoder has filled the caller's result.
  vl::Status Run(const Request& request, const DataDecoder& target);

 private:
  vl::Status ensureTransport();
  vl::Status decodeAnswer(long status, const DataDecoder& target);
  void logf(const std::string& line) const;

  std::string endpoint_;
  std::unique_ptr<net::HttpClient> http_;
  std::unique_ptr<net::HttpResponse> response_;  // reused so page buffers stay allocated
  std::unique_ptr<simdjson::dom::parser> parser_;
};

// Encodes the request body: {"query": …, "variables": …} and a line feed.
std::string encodeBody(const Request& request);
// The canonical form of a header name ("x-api-key" → "X-Api-Key").
std::string canonicalHeaderKey(std::string_view name);

}  // namespace vl::graphql
