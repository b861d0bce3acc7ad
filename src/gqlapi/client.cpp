#include "gqlapi/client.hpp"

#include <cctype>

#include <fmt/format.h>

#include "platform/json/writer.hpp"
#include "platform/net/http_client.hpp"
#include "platform/text/fold.hpp"

namespace vl::gqlapi {
namespace {

constexpr const char* kJSONContentType = "application/json; charset=utf-8";
constexpr const char* kMask = "********";

std::string headers_text(const std::vector<net::HttpHeader>& headers) {
  std::string text = "map[";
  for (size_t i = 0; i < headers.size(); ++i) {
    const auto& [name, value] = headers[i];

    if (i > 0) text += ' ';
    bool secret = text::equal_fold_ascii(name, "x-api-key") || text::equal_fold_ascii(name, "Authorization");
    text += name + ":[" + (secret ? kMask : value) + "]";
  }
  return text + "]";
}

}  // namespace

void Request::Var(const std::string& name, json::Value value) {
  if (!vars_) vars_.emplace();
  vars_->insert_or_assign(name, std::move(value));
}

std::string canonical_header_key(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
              : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    upper = c == '-';
  }
  return out;
}

std::string encode_body(const Request& request) {
  std::string body;
  json::Writer w(body);
  w.begin_object();
  w.key("query");
  w.string(request.Query());
  w.key("variables");
  if (request.Vars()) {
    w.value(json::Value::make_object(*request.Vars()));
  } else {
    w.null();
  }
  w.end_object();
  body += '\n';
  return body;
}

Client::Client(std::string endpoint)
    : endpoint_(std::move(endpoint)), response_(std::make_unique<net::HttpResponse>()) {}

Client::~Client() = default;

void Client::logf(const std::string& line) const {
  if (log_enabled()) Log(line);
}

vl::Status Client::ensure_transport() {
  if (http_) return {};
  auto client = net::new_http_client(net::ClientOptions{});
  if (!client) return fail(client.error());
  http_ = std::move(*client);
  return {};
}

vl::Status Client::Run(const Request& request, const DataDecoder& target, DataStreamer* streamer) {
  net::HttpRequest http;
  http.method = "POST";
  http.url = endpoint_;
  http.body = encode_body(request);
  if (log_enabled()) {
    Log(">> variables: " + (request.Vars() ? json::encode(json::Value::make_object(*request.Vars())) : "null"));
    Log(">> query: " + request.Query());
  }
  http.headers.push_back({"Content-Type", kJSONContentType});
  http.headers.push_back({"Accept", kJSONContentType});
  for (const auto& [name, values] : request.Header) {
    for (const auto& value : values) http.headers.push_back({canonical_header_key(name), value});
  }
  if (log_enabled()) Log(">> headers: " + headers_text(http.headers));
  VL_TRY(ensure_transport());
  VL_TRY(http_->send(http, *response_));
  if (log_enabled()) Log("<< " + response_->body);
  if (streamer != nullptr && response_->status == 200 && reader_.stream(response_->body, *streamer)) return {};
  return reader_.decode(response_->status, response_->body, target);
}

}  // namespace vl::gqlapi
