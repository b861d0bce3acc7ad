#pragma once
// The GraphQL HTTP client: posts one document with its variables to the
// endpoint and decodes the answer's "data" into a caller-supplied target.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gqlapi/graphql_answer.hpp"
#include "platform/base/error.hpp"
#include "platform/json/value.hpp"
#include "platform/net/http_client.hpp"

namespace vl {
class JobThread;
}  // namespace vl

namespace vl::net {
class HttpClient;
struct HttpResponse;
}  // namespace vl::net

namespace vl::gqlapi {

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

class Client {
 public:
  // `options` bound each request (completion gives up after a short while).
  explicit Client(std::string endpoint, net::ClientOptions options = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Receives the trace lines; replaced by the API runner.
  std::function<void(const std::string&)> Log = [](const std::string&) {};
  // Tells whether trace lines are wanted at all, so large bodies are not
  // formatted for nothing.
  std::function<bool()> log_enabled = [] { return false; };

  // Sends the request and reads the answer, handing its "data" to `data`
  // as it is read (see read_answer).
  vl::Status Run(const Request& request, const DataReader& data);

  // The URL every request is posted to.
  [[nodiscard]] const std::string& endpoint() const { return endpoint_; }

 private:
  vl::Status ensure_transport();
  void logf(const std::string& line) const;

  std::string endpoint_;
  net::ClientOptions options_;
  std::unique_ptr<net::HttpClient> http_;
  std::unique_ptr<net::HttpResponse> response_;  // reused so page buffers stay allocated
  // Reads large answers while they arrive; kept from one answer to the next.
  std::unique_ptr<JobThread> reading_thread_;
};

// Encodes the request body: {"query": …, "variables": …} and a line feed.
std::string encode_body(const Request& request);
// The canonical form of a header name ("x-api-key" → "X-Api-Key").
std::string canonical_header_key(std::string_view name);

}  // namespace vl::gqlapi
