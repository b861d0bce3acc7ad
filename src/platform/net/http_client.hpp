#pragma once
// The HTTP(S) client used for every request the program sends. It behaves
// like a platform default client: proxies from HTTPS_PROXY / HTTP_PROXY /
// NO_PROXY (loopback hosts are never proxied), trusted certificates from
// SSL_CERT_FILE / SSL_CERT_DIR when set (else the system's), no redirects
// followed, gzip accepted.
//
// Also here: the request and answer it exchanges, its limits, and the
// transport error it fails with.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/error.hpp"
#include "platform/net/url_safety.hpp"

namespace vl::net {

// The request and answer exchanged with an `HttpClient`.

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
  // From the start of the request to the first and to the last byte of the
  // answer, so a slow service can be told from a slow client.
  std::chrono::microseconds first_byte{0};
  std::chrono::microseconds last_byte{0};
};

// Limits of an `HttpClient`. The defaults keep a dead or hostile server from
// hanging the shell or exhausting memory, while never cutting off a slow but
// live answer; tests shorten them.
struct ClientOptions {
  // Time allowed for TCP connect plus TLS handshake.
  std::chrono::milliseconds connect_timeout{std::chrono::seconds(30)};
  // A transfer (including the wait for the first byte of the answer) is
  // abandoned when it moves fewer than `low_speed_bytes` bytes per second for
  // `low_speed_time`. Hosted API front doors end a silent request after at
  // most a minute or so, so two minutes without a single byte means the peer
  // is gone. There is deliberately no overall time limit: a large answer may
  // take as long as it needs while data keeps flowing.
  long low_speed_bytes = 1;
  std::chrono::seconds low_speed_time{120};
  // The largest (decoded) answer body accepted; a larger one fails the
  // request instead of exhausting memory.
  std::size_t max_body_bytes = std::size_t{1} << 30;
  // The whole request, connect to last byte, must be over within this time;
  // zero sets no such limit (the low-speed rule above still holds).
  std::chrono::milliseconds total_timeout{0};
};

// Making a transport error (TransportError, declared with the other error
// kinds).

// The error keeps the URL without its user info, so a password written into
// it is never shown.
inline vl::Error make_transport_error(std::string method, std::string_view url, std::string reason) {
  return vl::Error(std::make_shared<TransportError>(std::move(method), without_user_info(url), std::move(reason)));
}

// The client: how it behaves is told at the top of this file.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends `request` and fills `out` with the answer, whatever its status.
  // `out.body` is cleared, not released, so its capacity is reused by the
  // next call. Every failure to get an answer is a `TransportError`.
  // A client keeps one connection pool for its life, so consecutive requests
  // to one host reuse the connection. Not for concurrent use.
  virtual vl::Status send(const HttpRequest& request, HttpResponse& out) = 0;
};

// Makes a client on libcurl. SSL_CERT_FILE and SSL_CERT_DIR are read now;
// the proxy variables at every request. Defined in impl/curl_client.cpp.
vl::Result<std::unique_ptr<HttpClient>> new_http_client(const ClientOptions& options = {});

}  // namespace vl::net
