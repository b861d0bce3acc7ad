#pragma once
// The request and answer exchanged with an `HttpClient`.

#include <cstddef>
#include <string>
#include <vector>

namespace vl::net {

// Told of an answer's body while it arrives, when it can be read as it
// comes: its length was announced and it is not encoded, so the body's
// buffer is sized once and does not move while the request runs.
class BodyProgress {
 public:
  virtual ~BodyProgress() = default;
  // The body starts: the answer's status, and where its `length` bytes
  // will lie.
  virtual void begin(int status, const char* body, std::size_t length) = 0;
  // The first `size` bytes of the body are there.
  virtual void received(std::size_t size) = 0;
  // The transfer is over, whole or not. Once this returns, the body may
  // change or go: whatever reads it must have stopped.
  virtual void ended() = 0;
};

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
  // Told of the answer's body while it arrives, when that can be read.
  BodyProgress* progress = nullptr;
};

struct HttpResponse {
  int status = 0;
  // The decoded body (gzip and friends are undone by the client).
  std::string body;
  // The headers of the final answer, in the order received.
  std::vector<HttpHeader> headers;
};

}  // namespace vl::net
