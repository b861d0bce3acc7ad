#pragma once
// The HTTP(S) client used for every request the program sends. It behaves
// like a platform default client: proxies from HTTPS_PROXY / HTTP_PROXY /
// NO_PROXY (loopback hosts are never proxied), trusted certificates from
// SSL_CERT_FILE / SSL_CERT_DIR when set (else the system's), no redirects
// followed, gzip accepted.

#include <memory>

#include "platform/base/error.hpp"
#include "platform/net/client_options.hpp"
#include "platform/net/http_types.hpp"

namespace vl::net {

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
// the proxy variables at every request.
vl::Result<std::unique_ptr<HttpClient>> new_http_client(const ClientOptions& options = {});

}  // namespace vl::net
