#pragma once
// The request and answer exchanged with an `HttpClient`.

#include <string>
#include <vector>

namespace vl::net {

// One header line. Names keep the caller's spelling; a name may appear more
// than once and every occurrence is sent, in order.
struct HttpHeader {
  std::string name;
  std::string value;

  bool operator==(const HttpHeader&) const = default;
};

struct HttpRequest {
  std::string method = "GET";  // "GET", "POST", ...
  std::string url;             // absolute http:// or https:// URL
  std::vector<HttpHeader> headers;
  std::string body;  // sent when not empty, and always for "POST"
};

struct HttpResponse {
  int status = 0;
  // The decoded body (gzip and friends are undone by the client).
  std::string body;
  // The headers of the final answer, in the order received.
  std::vector<HttpHeader> headers;
};

}  // namespace vl::net
